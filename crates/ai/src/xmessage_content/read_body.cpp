#include "read_body.h"

#include <algorithm>
#include <array>

#include "xstd/utf8.h"

namespace ai::xmessage_content {

namespace {

// Where `bytes` end once a character cut in two at their end is dropped.
std::size_t whole_characters_end(std::string_view bytes) {
  std::size_t lead = bytes.size();
  while (lead > 0 && bytes.size() - lead < 3 && (static_cast<unsigned char>(bytes[lead - 1]) & 0xC0) == 0x80) --lead;
  if (lead == 0) return bytes.size();
  --lead;
  const auto first = static_cast<unsigned char>(bytes[lead]);
  const std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
  return bytes.size() - lead < length ? lead : bytes.size();
}

}  // namespace

zuda::future::Future<BodyText> read_body_text(http_client::AsyncBody body, std::size_t limit) {
  BodyText page;
  std::string bytes;
  std::array<char, 64 * 1024> buffer;
  // One byte past the limit tells a body that goes on from one that ends there.
  while (bytes.size() <= limit) {
    const std::size_t wanted = std::min(buffer.size(), limit + 1 - bytes.size());
    const auto count = co_await body.read(std::span(buffer).first(wanted));
    if (!count || *count == 0) break;
    bytes.append(buffer.data(), *count);
  }
  if (bytes.size() > limit) {
    page.cut = true;
    bytes.resize(limit);
    bytes.resize(whole_characters_end(bytes));
  }
  if (xstd::utf8::is_valid(bytes)) page.text = std::move(bytes);
  co_return page;
}

}  // namespace ai::xmessage_content
