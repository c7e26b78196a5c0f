#include "zuda_gl/gl_renderer.h"

#include <EGL/eglext.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "zuda_gl/damage.h"
#include "zuda_gl/frame_plan.h"
#include "zuda_gl/window_pixels.h"
#include "gl.h"
#include "gl_atlas_backend.h"
#include "gl_object.h"
#include "program_library.h"
#include "xlog/xlog.h"
#include "xstd/overloaded.h"
#include "zuda/platform/texture_atlas.h"

namespace zuda_gl {
namespace {

using geometry::DevicePixels;
using DeviceSize = geometry::Size<DevicePixels>;

constexpr GLint kPathSamples = 4;
// Frames whose instance buffers the GPU may still read; one more waits.
constexpr std::size_t kFramesInFlight = 3;

bool is_empty(DeviceSize size) { return size.width.value <= 0 || size.height.value <= 0; }

class GlBufferFactory final : public BufferFactory {
 public:
  explicit GlBufferFactory(std::shared_ptr<Device> device) : device_(std::move(device)) {}

  InstanceBuffer create(std::size_t size) override {
    device_->ensure_current();
    InstanceBuffer buffer{.size = size};
    glGenBuffers(1, &buffer.buffer);
    glBindBuffer(GL_TEXTURE_BUFFER, buffer.buffer);
    glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(size), nullptr, GL_STREAM_DRAW);
    glGenTextures(1, &buffer.texture);
    glBindTexture(GL_TEXTURE_BUFFER, buffer.texture);
    glTexBuffer(GL_TEXTURE_BUFFER, GL_R32UI, buffer.buffer);
    glGenTextures(1, &buffer.vectors);
    glBindTexture(GL_TEXTURE_BUFFER, buffer.vectors);
    glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32UI, buffer.buffer);
    return buffer;
  }

  void release(const InstanceBuffer& buffer) override {
    device_->ensure_current();
    glDeleteTextures(1, &buffer.vectors);
    glDeleteTextures(1, &buffer.texture);
    glDeleteBuffers(1, &buffer.buffer);
  }

 private:
  std::shared_ptr<Device> device_;
};

// A framebuffer drawing into one colour image.
struct ColorTarget {
  GlFramebuffer framebuffer;
  GlRenderbuffer renderbuffer;  // a renderbuffer target's image
  GlTexture texture;            // a texture target's image
};

ColorTarget renderbuffer_target(DeviceSize size, GLint samples) {
  ColorTarget target{GlFramebuffer::generate(), GlRenderbuffer::generate(), {}};
  glBindRenderbuffer(GL_RENDERBUFFER, target.renderbuffer.get());
  if (samples > 1) {
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, size.width.value, size.height.value);
  } else {
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.width.value, size.height.value);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer.get());
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target.renderbuffer.get());
  return target;
}

ColorTarget texture_target(DeviceSize size) {
  ColorTarget target{GlFramebuffer::generate(), {}, GlTexture::generate()};
  glBindTexture(GL_TEXTURE_2D, target.texture.get());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.width.value, size.height.value, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               nullptr);
  glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer.get());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.texture.get(), 0);
  return target;
}

// Where paths are rasterised before their sprites copy them to the frame:
// a multisample target resolved into the intermediate texture.
struct PathTargets {
  std::optional<ColorTarget> multisample;  // none when the driver has no multisampling
  ColorTarget intermediate;

  GLuint rasterization_framebuffer() const {
    return multisample ? multisample->framebuffer.get() : intermediate.framebuffer.get();
  }
};

GlTexture plane_texture() {
  GlTexture texture = GlTexture::generate();
  glBindTexture(GL_TEXTURE_2D, texture.get());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  return texture;
}

// The pixels of a framebuffer, top row first (GL reads bottom row first).
RgbaImage read_pixels(GLuint framebuffer, DeviceSize size) {
  const auto row_bytes = static_cast<std::size_t>(size.width.value) * 4;
  const auto rows = static_cast<std::size_t>(size.height.value);
  std::vector<std::uint8_t> bottom_up(row_bytes * rows);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size.width.value, size.height.value, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
  RgbaImage image{size, std::vector<std::uint8_t>(bottom_up.size())};
  for (std::size_t row = 0; row < rows; ++row) {
    std::copy_n(bottom_up.begin() + static_cast<std::ptrdiff_t>((rows - 1 - row) * row_bytes), row_bytes,
                image.pixels.begin() + static_cast<std::ptrdiff_t>(row * row_bytes));
  }
  return image;
}

// The renderer's context, destroyed last.
class OwnedContext {
 public:
  OwnedContext(std::shared_ptr<Device> device, EGLContext context) : device_(std::move(device)), context_(context) {}
  OwnedContext(const OwnedContext&) = delete;
  OwnedContext& operator=(const OwnedContext&) = delete;
  ~OwnedContext() { device_->destroy_context(context_); }
  EGLContext get() const { return context_; }

 private:
  std::shared_ptr<Device> device_;
  EGLContext context_;
};

class OwnedSurface {
 public:
  OwnedSurface(EGLDisplay display, EGLSurface surface) : display_(display), surface_(surface) {}
  OwnedSurface(const OwnedSurface&) = delete;
  OwnedSurface& operator=(const OwnedSurface&) = delete;
  ~OwnedSurface() {
    if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
  }
  EGLSurface get() const { return surface_; }

 private:
  EGLDisplay display_;
  EGLSurface surface_;
};

// Reverses the order of `rows` rows of `row_bytes` bytes, `stride` apart, in
// place: GL reads the bottom row first, a window's pixels start at the top.
void reverse_rows(std::uint8_t* first, std::size_t stride, std::size_t row_bytes, std::size_t rows) {
  for (std::size_t top = 0, bottom = rows; top + 1 < bottom; ++top) {
    --bottom;
    std::uint8_t* upper = first + top * stride;
    std::swap_ranges(upper, upper + row_bytes, first + bottom * stride);
  }
}

// Where a presenter puts the frames: the window's EGL surface (current on
// the presenter's thread alone), or pixels the platform shows.
using PresentTarget = std::variant<EGLSurface, std::unique_ptr<WindowPixels>>;

// Presents a window's frames on a thread of its own. A software rasteriser
// takes longer than a display period over a large window, and a swap on its
// window path sends the whole image to the X server, which takes tens of
// milliseconds of waiting on its socket; the main loop handles input
// meanwhile. The main thread renders each frame into the retained target and
// hands it over with a fence and the frame's damage; the presenter waits for
// the fence, then either copies the target into the window's back buffer and
// swaps, or reads the damaged areas back into the window's pixels and has the
// platform show them. A frame is handed over only once the last one is
// shown, so the target is never drawn into while it is being read.
//
// The presenter's context shares the renderer's objects (its share group).
class Presenter {
 public:
  Presenter(EGLDisplay display, EGLContext context, PresentTarget target)
      : display_(display), context_(context), target_(std::move(target)), thread_([this] { run(); }) {}

  ~Presenter() {
    {
      std::lock_guard guard(lock_);
      quitting_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // Main thread, while idle(): shows `renderbuffer`'s image of `size` once
  // `drawn` is signalled (the presenter deletes it). `damage` is what changed
  // since the frame shown before.
  void present(GLuint renderbuffer, DeviceSize size, Damage damage, GLsync drawn) {
    {
      std::lock_guard guard(lock_);
      job_ = Job{renderbuffer, size, std::move(damage), drawn};
    }
    changed_.notify_all();
  }

  // No frame waits to be shown.
  bool idle() const {
    std::lock_guard guard(lock_);
    return !job_;
  }

  // Main thread: sent once the frame waiting to be shown is done with, shown
  // or not; none when no frame waits.
  std::optional<Presented> when_idle() {
    std::lock_guard guard(lock_);
    if (!job_) return std::nullopt;
    auto [sender, receiver] = zuda::future::oneshot<std::monostate>();
    idle_waiters_.push_back(std::move(sender));
    return std::move(receiver);
  }

  // Waits until no frame waits to be shown. False when the last frame did
  // not reach the window: what the window shows is unknown.
  [[nodiscard]] bool wait_until_idle() {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [&] { return !job_; });
    return last_shown_;
  }

 private:
  struct Job {
    GLuint renderbuffer;
    DeviceSize size;
    Damage damage;
    GLsync drawn;
  };

  void run() {
    const auto* surface = std::get_if<EGLSurface>(&target_);
    const EGLSurface drawn_to = surface != nullptr ? *surface : EGL_NO_SURFACE;
    const bool current = eglMakeCurrent(display_, drawn_to, drawn_to, context_) == EGL_TRUE;
    if (!current) {
      XLOG_ERROR("unable to make the presenting context current: {}", egl_error_name(eglGetError()));
    } else if (surface != nullptr) {
      // The platform paces frames; a swap never waits for the display.
      eglSwapInterval(display_, 0);
    }
    GLuint read_framebuffer = 0;
    if (current) glGenFramebuffers(1, &read_framebuffer);
    std::unique_lock guard(lock_);
    for (;;) {
      changed_.wait(guard, [&] { return quitting_ || job_.has_value(); });
      if (!job_) break;
      const Job job = *job_;
      guard.unlock();
      const bool shown = current && show(job, read_framebuffer);
      guard.lock();
      job_.reset();
      last_shown_ = shown;
      changed_.notify_all();
      std::vector<zuda::future::OneshotSender<std::monostate>> waiting = std::exchange(idle_waiters_, {});
      // Sending wakes their jobs on other threads' queues: not under the lock.
      guard.unlock();
      for (auto& waiter : waiting) std::move(waiter).send({});
      guard.lock();
    }
    guard.unlock();
    if (current) {
      glDeleteFramebuffers(1, &read_framebuffer);
      eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglReleaseThread();
  }

  // The frame into the window; true once it is there.
  bool show(const Job& job, GLuint read_framebuffer) {
    glClientWaitSync(job.drawn, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
    glDeleteSync(job.drawn);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read_framebuffer);
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, job.renderbuffer);
    return std::visit(xstd::Overloaded{
                          [&](EGLSurface surface) { return swap(job, surface); },
                          [&](const std::unique_ptr<WindowPixels>& pixels) { return put_pixels(job, *pixels); },
                      },
                      target_);
  }

  // The whole frame into the back buffer, swapped.
  bool swap(const Job& job, EGLSurface surface) {
    const GLint width = job.size.width.value;
    const GLint height = job.size.height.value;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (eglSwapBuffers(display_, surface) == EGL_TRUE) return true;
    XLOG_ERROR("failed to present a frame: {}", egl_error_name(eglGetError()));
    return false;
  }

  // The damaged areas, read back at their places in the window's pixels and
  // shown.
  bool put_pixels(const Job& job, WindowPixels& window) {
    auto memory = window.frame_memory(job.size);
    if (!memory) {
      XLOG_ERROR("failed to present a frame: {}", memory.error().report());
      return false;
    }
    const std::vector<DeviceRect> areas = job.damage.full ? std::vector{DeviceRect{{}, job.size}} : job.damage.shown();
    const auto width = static_cast<std::size_t>(job.size.width.value);
    const std::size_t stride = width * 4;
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, job.size.width.value);
    for (const DeviceRect& area : areas) {
      const auto x = static_cast<std::size_t>(area.origin.x.value);
      const auto y = static_cast<std::size_t>(area.origin.y.value);
      std::uint8_t* first = memory->data() + y * stride + x * 4;
      const GLint bottom = job.size.height.value - area.origin.y.value - area.size.height.value;
      glReadPixels(area.origin.x.value, bottom, area.size.width.value, area.size.height.value, GL_BGRA,
                   GL_UNSIGNED_BYTE, first);
      reverse_rows(first, stride, static_cast<std::size_t>(area.size.width.value) * 4,
                   static_cast<std::size_t>(area.size.height.value));
    }
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    if (auto shown = window.show(areas); !shown) {
      XLOG_ERROR("failed to present a frame: {}", shown.error().report());
      return false;
    }
    return true;
  }

  EGLDisplay display_;
  EGLContext context_;
  PresentTarget target_;
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::optional<Job> job_;
  // Sent once job_ is done with (when_idle).
  std::vector<zuda::future::OneshotSender<std::monostate>> idle_waiters_;
  bool last_shown_ = true;
  bool quitting_ = false;
  std::thread thread_;  // last: started once the rest is in place
};

}  // namespace

class GlRenderer::Impl {
 public:
  Impl(std::shared_ptr<Device> device, std::shared_ptr<InstanceBufferStore> store, EGLContext context,
       EGLSurface surface, EGLContext presenting, std::unique_ptr<WindowPixels> pixels, RendererOptions options)
      : device_(std::move(device)),
        store_(std::move(store)),
        context_(device_, context),
        surface_(device_->display(), surface),
        opaque_(options.opaque),
        buffer_age_(surface != EGL_NO_SURFACE && presenting == EGL_NO_CONTEXT &&
                    offers_buffer_age(device_->display())),
        atlas_(std::make_shared<zuda::platform::TextureAtlas>(std::make_shared<GlAtlasBackend>(device_))) {
    if (presenting != EGL_NO_CONTEXT) {
      presenting_context_.emplace(device_, presenting);
      presenter_.emplace(device_->display(), presenting,
                         pixels ? PresentTarget(std::move(pixels)) : PresentTarget(surface));
    }
  }

  ~Impl() {
    // The presenter lets go of the surface and its context first.
    presenter_.reset();
    // The objects of this context go with it; no surface is needed for that
    // (and a window's may be gone already).
    eglMakeCurrent(device_->display(), EGL_NO_SURFACE, EGL_NO_SURFACE, context_.get());
    glFinish();
    for (const InFlight& frame : in_flight_) finish(frame);
    in_flight_.clear();
  }

  // With the context current, once: the state every frame relies on.
  void set_up() {
    programs_ = device_->take_programs_linked_ahead();
    if (!programs_) programs_ = std::make_unique<ProgramLibrary>();
    unit_vertex_array_ = GlVertexArray::generate();
    glBindVertexArray(unit_vertex_array_.get());
    glBindBuffer(GL_ARRAY_BUFFER, device_->unit_vertices());
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    no_vertex_array_ = GlVertexArray::generate();
    glEnable(GL_BLEND);
    for (GLenum plane = 0; plane < 4; ++plane) glEnable(GL_CLIP_DISTANCE0 + plane);
    luma_texture_ = plane_texture();
    chroma_texture_ = plane_texture();
    GLint max_samples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
    path_samples_ = std::clamp(max_samples, 1, kPathSamples);
  }

  bool make_current() {
    // With a presenter the window's surface is current on its thread alone.
    const EGLSurface surface = presenter_ ? EGL_NO_SURFACE : surface_.get();
    if (eglMakeCurrent(device_->display(), surface, surface, context_.get()) == EGL_TRUE) return true;
    XLOG_ERROR("unable to make the graphics context current: {}", egl_error_name(eglGetError()));
    return false;
  }

  void update_drawable_size(DeviceSize size) {
    // The same size again (a window's first configuration after the size it
    // was made with) keeps the target and what it shows: replacing it would
    // allocate and clear a whole frame's pixels for nothing.
    if (size == drawable_size_) return;
    if (!make_current()) return;
    // The retained target is replaced: the frame copied from it goes first.
    // The next frame is drawn whole, shown or not.
    if (presenter_) (void)presenter_->wait_until_idle();
    drawable_size_ = size;
    offscreen_target_.reset();
    move_scratch_.reset();
    path_targets_.reset();
    damage_.forget();
    if (is_empty(size)) return;
    // Without EGL's buffer age a window's back buffer holds nothing known
    // after a swap: frames are kept in a target of our own and copied over.
    if (!buffer_age_) offscreen_target_ = renderbuffer_target(size, 1);
    // The path targets (a multisample image four times the window's) come
    // with the first frame that draws a path.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  void draw(const zuda::scene::Scene& scene) {
    if (is_empty(drawable_size_) || !make_current()) return;
    // The retained target is not drawn into while it is being copied. A
    // frame that did not reach the window leaves its content unknown.
    if (presenter_ && !presenter_->wait_until_idle()) damage_.forget();
    TileSignatures signatures = TileSignatures::of(scene, drawable_size_);
    const Damage damage = damage_.damage(signatures, buffer_age());
    // The target shows this scene already: nothing to draw or present.
    if (damage.none()) return;
    if (!render(scene, target_framebuffer(), xlog::Level::Info, damage)) return;
    damage_.presented(std::move(signatures));
    if (presenter_) {
      const GLsync drawn = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
      glFlush();
      presenter_->present(offscreen_target_->renderbuffer.get(), drawable_size_, damage, drawn);
    } else if (surface_.get() != EGL_NO_SURFACE) {
      if (offscreen_target_) copy_to_window();
      if (eglSwapBuffers(device_->display(), surface_.get()) != EGL_TRUE) {
        XLOG_ERROR("failed to present a frame: {}", egl_error_name(eglGetError()));
      }
    } else {
      glFlush();
    }
  }

  bool present_pending() const { return presenter_ && !presenter_->idle(); }

  std::optional<Presented> when_presented() {
    return presenter_ ? presenter_->when_idle() : std::nullopt;
  }

  void forget_shown() { damage_.forget(); }

  xstd::Result<void> screenshot(const zuda::scene::Scene& scene, zuda::platform::ByteWriter& writer) {
    if (is_empty(drawable_size_)) return xstd::fail("no drawable to render into, drawable size: {:?}", drawable_size_);
    if (!make_current()) return xstd::fail("unable to make the graphics context current");
    const ColorTarget target = renderbuffer_target(drawable_size_, 1);
    XTRY(render(scene, target.framebuffer.get(), xlog::Level::Warn, Damage::everything()));
    const RgbaImage image = read_pixels(target.framebuffer.get(), drawable_size_);
    reap(false);
    const auto png = XTRY(encode_png(image));
    return writer(png);
  }

  xstd::Result<RgbaImage> read_target() {
    if (surface_.get() != EGL_NO_SURFACE || presenter_) {
      return xstd::fail("a window target is read through a screenshot");
    }
    if (!offscreen_target_) return xstd::fail("nothing to read: drawable size {:?}", drawable_size_);
    if (!make_current()) return xstd::fail("unable to make the graphics context current");
    return read_pixels(offscreen_target_->framebuffer.get(), drawable_size_);
  }

  DeviceSize drawable_size() const { return drawable_size_; }
  const std::shared_ptr<zuda::platform::TextureAtlas>& atlas() const { return atlas_; }

 private:
  struct InFlight {
    InstanceBuffer buffer;
    GLsync fence;
  };

  GLuint target_framebuffer() const { return offscreen_target_ ? offscreen_target_->framebuffer.get() : 0; }

  static bool offers_buffer_age(EGLDisplay display) {
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    return extensions != nullptr && std::strstr(extensions, "EGL_EXT_buffer_age") != nullptr;
  }

  // How many frames ago the buffer drawn into next was presented (0: what it
  // holds is unknown). A retained target holds the last frame drawn.
  std::uint32_t buffer_age() const {
    if (offscreen_target_) return 1;
    EGLint age = 0;
    if (eglQuerySurface(device_->display(), surface_.get(), EGL_BUFFER_AGE_EXT, &age) != EGL_TRUE) return 0;
    return static_cast<std::uint32_t>(std::max(age, 0));
  }

  // The retained frame, whole, into the window's back buffer.
  void copy_to_window() {
    const GLint width = drawable_size_.width.value;
    const GLint height = drawable_size_.height.value;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, offscreen_target_->framebuffer.get());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }

  // Plans the scene into a buffer of the store (growth logged at
  // `growth_level`) and draws its `damage` into `framebuffer`.
  xstd::Result<void> render(const zuda::scene::Scene& scene, GLuint framebuffer, xlog::Level growth_level,
                            const Damage& damage) {
    reap(false);
    const InstanceBuffer buffer =
        XTRY(plan_frame(scene, *store_, planner_, !is_empty(drawable_size_), growth_level, damage));
    execute(buffer, framebuffer, damage);
    in_flight_.push_back({buffer, glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0)});
    return {};
  }

  // Gives back the buffers of frames the GPU has finished; with `wait`, or
  // while too many frames are in flight, waits for the oldest.
  void reap(bool wait) {
    while (!in_flight_.empty()) {
      const bool must_wait = wait || in_flight_.size() >= kFramesInFlight;
      const GLuint64 timeout = must_wait ? GL_TIMEOUT_IGNORED : 0;
      const GLenum status = glClientWaitSync(in_flight_.front().fence, GL_SYNC_FLUSH_COMMANDS_BIT, timeout);
      if (status == GL_TIMEOUT_EXPIRED) return;
      finish(in_flight_.front());
      in_flight_.pop_front();
    }
  }

  void finish(const InFlight& frame) {
    glDeleteSync(frame.fence);
    store_->give_back(frame.buffer);
  }

  void execute(const InstanceBuffer& buffer, GLuint framebuffer, const Damage& damage) {
    const auto bytes = planner_.instance_bytes();
    glBindBuffer(GL_TEXTURE_BUFFER, buffer.buffer);
    glBufferSubData(GL_TEXTURE_BUFFER, 0, static_cast<GLsizeiptr>(bytes.size()), bytes.data());
    glBindBuffer(GL_TEXTURE_BUFFER, 0);
    glActiveTexture(GL_TEXTURE0 + kInstancesUnit);
    glBindTexture(GL_TEXTURE_BUFFER, buffer.texture);
    glActiveTexture(GL_TEXTURE0 + kInstanceVectorsUnit);
    glBindTexture(GL_TEXTURE_BUFFER, buffer.vectors);

    if (damage.full) {
      draw_steps(framebuffer);
      return;
    }
    if (damage.move) move_pixels(framebuffer, *damage.move);
    // Each damaged area is drawn as a whole frame would draw it, and only
    // there: every pixel inside comes out as a full frame's would.
    glEnable(GL_SCISSOR_TEST);
    for (const DeviceRect& rect : damage.rects) {
      const GLint bottom = drawable_size_.height.value - rect.origin.y.value - rect.size.height.value;
      glScissor(rect.origin.x.value, bottom, rect.size.width.value, rect.size.height.value);
      draw_steps(framebuffer);
    }
    glDisable(GL_SCISSOR_TEST);
  }

  // Moves pixels inside `framebuffer` by way of a scratch image: a blit
  // whose source and destination overlap in one image is undefined.
  void move_pixels(GLuint framebuffer, const Move& move) {
    if (!move_scratch_) move_scratch_ = renderbuffer_target(drawable_size_, 1);
    const GLint height = drawable_size_.height.value;
    const auto gl_edges = [&](const DeviceRect& rect) {
      const GLint bottom = height - rect.origin.y.value - rect.size.height.value;
      return std::array<GLint, 4>{rect.origin.x.value, bottom, rect.origin.x.value + rect.size.width.value,
                                  bottom + rect.size.height.value};
    };
    const auto from = gl_edges(move.source);
    const auto to = gl_edges(move.destination());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, move_scratch_->framebuffer.get());
    glBlitFramebuffer(from[0], from[1], from[2], from[3], from[0], from[1], from[2], from[3], GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, move_scratch_->framebuffer.get());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    glBlitFramebuffer(from[0], from[1], from[2], from[3], to[0], to[1], to[2], to[3], GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  }

  // Clears the target and draws the planned steps.
  void draw_steps(GLuint framebuffer) {
    bind_framebuffer(framebuffer);
    const GLfloat clear[4] = {0, 0, 0, opaque_ ? 1.0f : 0.0f};
    glClearBufferfv(GL_COLOR, 0, clear);
    glBindVertexArray(unit_vertex_array_.get());

    for (const DrawStep& step : planner_.steps()) {
      std::visit(xstd::Overloaded{
                     [&](const InstancedDraw& draw) { draw_instances(draw); },
                     [&](const PathDraw& draw) { draw_paths(draw, framebuffer); },
                     [&](const SurfaceDraw& draw) { draw_surface(draw); },
                 },
                 step);
    }
    glBindVertexArray(0);
  }

  void bind_framebuffer(GLuint framebuffer) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, drawable_size_.width.value, drawable_size_.height.value);
  }

  // Binds the program with the uniforms every draw sets.
  const Program& use(ProgramKind kind, std::size_t offset) {
    const Program& program = (*programs_)[kind];
    use_program(program, kind);
    glUniform2i(program.viewport_size, drawable_size_.width.value, drawable_size_.height.value);
    glUniform1ui(program.base, static_cast<GLuint>(offset / 4));
    return program;
  }

  void bind_texture(GLint unit, GLuint texture) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
  }

  void draw_instances(const InstancedDraw& draw) {
    const Program& program = use(draw.program, draw.offset);
    if (draw.program == ProgramKind::MonochromeSprites || draw.program == ProgramKind::PolychromeSprites) {
      const auto texture = atlas_->texture(draw.atlas_texture);
      bind_texture(kTextureUnit, gl_texture_name(texture.backend));
      glUniform2i(program.atlas_size, texture.size.width.value, texture.size.height.value);
    }
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(draw.instances));
  }

  void draw_paths(const PathDraw& draw, GLuint framebuffer) {
    if (!path_targets_) {
      path_targets_.emplace(PathTargets{
          path_samples_ > 1 ? std::optional(renderbuffer_target(drawable_size_, path_samples_)) : std::nullopt,
          texture_target(drawable_size_)});
    }
    const PathTargets& targets = *path_targets_;
    bind_framebuffer(targets.rasterization_framebuffer());
    constexpr GLfloat kTransparent[4] = {0, 0, 0, 0};
    glClearBufferfv(GL_COLOR, 0, kTransparent);
    if (draw.vertices > 0) {
      use(ProgramKind::PathsRasterization, draw.vertices_offset);
      glBindVertexArray(no_vertex_array_.get());
      glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(draw.vertices));
      glBindVertexArray(unit_vertex_array_.get());
    }
    if (targets.multisample) {
      const GLint width = drawable_size_.width.value;
      const GLint height = drawable_size_.height.value;
      glBindFramebuffer(GL_READ_FRAMEBUFFER, targets.multisample->framebuffer.get());
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, targets.intermediate.framebuffer.get());
      glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }

    bind_framebuffer(framebuffer);
    use(ProgramKind::PathSprites, draw.sprites_offset);
    bind_texture(kTextureUnit, targets.intermediate.texture.get());
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(draw.sprites));
  }

  void draw_surface(const SurfaceDraw& draw) {
    const zuda::scene::YCbCrFrame& frame = *draw.surface->frame;
    const Program& program = use(ProgramKind::Surfaces, draw.offset);
    const DeviceSize size = frame.size();
    const DeviceSize chroma = frame.chroma_size();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    bind_texture(kTextureUnit, luma_texture_.get());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, size.width.value, size.height.value, 0, GL_RED, GL_UNSIGNED_BYTE,
                 frame.luma().data());
    bind_texture(kSecondTextureUnit, chroma_texture_.get());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RG8, chroma.width.value, chroma.height.value, 0, GL_RG, GL_UNSIGNED_BYTE,
                 frame.chroma().data());
    glUniform2i(program.texture_size, size.width.value, size.height.value);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, 1);
  }

  std::shared_ptr<Device> device_;
  std::shared_ptr<InstanceBufferStore> store_;
  OwnedContext context_;
  OwnedSurface surface_;
  bool opaque_;
  // The window's surface reports how old its back buffer's content is.
  bool buffer_age_;
  std::shared_ptr<zuda::platform::TextureAtlas> atlas_;
  // The context's own programs. Shared ones would share their uniforms
  // across the windows' contexts, and the driver may skip re-sending a value
  // another context set last, leaving this one drawing with a stale offset.
  std::unique_ptr<ProgramLibrary> programs_;
  DeviceSize drawable_size_{};
  GLint path_samples_ = 1;
  GlVertexArray unit_vertex_array_;
  GlVertexArray no_vertex_array_;
  GlTexture luma_texture_;
  GlTexture chroma_texture_;
  std::optional<ColorTarget> offscreen_target_;
  std::optional<ColorTarget> move_scratch_;  // with the first frame that moves pixels
  std::optional<PathTargets> path_targets_;
  FramePlanner planner_;
  DamageTracker damage_;
  std::deque<InFlight> in_flight_;
  // Windows that present off the main thread (RendererOptions::present_later).
  std::optional<OwnedContext> presenting_context_;
  std::optional<Presenter> presenter_;
};

std::shared_ptr<InstanceBufferStore> create_instance_buffer_store(std::shared_ptr<Device> device,
                                                                  std::size_t initial_size) {
  return std::make_shared<InstanceBufferStore>(std::make_unique<GlBufferFactory>(std::move(device)), initial_size);
}

namespace {

xstd::Result<std::unique_ptr<GlRenderer::Impl>> make_impl(std::shared_ptr<Device> device,
                                                          std::shared_ptr<InstanceBufferStore> store,
                                                          WindowSurfaceFactory* make_surface,
                                                          std::unique_ptr<WindowPixels> pixels,
                                                          RendererOptions options) {
  const EGLConfig config = options.window_config != nullptr ? options.window_config : device->config();
  const EGLContext context = XTRY(device->create_context(config));
  EGLSurface surface = EGL_NO_SURFACE;
  EGLContext presenting = EGL_NO_CONTEXT;
  if (make_surface != nullptr) {
    auto made = (*make_surface)(device->display(), config);
    if (!made) {
      device->destroy_context(context);
      return std::unexpected(std::move(made.error()).context("creating the window's surface"));
    }
    surface = *made;
    if (options.present_later) {
      auto second = device->create_context(config);
      if (!second) {
        eglDestroySurface(device->display(), surface);
        device->destroy_context(context);
        return std::unexpected(std::move(second.error()).context("creating the window's presenting context"));
      }
      presenting = *second;
    }
  }
  if (pixels) {
    auto second = device->create_context(config);
    if (!second) {
      device->destroy_context(context);
      return std::unexpected(std::move(second.error()).context("creating the window's presenting context"));
    }
    presenting = *second;
  }
  auto impl = std::make_unique<GlRenderer::Impl>(std::move(device), std::move(store), context, surface, presenting,
                                                 std::move(pixels), options);
  if (!impl->make_current()) return xstd::fail("unable to make the new graphics context current");
  if (surface != EGL_NO_SURFACE && presenting == EGL_NO_CONTEXT) {
    // Frames follow the display's refresh through the platform's own timer;
    // presenting must not block the main loop.
    eglSwapInterval(eglGetCurrentDisplay(), 0);
  }
  impl->set_up();
  impl->update_drawable_size(options.drawable_size);
  return impl;
}

}  // namespace

xstd::Result<std::unique_ptr<GlRenderer>> GlRenderer::offscreen(std::shared_ptr<Device> device,
                                                                std::shared_ptr<InstanceBufferStore> store,
                                                                RendererOptions options) {
  auto impl = XTRY(make_impl(std::move(device), std::move(store), nullptr, nullptr, options));
  return std::make_unique<GlRenderer>(xstd::Badge<GlRenderer>(), std::move(impl));
}

xstd::Result<std::unique_ptr<GlRenderer>> GlRenderer::for_window(std::shared_ptr<Device> device,
                                                                 std::shared_ptr<InstanceBufferStore> store,
                                                                 WindowSurfaceFactory make_surface,
                                                                 RendererOptions options) {
  auto impl = XTRY(make_impl(std::move(device), std::move(store), &make_surface, nullptr, options));
  return std::make_unique<GlRenderer>(xstd::Badge<GlRenderer>(), std::move(impl));
}

xstd::Result<std::unique_ptr<GlRenderer>> GlRenderer::for_window_pixels(std::shared_ptr<Device> device,
                                                                        std::shared_ptr<InstanceBufferStore> store,
                                                                        std::unique_ptr<WindowPixels> window,
                                                                        RendererOptions options) {
  auto impl = XTRY(make_impl(std::move(device), std::move(store), nullptr, std::move(window), options));
  return std::make_unique<GlRenderer>(xstd::Badge<GlRenderer>(), std::move(impl));
}

GlRenderer::GlRenderer(xstd::Badge<GlRenderer>, std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
GlRenderer::~GlRenderer() = default;

void GlRenderer::draw(const zuda::scene::Scene& scene) { impl_->draw(scene); }
void GlRenderer::forget_shown() { impl_->forget_shown(); }
bool GlRenderer::present_pending() const { return impl_->present_pending(); }

std::optional<Presented> GlRenderer::when_presented() { return impl_->when_presented(); }
void GlRenderer::update_drawable_size(geometry::Size<geometry::DevicePixels> size) {
  impl_->update_drawable_size(size);
}
std::shared_ptr<zuda::platform::PlatformAtlas> GlRenderer::sprite_atlas() { return impl_->atlas(); }
xstd::Result<void> GlRenderer::screenshot(const zuda::scene::Scene& scene, zuda::platform::ByteWriter writer) {
  return impl_->screenshot(scene, writer);
}
geometry::Size<geometry::DevicePixels> GlRenderer::drawable_size() const { return impl_->drawable_size(); }
xstd::Result<RgbaImage> GlRenderer::read_target() { return impl_->read_target(); }

}  // namespace zuda_gl
