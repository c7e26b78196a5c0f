#pragma once

// A Stability image request: only the prompt, the content's text (its Text
// parts joined with a blank line), sent as a one-field multipart form.
//
//   FormBody form = stability::form_body(stability::image_request_from_api_request(std::move(neutral)));
//   // "Content-Type": form.content_type, "Accept": stability::kAccept, body: form.bytes
//
// The body is built by hand because the service wants exactly this shape: the
// field has no content type of its own and the closing delimiter no line
// break after it:
//
//   --boundary\r\n
//   Content-Disposition: form-data; name="prompt"\r\n
//   \r\n
//   <prompt>\r\n
//   --boundary--
//
// The boundary is "boundary", unless the prompt holds "--boundary": then it is
// a fresh random one that the prompt does not hold, so the prompt cannot end
// the field early.
//
// "{:?}" writes the debug form the request log line uses.

#include <string>
#include <string_view>

#include <fmt/core.h>

#include "ai/api/debug_form.h"
#include "ai/api/request.h"
#include "xstd/shared_string.h"

namespace ai::stability {

struct ImageRequest {
  xstd::SharedString prompt;
};

ImageRequest image_request_from_api_request(api::ImageRequest request);

inline constexpr std::string_view kAccept = "image/*";

struct FormBody {
  // "multipart/form-data; boundary=<boundary>"
  std::string content_type;
  std::string bytes;
};

FormBody form_body(const ImageRequest& request);

}  // namespace ai::stability

template <>
struct fmt::formatter<ai::stability::ImageRequest> : ai::api::detail::DebugFormParser {
  fmt::format_context::iterator format(const ai::stability::ImageRequest& request, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "ImageRequest {{ prompt: {:?} }}", request.prompt);
  }
};
