#pragma once

// InstanceBufferStore: the instance buffers every renderer of the process
// draws its frames with, one store shared by all of them.
//
// A frame borrows a buffer of the store's current size (the most recently
// returned idle one, else a new one), fills it and gives it back once the GPU
// has read it. A scene that does not fit makes the renderer grow the store:
// the size doubles, the idle buffers are freed, and the frame is planned
// again with a buffer of the new size. Buffers of an older size are freed
// when they come back, so after a growth every renderer draws with the
// larger size. The size never shrinks, and stops at kSizeLimit: a frame that
// does not fit a buffer of 256 MiB is dropped.
//
// The buffers themselves come from a BufferFactory (the GL one makes a buffer
// object and the texture buffer that reads it as 32-bit words).
//
// Threads: one mutex guards the size and the idle stack; the factory is
// called under it. In this program every renderer runs on the main thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "xstd/error.h"

namespace zuda_gl {

struct InstanceBuffer {
  std::uint32_t buffer = 0;   // the GL buffer object
  std::uint32_t texture = 0;  // the texture buffer over it, a 32-bit word to a texel
  std::uint32_t vectors = 0;  // another over it, four words to a texel
  std::size_t size = 0;       // in bytes
};

class BufferFactory {
 public:
  virtual ~BufferFactory() = default;
  virtual InstanceBuffer create(std::size_t size) = 0;
  virtual void release(const InstanceBuffer& buffer) = 0;
};

class InstanceBufferStore {
 public:
  static constexpr std::size_t kInitialSize = std::size_t{2} << 20;
  static constexpr std::size_t kSizeLimit = std::size_t{256} << 20;

  explicit InstanceBufferStore(std::unique_ptr<BufferFactory> factory, std::size_t initial_size = kInitialSize);
  ~InstanceBufferStore();
  InstanceBufferStore(const InstanceBufferStore&) = delete;
  InstanceBufferStore& operator=(const InstanceBufferStore&) = delete;

  std::size_t buffer_size() const;

  // A buffer of the current size.
  InstanceBuffer borrow();
  // Keeps the buffer for the next frame when it still has the current size,
  // else frees it.
  void give_back(const InstanceBuffer& buffer);

  // After a frame did not fit in `borrowed`: frees it and, unless another
  // renderer grew the store meanwhile, doubles the size and frees the idle
  // buffers. Returns the size to plan with next; at the limit, fails with
  // "instance buffer size grew too large: " and the size.
  xstd::Result<std::size_t> grow(const InstanceBuffer& borrowed);

 private:
  mutable std::mutex mutex_;
  std::unique_ptr<BufferFactory> factory_;
  std::size_t size_;
  std::vector<InstanceBuffer> idle_;
};

}  // namespace zuda_gl
