#include "ai/provider/response_stream.h"

#include "xlog/fatal.h"

namespace ai::provider {

ResponseStream::ResponseStream(std::unique_ptr<ResponseSource> source) : source_(std::move(source)) {
  if (!source_) xlog::fatal("a ResponseStream needs a source");
}

}  // namespace ai::provider
