#pragma once

// Immutable text that is cheap to copy.
//
// `ArcCow` holds its text in exactly one of two forms:
//   static  a view of text that lives for the whole run (a string literal);
//           making or copying it never allocates.
//   shared  an immutable heap block with an atomic reference count; copying
//           shares the block, and the last holder to go frees it.
// Neither form ever copies the text when the holder is copied, and the text
// never changes after creation, so holders may be sent to and shared between
// threads. A moved-from holder is the empty static text.
//
// `TextBlock` is the shared form on its own: a counted handle to one block.
// An `ArcCow` can take a block over, or hand its block back, without copying.
//
// Both are 16 bytes: a pointer to the first byte and a length. The block's
// counter sits just before the bytes, and the shared form marks itself with
// the length's top bit.

#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <utility>

namespace xstd {

namespace detail {
// Count operations on the block whose bytes start at `bytes`.
void retain_text_block(const char* bytes) noexcept;
void release_text_block(const char* bytes) noexcept;
}  // namespace detail

class TextBlock {
 public:
  // Copies `text` into a new block with a count of one.
  explicit TextBlock(std::string_view text);

  // Copies the pieces, one after another, into a new block with a count of
  // one: text spliced together is copied once, not into a string and then
  // again into a block.
  static TextBlock concat(std::initializer_list<std::string_view> pieces);

  TextBlock(const TextBlock& other) noexcept : bytes_(other.bytes_), size_(other.size_) { retain(); }
  TextBlock(TextBlock&& other) noexcept : bytes_(other.bytes_), size_(other.size_) { other.bytes_ = nullptr; other.size_ = 0; }
  TextBlock& operator=(TextBlock other) noexcept {
    swap(other);
    return *this;
  }
  ~TextBlock() { if (bytes_) detail::release_text_block(bytes_); }

  std::string_view view() const noexcept { return {bytes_, size_}; }
  const char* data() const noexcept { return bytes_; }
  std::size_t size() const noexcept { return size_; }

  void swap(TextBlock& other) noexcept {
    std::swap(bytes_, other.bytes_);
    std::swap(size_, other.size_);
  }

 private:
  friend class ArcCow;
  struct Adopt {};
  // Takes over one count that the caller already holds.
  TextBlock(Adopt, const char* bytes, std::size_t size) noexcept : bytes_(bytes), size_(size) {}
  void retain() const noexcept { if (bytes_) detail::retain_text_block(bytes_); }

  const char* bytes_;  // null once moved from
  std::size_t size_;
};

class ArcCow {
 public:
  // The empty static text.
  constexpr ArcCow() noexcept = default;

  // Text that the caller promises lives for the whole run.
  static constexpr ArcCow from_static(std::string_view text) noexcept {
    return text.data() ? ArcCow(text.data(), text.size()) : ArcCow();
  }

  // Takes the block over without copying (a moved-from block gives the empty text).
  explicit ArcCow(TextBlock block) noexcept {
    if (!block.bytes_) return;
    data_ = std::exchange(block.bytes_, nullptr);
    tagged_size_ = std::exchange(block.size_, 0) | kSharedBit;
  }

  constexpr ArcCow(const ArcCow& other) noexcept : data_(other.data_), tagged_size_(other.tagged_size_) {
    if (is_shared()) detail::retain_text_block(data_);
  }
  constexpr ArcCow(ArcCow&& other) noexcept : data_(other.data_), tagged_size_(other.tagged_size_) {
    other.data_ = "";
    other.tagged_size_ = 0;
  }
  constexpr ArcCow& operator=(ArcCow other) noexcept {
    swap(other);
    return *this;
  }
  constexpr ~ArcCow() {
    if (is_shared()) detail::release_text_block(data_);
  }

  constexpr bool is_shared() const noexcept { return (tagged_size_ & kSharedBit) != 0; }
  constexpr std::string_view view() const noexcept { return {data_, size()}; }
  constexpr const char* data() const noexcept { return data_; }
  constexpr std::size_t size() const noexcept { return tagged_size_ & ~kSharedBit; }

  // The shared form hands its block over; the static form is copied into a
  // new one. Leaves this holder empty.
  TextBlock into_text_block() &&;

  constexpr void swap(ArcCow& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(tagged_size_, other.tagged_size_);
  }

 private:
  static constexpr std::size_t kSharedBit = ~(~std::size_t{0} >> 1);

  constexpr ArcCow(const char* data, std::size_t size) noexcept : data_(data), tagged_size_(size) {}

  const char* data_ = "";
  std::size_t tagged_size_ = 0;
};

}  // namespace xstd
