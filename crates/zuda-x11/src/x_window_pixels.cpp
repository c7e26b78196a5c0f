/*
 * Puts rendered frames into an X window in one of two ways, which window_pixels() picks when it
 * builds the object: the server copies from a segment shared with it, or the bytes travel inside
 * requests. In both, the caller asks frame_memory() for a size, writes the pixels there and then
 * calls show() with the changed areas. show() relies on the size that the last frame_memory()
 * stored. It sends one or more checked puts for the areas and then collects the answers together,
 * so the sending is not held up by a round trip per put.
 */
#include "x_window_pixels.h"

#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace zuda_x11 {
namespace {

// Segments grow in steps of this much, so a window resized by dragging does
// not attach a new one at every size.
constexpr std::size_t kSegmentStep = std::size_t{1} << 18;

// Four bytes a pixel, without padding between rows: 800 by 600 gives 1,920,000. A negative side
// counts as zero, as its conversion to an unsigned size would otherwise give a huge number.
std::size_t frame_bytes(FrameSize size) {
  return static_cast<std::size_t>(std::max(size.width.value, 0)) *
         static_cast<std::size_t>(std::max(size.height.value, 0)) * 4;
}

// Waits for the server's answer to a checked request: its error, if any.
xstd::Result<void> checked(xcb_connection_t* xcb, xcb_void_cookie_t cookie, std::string_view what) {
  xcb_generic_error_t* error = xcb_request_check(xcb, cookie);
  if (error == nullptr) {
    // A broken connection also yields no error object, so it has to be ruled out before the
    // request counts as done.
    if (xcb_connection_has_error(xcb) != 0) return xstd::fail("{}: the connection to the X server is lost", what);
    return {};
  }
  const int code = error->error_code;
  std::free(error);
  return xstd::fail("{} failed with X error {}", what, code);
}

// Every put's answer, in order: once the last is in, the server has read
// every area. All are collected, so none stays queued; the first error is
// the result.
xstd::Result<void> all_taken(xcb_connection_t* xcb, std::span<const xcb_void_cookie_t> puts) {
  // Starts out as success, so an empty list of puts succeeds without waiting for the server.
  xstd::Result<void> taken;
  for (const xcb_void_cookie_t put : puts) {
    auto each = checked(xcb, put, "putting window pixels");
    if (!each && taken) taken = std::move(each);
  }
  return taken;
}

// A new context has graphics exposures switched on; switching them off keeps copies made with it
// from adding exposure events to the queue that the main loop reads.
xcb_gcontext_t create_context(const PixelWindow& window) {
  const xcb_gcontext_t context = xcb_generate_id(window.xcb);
  const std::uint32_t no_exposures = 0;
  xcb_create_gc(window.xcb, context, window.window, XCB_GC_GRAPHICS_EXPOSURES, &no_exposures);
  return context;
}

// The flush is needed because xcb only buffers the request, and nothing here is sure to send
// another one soon.
void free_context(xcb_connection_t* xcb, xcb_gcontext_t context) {
  xcb_free_gc(xcb, context);
  xcb_flush(xcb);
}

// Asks the socket for its address family, since only a Unix socket can carry a descriptor. A
// failed lookup counts as not local, which leads to the request path.
bool local_socket(xcb_connection_t* xcb) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getsockname(xcb_get_file_descriptor(xcb), reinterpret_cast<sockaddr*>(&address), &length) != 0) return false;
  return address.ss_family == AF_UNIX;
}

xstd::Result<void> shares_memory(xcb_connection_t* xcb) {
  // This data belongs to xcb's own cache and must not be freed, unlike the version reply below.
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(xcb, &xcb_shm_id);
  if (extension == nullptr || extension->present == 0) return xstd::fail("the X server has no MIT-SHM");
  xcb_shm_query_version_reply_t* version = xcb_shm_query_version_reply(xcb, xcb_shm_query_version(xcb), nullptr);
  if (version == nullptr) return xstd::fail("the X server did not answer MIT-SHM's version");
  // Attaching by descriptor needs 1.2: 1.1 is refused, 1.2 and 2.0 pass.
  const bool descriptors = version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 2);
  std::free(version);
  if (!descriptors) return xstd::fail("the X server's MIT-SHM takes no memory files (version 1.2)");
  // A descriptor sent over another kind of connection would break it.
  if (!local_socket(xcb)) return xstd::fail("the X server is not on a local socket");
  return {};
}

// The iterators read the memory that follows the screen structure, so `screen` must refer into the
// connection's setup data; a copy of the structure would not do. The returned pointer lies in that
// data too and lives as long as the connection.
const xcb_visualtype_t* visual_type(const xcb_screen_t& screen, xcb_visualid_t id) {
  for (auto depths = xcb_screen_allowed_depths_iterator(&screen); depths.rem > 0; xcb_depth_next(&depths)) {
    for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0; xcb_visualtype_next(&visuals)) {
      if (visuals.data->visual_id == id) return visuals.data;
    }
  }
  return nullptr;
}

// The server stores the window's pixels as the renderer writes them: 32 bits
// each, least significant byte first, blue in the low byte, red in the third.
xstd::Result<void> takes_renderer_layout(xcb_connection_t* xcb, const xcb_screen_t& screen,
                                         const WindowVisual& visual) {
  const xcb_setup_t* setup = xcb_get_setup(xcb);
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return xstd::fail("the X server stores pixels big-endian");
  bool four_bytes = false;
  for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem > 0; xcb_format_next(&formats)) {
    // Storage size goes by depth: a server may keep depth 24 in 32 bits or pack it into 24, and
    // only the first matches the renderer's four bytes a pixel. A depth that is not listed leaves
    // the flag false and is refused as well.
    if (formats.data->depth == visual.depth) four_bytes = formats.data->bits_per_pixel == 32;
  }
  if (!four_bytes) return xstd::fail("the X server stores depth {} in other than 32 bits", visual.depth);
  const xcb_visualtype_t* type = visual_type(screen, visual.id);
  if (type == nullptr || type->red_mask != 0xff0000 || type->green_mask != 0xff00 || type->blue_mask != 0xff) {
    return xstd::fail("visual 0x{:x} is not laid out as 8-bit red, green and blue", visual.id);
  }
  return {};
}

}  // namespace

// SharedMemoryPixels::Segment

xstd::Result<SharedMemoryPixels::Segment> SharedMemoryPixels::Segment::attach(xcb_connection_t* xcb,
                                                                              std::size_t size) {
  const int file = ::memfd_create("window-pixels", MFD_CLOEXEC);
  if (file < 0) return xstd::fail("memfd_create failed: {}", std::strerror(errno));
  // A new memory file is empty, and touching a mapping beyond a file's end raises SIGBUS, so it
  // gets its size before it is mapped.
  if (::ftruncate(file, static_cast<off_t>(size)) != 0) {
    // Kept now, because close() may overwrite errno before the message is built.
    const int error = errno;
    ::close(file);
    return xstd::fail("sizing {} bytes of window pixels failed: {}", size, std::strerror(error));
  }
  void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
  if (data == MAP_FAILED) {
    const int error = errno;
    ::close(file);
    return xstd::fail("mapping {} bytes of window pixels failed: {}", size, std::strerror(error));
  }
  const xcb_shm_seg_t id = xcb_generate_id(xcb);
  // xcb closes the descriptor once sent; the mapping stays.
  Segment segment(xcb, id, static_cast<std::uint8_t*>(data), size);
  // The segment already owns the mapping, so a refusal unmaps it on return. Waiting for the answer
  // here means that a segment handed to a caller is one the server has accepted.
  if (auto attached = checked(xcb, xcb_shm_attach_fd_checked(xcb, id, file, 1), "attaching window pixels");
      !attached) {
    segment.id_ = 0;  // nothing to detach
    return std::unexpected(std::move(attached.error()));
  }
  return segment;
}

// Leaves `other` with no id and no data, so its destructor neither detaches nor unmaps what now
// belongs here.
SharedMemoryPixels::Segment::Segment(Segment&& other) noexcept
    : xcb_(other.xcb_),
      id_(std::exchange(other.id_, 0)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

// Releases the segment held so far before taking over the other one. Without the check for
// self-assignment, the object would release the very segment it is about to keep.
SharedMemoryPixels::Segment& SharedMemoryPixels::Segment::operator=(Segment&& other) noexcept {
  if (this != &other) {
    release();
    xcb_ = other.xcb_;
    id_ = std::exchange(other.id_, 0);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

SharedMemoryPixels::Segment::~Segment() { release(); }

// The two halves are tested apart because a refused attach leaves a mapping without an id, and a
// moved-from segment has neither. The server has a mapping of its own, so unmapping here does not
// disturb it. Clearing the fields makes a second call do nothing.
void SharedMemoryPixels::Segment::release() {
  if (id_ != 0) {
    xcb_shm_detach(xcb_, id_);
    xcb_flush(xcb_);
  }
  if (data_ != nullptr) ::munmap(data_, size_);
  id_ = 0;
  data_ = nullptr;
  size_ = 0;
}

// SharedMemoryPixels

xstd::Result<std::unique_ptr<SharedMemoryPixels>> SharedMemoryPixels::open(PixelWindow window) {
  XTRY(shares_memory(window.xcb));
  // A first segment, which shows that the server takes our memory.
  Segment segment = XTRY(Segment::attach(window.xcb, kSegmentStep));
  // The context is created last, so a failure above leaves none to free.
  return std::make_unique<SharedMemoryPixels>(window, create_context(window), std::move(segment));
}

SharedMemoryPixels::SharedMemoryPixels(PixelWindow window, xcb_gcontext_t context, Segment segment)
    : window_(window), context_(context), segment_(std::move(segment)) {}

SharedMemoryPixels::~SharedMemoryPixels() { free_context(window_.xcb, context_); }

// The segment only grows; a smaller frame uses the front of it. Growing invalidates spans returned
// earlier, and the new memory starts zeroed, without the old frame's pixels. When the attach
// fails, the old segment and size_ stay as they were.
xstd::Result<std::span<std::uint8_t>> SharedMemoryPixels::frame_memory(FrameSize size) {
  const std::size_t bytes = frame_bytes(size);
  if (segment_.bytes().size() < bytes) {
    // Rounds up to whole steps: 1,920,000 bytes take 8 steps of 262,144, which is 2,097,152, so a
    // slightly larger window still fits.
    const std::size_t rounded = (bytes + kSegmentStep - 1) / kSegmentStep * kSegmentStep;
    // The server has taken every area of the old one (show() waits).
    segment_ = XTRY(Segment::attach(window_.xcb, rounded));
  }
  size_ = size;
  return segment_.bytes().first(bytes);
}

xstd::Result<void> SharedMemoryPixels::show(std::span<const WindowArea> areas) {
  std::vector<xcb_void_cookie_t> puts;
  puts.reserve(areas.size());
  for (const WindowArea& area : areas) {
    // Each put describes the whole frame as the source image, from which the server finds its row
    // length, and cuts the area out of it. Source and destination origins are the same, since
    // frame and window share coordinates. No completion event is asked for, as the checked answer
    // serves instead.
    puts.push_back(xcb_shm_put_image_checked(
        window_.xcb, window_.window, context_, static_cast<std::uint16_t>(size_.width.value),
        static_cast<std::uint16_t>(size_.height.value), static_cast<std::uint16_t>(area.origin.x.value),
        static_cast<std::uint16_t>(area.origin.y.value), static_cast<std::uint16_t>(area.size.width.value),
        static_cast<std::uint16_t>(area.size.height.value), static_cast<std::int16_t>(area.origin.x.value),
        static_cast<std::int16_t>(area.origin.y.value), window_.visual.depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
        segment_.id(), 0));
  }
  return all_taken(window_.xcb, puts);
}

// RequestPixels

RequestPixels::RequestPixels(PixelWindow window) : window_(window), context_(create_context(window)) {}

RequestPixels::~RequestPixels() { free_context(window_.xcb, context_); }

// Resizing may move the memory, so an earlier span must not be used after this call. The bytes are
// not rearranged for a new width, so old pixels no longer line up then.
xstd::Result<std::span<std::uint8_t>> RequestPixels::frame_memory(FrameSize size) {
  memory_.resize(frame_bytes(size));
  size_ = size;
  return std::span(memory_);
}

xstd::Result<void> RequestPixels::show(std::span<const WindowArea> areas) {
  const std::size_t stride = static_cast<std::size_t>(size_.width.value) * 4;
  // What one request carries besides its header, in whole rows.
  constexpr std::size_t kHeader = 24;
  // The limit counts units of four bytes. With 65,535 units, 262,116 bytes remain after the
  // header, and an area 1,000 pixels wide, at 4,000 bytes a row, goes out 65 rows at a time.
  const std::size_t request_bytes = std::size_t{xcb_get_maximum_request_length(window_.xcb)} * 4 - kHeader;
  std::vector<xcb_void_cookie_t> puts;
  for (const WindowArea& area : areas) {
    const auto x = static_cast<std::size_t>(area.origin.x.value);
    const auto row_bytes = static_cast<std::size_t>(area.size.width.value) * 4;
    // At least one row, so that `top` advances on each pass and the loop ends. The area must have
    // a width, as its row size is the divisor.
    const std::size_t rows_per_request = std::max<std::size_t>(1, request_bytes / row_bytes);
    for (std::int32_t top = 0; top < area.size.height.value;) {
      const auto rows = static_cast<std::int32_t>(
          std::min<std::size_t>(rows_per_request, static_cast<std::size_t>(area.size.height.value - top)));
      // PutImage expects an image exactly as wide as the area, so the rows are packed together
      // without the rest of the frame's stride.
      rows_.resize(row_bytes * static_cast<std::size_t>(rows));
      for (std::int32_t row = 0; row < rows; ++row) {
        const std::size_t y = static_cast<std::size_t>(area.origin.y.value + top + row);
        // In a frame 800 pixels wide, the stride is 3,200 bytes, so row 235 at x 10 starts at byte
        // 752,040.
        std::memcpy(rows_.data() + static_cast<std::size_t>(row) * row_bytes, memory_.data() + y * stride + x * 4,
                    row_bytes);
      }
      // By the time this returns, xcb has copied or written the bytes, so rows_ can be refilled
      // for the next band before the server answers.
      puts.push_back(xcb_put_image_checked(window_.xcb, XCB_IMAGE_FORMAT_Z_PIXMAP, window_.window, context_,
                                           static_cast<std::uint16_t>(area.size.width.value),
                                           static_cast<std::uint16_t>(rows),
                                           static_cast<std::int16_t>(area.origin.x.value),
                                           static_cast<std::int16_t>(area.origin.y.value + top), 0,
                                           window_.visual.depth, static_cast<std::uint32_t>(rows_.size()),
                                           rows_.data()));
      top += rows;
    }
  }
  return all_taken(window_.xcb, puts);
}

// The layout is checked first because neither way converts pixels, and its failure goes to the
// caller. A failure to share memory is not reported; it only selects requests instead.
xstd::Result<std::unique_ptr<zuda_gl::WindowPixels>> window_pixels(PixelWindow window, const xcb_screen_t& screen) {
  XTRY(takes_renderer_layout(window.xcb, screen, window.visual));
  if (auto shared = SharedMemoryPixels::open(window)) return *std::move(shared);
  return std::make_unique<RequestPixels>(window);
}

}  // namespace zuda_x11
