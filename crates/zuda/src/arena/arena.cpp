#include "zuda/arena/arena.h"

#include <cstddef>
#include <exception>

#include <fmt/core.h>

#include "xlog/fatal.h"
#include "xlog/xlog.h"

namespace zuda::arena {

Arena::Arena(std::size_t chunk_size, xlog::Location caller)
    : valid_(ValidityFlag::fresh()), chunk_size_(chunk_size) {
  if (chunk_size == 0) xlog::fatal("Arena chunk_size must be greater than zero", caller);
  chunks_.emplace_back(chunk_size);
}

Arena::~Arena() { clear(); }

std::byte* Arena::reserve_in_next_chunk(std::size_t size, std::size_t alignment,
                                         xlog::Location caller) {
  // The next chunk, when there is one, was kept from an earlier, larger frame
  // and is empty: chunks after the current one always are.
  if (current_chunk_index_ + 1 == chunks_.size()) {
    chunks_.emplace_back(chunk_size_);
    XLOG_TRACE_T("zuda::arena::arena", "increased element arena capacity to {}kb", capacity() / 1024);
  }
  ++current_chunk_index_;
  std::byte* const room = chunks_[current_chunk_index_].allocate(size, alignment);
  if (room == nullptr) {
    // The chunk just asked is empty, so no other chunk could take the value either.
    xlog::fatal(fmt::format("Arena chunk_size of {} is too small to allocate {} bytes", chunk_size_, size),
                caller);
  }
  return room;
}

void Arena::clear() {
  // Boxes of the ending generation fail validation from here on, also inside
  // the destructors below.
  valid_.unset();
  valid_ = ValidityFlag::fresh();

  std::exception_ptr first_failure;
  for (const ArenaElement& element : elements_) {
    try {
      element.destroy();
    } catch (...) {
      if (!first_failure) first_failure = std::current_exception();
    }
  }
  const std::size_t chunks_used = current_chunk_index_ + 1;
  const std::size_t values_used = elements_.size();
  elements_.clear();
  for (std::size_t i = 0; i <= current_chunk_index_; ++i) chunks_[i].reset();
  current_chunk_index_ = 0;
  trim_to_recent_use(chunks_used, values_used);

  if (first_failure) std::rethrow_exception(first_failure);
}

void Arena::trim_to_recent_use(std::size_t chunks_used, std::size_t values_used) noexcept {
  const std::size_t keep_chunks = recent_chunks_.record(chunks_used);
  const std::size_t keep_values = recent_values_.record(values_used);
  // Chunks past the ones in use are empty, so releasing them loses no value.
  if (chunks_.size() > keep_chunks) chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(keep_chunks), chunks_.end());
  // The records' storage follows only when it is well above what is needed,
  // as a growing vector's capacity always is somewhat. It is empty here, so
  // dropping it and growing again from nothing loses no record.
  if (elements_.capacity() > 2 * keep_values) std::vector<ArenaElement>().swap(elements_);
}

}  // namespace zuda::arena
