#include "curl_handles.h"

#include "xlog/fatal.h"

namespace stream_http_client::curl {

void HeaderList::append(const std::string& line) {
  curl_slist* grown = api().slist_append(list_.get(), line.c_str());
  if (grown == nullptr) xlog::fatal("out of memory for a header list");
  // On success curl_slist_append returns the same head it was given, or the
  // new head when the list was empty.
  if (list_.get() == nullptr) list_.reset(grown);
}

}  // namespace stream_http_client::curl
