/*
 * Pools equally sized instance buffers behind one mutex. Every idle buffer has the current size:
 * growing releases the smaller idle ones, and a returned buffer of another size is released
 * instead of kept.
 */
#include "zuda_gl/instance_buffer_store.h"

#include <utility>

namespace zuda_gl {

InstanceBufferStore::InstanceBufferStore(std::unique_ptr<BufferFactory> factory, std::size_t initial_size)
    : factory_(std::move(factory)), size_(initial_size) {}

InstanceBufferStore::~InstanceBufferStore() {
  for (const InstanceBuffer& buffer : idle_) factory_->release(buffer);
}

std::size_t InstanceBufferStore::buffer_size() const {
  std::lock_guard lock(mutex_);
  return size_;
}

InstanceBuffer InstanceBufferStore::borrow() {
  std::lock_guard lock(mutex_);
  if (idle_.empty()) return factory_->create(size_);
  const InstanceBuffer buffer = idle_.back();
  idle_.pop_back();
  return buffer;
}

void InstanceBufferStore::give_back(const InstanceBuffer& buffer) {
  std::lock_guard lock(mutex_);
  if (buffer.size == size_) {
    idle_.push_back(buffer);
  } else {
    factory_->release(buffer);
  }
}

xstd::Result<std::size_t> InstanceBufferStore::grow(const InstanceBuffer& borrowed) {
  std::lock_guard lock(mutex_);
  factory_->release(borrowed);
  // Another borrower has already grown the store. With two 1024-byte buffers out, the first call
  // doubles the size to 2048 and the second just gets 2048. The borrowed buffer is gone on every
  // path, even failure, so it must not be given back.
  if (borrowed.size < size_) return size_;
  if (size_ >= kSizeLimit) return xstd::fail("instance buffer size grew too large: {}", size_);
  size_ *= 2;
  for (const InstanceBuffer& buffer : idle_) factory_->release(buffer);
  idle_.clear();
  return size_;
}

}  // namespace zuda_gl
