#pragma once

// Owning handles of libcurl objects; each frees its object with the matching
// cleanup call.

#include <memory>
#include <string>

#include "curl_library.h"

namespace stream_http_client::curl {

struct EasyCleanup {
  void operator()(CURL* easy) const { api().easy_cleanup(easy); }
};
struct MultiCleanup {
  void operator()(CURLM* multi) const { api().multi_cleanup(multi); }
};
struct ListCleanup {
  void operator()(curl_slist* list) const { api().slist_free_all(list); }
};
struct UrlCleanup {
  void operator()(CURLU* url) const { api().url_cleanup(url); }
};
struct TextCleanup {
  void operator()(char* text) const { api().free(text); }
};

using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;
using MultiHandle = std::unique_ptr<CURLM, MultiCleanup>;
using UrlHandle = std::unique_ptr<CURLU, UrlCleanup>;
using Text = std::unique_ptr<char, TextCleanup>;

// A list of header lines for CURLOPT_HTTPHEADER.
class HeaderList {
 public:
  // Appends one line; stops the program when libcurl cannot allocate it.
  void append(const std::string& line);
  curl_slist* get() const { return list_.get(); }

 private:
  std::unique_ptr<curl_slist, ListCleanup> list_;
};

}  // namespace stream_http_client::curl
