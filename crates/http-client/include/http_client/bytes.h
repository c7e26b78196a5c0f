#pragma once

// Bytes: an immutable byte buffer shared by reference count. Copies share the
// one buffer, so a request body can be handed to the transport, kept for a
// resend after a redirect and read by a caller without being copied.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace http_client {

class Bytes {
 public:
  // No bytes.
  Bytes() = default;
  // Takes the string's buffer over.
  explicit Bytes(std::string bytes) : bytes_(std::make_shared<const std::string>(std::move(bytes))) {}

  std::string_view view() const { return bytes_ ? std::string_view(*bytes_) : std::string_view(); }
  const char* data() const { return view().data(); }
  std::size_t size() const { return bytes_ ? bytes_->size() : 0; }
  bool empty() const { return size() == 0; }

 private:
  std::shared_ptr<const std::string> bytes_;
};

}  // namespace http_client
