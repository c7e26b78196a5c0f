#include "xstd/arc_cow.h"

#include <atomic>
#include <cstring>
#include <new>

namespace xstd {
namespace {

// The counter in front of a block's bytes. A block is one allocation:
// [BlockHeader][bytes…]; handles point at the bytes.
struct BlockHeader {
  std::atomic<std::size_t> count;
};

BlockHeader* header_of(const char* bytes) {
  return reinterpret_cast<BlockHeader*>(const_cast<char*>(bytes) - sizeof(BlockHeader));
}

// A new block of `size` bytes holding the pieces one after another.
const char* allocate_block(std::size_t size, std::initializer_list<std::string_view> pieces) {
  // Allocation failure throws std::bad_alloc, the standard out-of-memory stop.
  void* memory = ::operator new(sizeof(BlockHeader) + size);
  auto* header = new (memory) BlockHeader{1};
  char* bytes = reinterpret_cast<char*>(header + 1);
  char* end = bytes;
  for (const std::string_view piece : pieces) {
    if (!piece.empty()) std::memcpy(end, piece.data(), piece.size());
    end += piece.size();
  }
  return bytes;
}

}  // namespace

namespace detail {

void retain_text_block(const char* bytes) noexcept {
  header_of(bytes)->count.fetch_add(1, std::memory_order_relaxed);
}

void release_text_block(const char* bytes) noexcept {
  BlockHeader* header = header_of(bytes);
  if (header->count.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  header->~BlockHeader();
  ::operator delete(header);
}

}  // namespace detail

TextBlock::TextBlock(std::string_view text) : bytes_(allocate_block(text.size(), {text})), size_(text.size()) {}

TextBlock TextBlock::concat(std::initializer_list<std::string_view> pieces) {
  std::size_t size = 0;
  for (const std::string_view piece : pieces) size += piece.size();
  return TextBlock(Adopt{}, allocate_block(size, pieces), size);
}

TextBlock ArcCow::into_text_block() && {
  if (!is_shared()) {
    TextBlock copy(view());
    *this = ArcCow();
    return copy;
  }
  TextBlock block(TextBlock::Adopt{}, data_, size());
  data_ = "";
  tagged_size_ = 0;
  return block;
}

}  // namespace xstd
