#include "x11_window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "pointer_events.h"
#include "window_placement.h"
#include "x11_display.h"
#include "x_window_pixels.h"
#include "xlog/xlog.h"
#include "zuda/future/future.h"
#include "zuda/windowing/window_options.h"
// Last: Xlib's macros must not meet the headers above.
#include <X11/Xlib.h>

namespace zuda_x11 {
namespace {

using geometry::Pixels;

// A dropped window's X window, with the session that holds its connection:
// members go in reverse order, so the window before the connection, also
// when the loop ends before the step has run.
struct ClosingWindow {
  std::shared_ptr<X11Session> session;
  NativeWindow native;
};

// Unmaps and destroys the X window on a later turn than its drop.
zuda::future::Future<void> destroy_later(ClosingWindow closing) {
  closing.native.unmap();
  co_return;
}

std::uint32_t unsigned_length(geometry::DevicePixels length) { return static_cast<std::uint32_t>(length.value); }

// The window's renderer. A software device's frames are put into the window
// by the platform, only the areas that changed (x_window_pixels.h); other
// devices present through the window's EGL surface, on the renderer's
// presenting thread.
xstd::Result<std::unique_ptr<zuda_gl::GlRenderer>> open_renderer(X11Session& session, PixelWindow window,
                                                                 const zuda_gl::RendererOptions& options) {
  if (session.device()->software()) {
    auto pixels = window_pixels(window, *session.connection().screen());
    if (pixels) {
      return zuda_gl::GlRenderer::for_window_pixels(session.device(), session.store(), *std::move(pixels), options);
    }
    XLOG_INFO("presenting through the window surface: {}", pixels.error().report());
  }
  return zuda_gl::GlRenderer::for_window(session.device(), session.store(), window_surface(window.window), options);
}

}  // namespace

xstd::Result<std::unique_ptr<X11Window>> X11Window::open(std::shared_ptr<X11Session> session,
                                                         zuda::windowing::AnyWindowHandle handle,
                                                         const zuda::platform::PlatformWindowBuilder& options) {
  const float scale = session->scale_factor();
  WindowPlacementRequest placement{.bounds = options.bounds, .display = std::nullopt, .min_size = options.min_window_size};
  if (options.display_id) placement.display = options.display_id->value;
  const DeviceBounds placed =
      place_window(placement, session->monitors(), read_work_area(session->connection()), scale);

  NativeWindowOptions native_options;
  native_options.x = placed.origin.x.value;
  native_options.y = placed.origin.y.value;
  native_options.width = unsigned_length(placed.size.width);
  native_options.height = unsigned_length(placed.size.height);
  // A background that shows through needs an ARGB visual, fixed when the X
  // window is made, and a compositor to blend it with what lies behind.
  const std::optional<WindowTarget> see_through =
      options.window_background != zuda::windowing::WindowBackgroundAppearance::Opaque &&
              session->connection().compositor_running()
          ? session->see_through()
          : std::nullopt;
  native_options.visual = see_through ? see_through->visual : session->visual();
  native_options.popup = options.window_kind == zuda::windowing::WindowKind::PopUp;
  native_options.resizable = options.is_resizable;
  // Without a title bar, or with one the content runs under, the window draws its own frame.
  const bool own_title_bar = !options.title_bar || options.title_bar->transparent;
  native_options.decorated = !own_title_bar;
  if (options.min_window_size) {
    native_options.min_size = std::pair{unsigned_length(device_length(options.min_window_size->width, scale)),
                                        unsigned_length(device_length(options.min_window_size->height, scale))};
  }
  auto native = XTRY(NativeWindow::create(session->connection(), native_options));
  if (options.title_bar && options.title_bar->title) native.set_title(options.title_bar->title->view());
  if (options.app_id) native.set_app_id(options.app_id->view());

  const zuda_gl::RendererOptions renderer_options{
      .drawable_size = {geometry::DevicePixels(static_cast<std::int32_t>(native_options.width)),
                        geometry::DevicePixels(static_cast<std::int32_t>(native_options.height))},
      .opaque = !see_through,
      .window_config = see_through ? see_through->config : nullptr,
      .present_later = true,
  };
  auto renderer = open_renderer(*session, {session->connection().xcb(), native.id(), native_options.visual},
                                renderer_options);
  if (!renderer) return std::unexpected(std::move(renderer.error()).context("opening a window"));

  auto window = std::make_unique<X11Window>(session, handle, std::move(native), *std::move(renderer));
  window->configured_ = {native_options.x, native_options.y, native_options.width, native_options.height};
  window->monitor_ = window->monitor_of(window->configured_);
  window->own_title_bar_ = own_title_bar;
  window->client_decorations_ = own_title_bar;
  window->see_through_ = see_through.has_value();
  session->add_window(window->id(), window.get());
  window->xdnd_.advertise();
  session->cursors().attach(window->id());
  // A hidden window is placed but not mapped.
  if (options.is_visible) {
    window->native_.map();
    if (options.is_focused && !native_options.popup) window->activate();
  }
  session->connection().flush();
  return window;
}

X11Window::X11Window(std::shared_ptr<X11Session> session, zuda::windowing::AnyWindowHandle handle, NativeWindow native,
                     std::unique_ptr<zuda_gl::GlRenderer> renderer)
    : session_(std::move(session)),
      handle_(handle),
      native_(std::move(native)),
      renderer_(std::move(renderer)),
      ticker_(session_->dispatcher(), zuda::platform::FrameTicker::period_for(std::nullopt), [this] { frame_tick(); }),
      deferred_(session_->foreground()),
      repeater_(session_->foreground(),
                [this](const zuda::mouse::MouseMoveEvent& move) { deliver(zuda::platform::PlatformInput(move)); }),
      keyboard_(*session_, native_.id(), lifeline_),
      xdnd_(*session_, native_.id(), [this](zuda::platform::PlatformInput input) -> std::optional<bool> {
        // A held button is not repeated while files are dragged over.
        if (const auto* drop = std::get_if<zuda::mouse::FileDropEvent>(&input);
            drop != nullptr && std::holds_alternative<zuda::mouse::FileDropEvent::Entered>(drop->kind)) {
          repeater_.stop();
        }
        const bool taken = lifeline_->input.has_value();
        if (!deliver(std::move(input))) return std::nullopt;
        return taken;
      }) {}

X11Window::~X11Window() {
  lifeline_->alive = false;
  session_->remove_window(native_.id());
  ticker_.stop();
  // The surface goes before its window.
  renderer_.reset();
  session_->foreground().spawn(destroy_later(ClosingWindow{session_, std::move(native_)})).detach();
}

Pixels X11Window::logical(std::int64_t device) const {
  return geometry::px(static_cast<float>(device) / session_->scale_factor());
}

std::int64_t X11Window::device(Pixels logical) const {
  return static_cast<std::int64_t>(std::round(logical.value * session_->scale_factor()));
}

Monitor X11Window::monitor_of(const NativeWindow::Geometry& geometry) const {
  return monitor_at(session_->monitors(), geometry.x + static_cast<std::int32_t>(geometry.width / 2),
                    geometry.y + static_cast<std::int32_t>(geometry.height / 2));
}

geometry::Bounds<Pixels> X11Window::bounds_of(const NativeWindow::Geometry& geometry) const {
  const Monitor& monitor = monitor_;
  return {{logical(geometry.x - monitor.x), logical(geometry.y - monitor.y)},
          {logical(geometry.width), logical(geometry.height)}};
}

geometry::Bounds<Pixels> X11Window::bounds() const { return bounds_of(configured_); }

bool X11Window::is_maximized() const { return wm_state_.maximized_vertically && wm_state_.maximized_horizontally; }

bool X11Window::is_fullscreen() const { return wm_state_.fullscreen; }

zuda::windowing::WindowBounds X11Window::window_bounds() const {
  if (is_fullscreen()) return zuda::windowing::WindowBounds::fullscreen(restore_bounds_.value_or(bounds()));
  return zuda::windowing::WindowBounds::windowed(bounds());
}

geometry::Size<Pixels> X11Window::content_size() const {
  return {logical(configured_.width), logical(configured_.height)};
}

void X11Window::resize(geometry::Size<Pixels> size) {
  const auto width = static_cast<std::uint32_t>(std::max<std::int64_t>(1, device(size.width)));
  const auto height = static_cast<std::uint32_t>(std::max<std::int64_t>(1, device(size.height)));
  deferred_.defer([this, width, height] {
    native_.resize(width, height);
    session_->connection().flush();
  });
}

std::shared_ptr<zuda::platform::PlatformDisplay> X11Window::display() const {
  // Read afresh: asked for rarely, and the monitors may have changed around a still window.
  return session_->display_for(monitor_of(configured_));
}

namespace {

struct Pointer {
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::uint16_t mask = 0;
};

Pointer query_pointer(const XConnection& connection, xcb_window_t window) {
  xcb_query_pointer_reply_t* reply =
      xcb_query_pointer_reply(connection.xcb(), xcb_query_pointer(connection.xcb(), window), nullptr);
  if (reply == nullptr) return {};
  const Pointer pointer{reply->win_x, reply->win_y, reply->mask};
  std::free(reply);
  return pointer;
}

}  // namespace

geometry::Point<Pixels> X11Window::mouse_position() const {
  const Pointer pointer = query_pointer(session_->connection(), native_.id());
  return {logical(pointer.x), logical(pointer.y)};
}

zuda::keyboard::Modifiers X11Window::modifiers() const { return session_->keyboard().modifiers().modifiers; }

bool X11Window::capslock() const { return session_->keyboard().modifiers().capslock; }

void X11Window::activate() {
  deferred_.defer([this] {
    native_.activate();
    session_->connection().flush();
  });
}

bool X11Window::is_active() const {
  xcb_connection_t* xcb = session_->connection().xcb();
  xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(xcb, xcb_get_input_focus(xcb), nullptr);
  const bool active = reply != nullptr && reply->focus == native_.id();
  std::free(reply);
  return active;
}

void X11Window::set_background_appearance(zuda::windowing::WindowBackgroundAppearance appearance) {
  // The visual, and with it whether the background can show through, was
  // fixed when the window was made from the same appearance; a blurred
  // background has no X11 form, so it shows through unblurred.
  using zuda::windowing::WindowBackgroundAppearance;
  if (appearance == WindowBackgroundAppearance::Opaque) return;
  if (!see_through_) {
    XLOG_DEBUG("a see-through window background needs a 32-bit visual and a compositor; staying opaque");
  } else if (appearance == WindowBackgroundAppearance::Blurred) {
    XLOG_DEBUG("X11 windows cannot blur what lies behind them; the background shows through unblurred");
  }
}

void X11Window::zoom() {
  deferred_.defer([this] {
    const Atoms& atoms = session_->connection().atoms();
    native_.change_states(StateChange::Toggle, atoms.net_wm_state_maximized_vert, atoms.net_wm_state_maximized_horz);
    session_->connection().flush();
  });
}

void X11Window::toggle_fullscreen() {
  deferred_.defer([this] {
    if (!is_fullscreen()) restore_bounds_ = bounds();
    native_.change_states(StateChange::Toggle, session_->connection().atoms().net_wm_state_fullscreen);
    session_->connection().flush();
  });
}

xstd::Result<void> X11Window::map_window() {
  native_.map();
  session_->connection().flush();
  return {};
}

void X11Window::hide() {
  native_.unmap();
  session_->connection().flush();
  // No tick waits for the UnmapNotify, which comes on a later turn.
  mapped_ = false;
  update_pacing();
}

geometry::Point<Pixels> X11Window::origin() const { return bounds().origin; }

void X11Window::set_origin(geometry::Point<Pixels> origin) {
  const auto x = static_cast<std::int32_t>(device(origin.x));
  const auto y = static_cast<std::int32_t>(device(origin.y));
  deferred_.defer([this, x, y] {
    // On the monitor the window is on now.
    native_.move(monitor_.x + x, monitor_.y + y);
    session_->connection().flush();
  });
}

void X11Window::handle(XEvent& event) {
  if (event.type == KeyPress) {
    key_pressed_ = true;
  } else if ((event.type == ButtonPress || event.type == ButtonRelease) && !ticker_.running()) {
    clicked_while_still_ = true;
  }
  if (keyboard_.handle(event)) return;
  const Atoms& atoms = session_->connection().atoms();
  switch (event.type) {
    case ClientMessage: {
      if (xdnd_.handle(event)) return;
      if (event.xclient.message_type != atoms.wm_protocols || event.xclient.format != 32) return;
      const auto protocol = static_cast<xcb_atom_t>(event.xclient.data.l[0]);
      if (protocol == atoms.net_wm_ping) {
        NativeWindow::Message ping{};
        for (std::size_t i = 0; i < ping.size(); ++i) ping[i] = static_cast<std::uint32_t>(event.xclient.data.l[i]);
        native_.answer_ping(ping);
        session_->connection().flush();
      } else if (protocol == atoms.wm_delete_window) {
        close_asked();  // may destroy this window: nothing after it
      }
      return;
    }
    case ConfigureNotify: {
      // A burst of them is one change: only the latest queued counts.
      XEvent latest = event;
      while (XCheckTypedWindowEvent(session_->connection().display(), event.xconfigure.window, ConfigureNotify,
                                    &latest) == True) {
      }
      const XConfigureEvent& configure = latest.xconfigure;
      // The window manager's own notices (ICCCM 4.1.5) place the window on
      // the root; the server's place it in its parent, which is the root
      // only while no window manager framed it.
      if (configure.send_event == True) {
        configured({configure.x, configure.y, static_cast<std::uint32_t>(configure.width),
                    static_cast<std::uint32_t>(configure.height)});
      } else {
        configured(native_.geometry());
      }
      return;
    }
    case ReparentNotify:
      // Framed or unframed: the same place in a new parent is another place on the root.
      configured(native_.geometry());
      return;
    case Expose:
      if (event.xexpose.count == 0) {
        renderer_->forget_shown();
        frame_now(true);
      }
      return;
    case MapNotify:
      mapped_ = true;
      update_pacing();
      renderer_->forget_shown();
      frame_now(true);
      return;
    case UnmapNotify:
      mapped_ = false;
      update_pacing();
      return;
    case PropertyNotify:
      property_changed(event);
      return;
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
    case LeaveNotify:
      pointer_event(event);  // may destroy this window: nothing after it
      return;
    case FocusIn:
    case FocusOut: {
      // Focus moving between our own sub-windows or a pointer-root detail
      // says nothing about this window's activity.
      if (event.xfocus.detail == NotifyInferior || event.xfocus.detail == NotifyPointer) return;
      const bool focused = event.type == FocusIn;
      if (focused == focused_) return;
      focused_ = focused;
      // The first activation draws nothing extra; later ones show the window
      // at once, before the application hears of it.
      if (focused && std::exchange(activated_before_, true)) {
        const std::shared_ptr<WindowLifeline> held = lifeline_;
        frame_now(false);
        if (!held->alive) return;
      }
      // Reported a turn later than the change, as on every platform.
      deferred_.defer([this, focused] { active_status_.call(focused); });
      return;
    }
    default:
      return;
  }
}

void X11Window::configured(const NativeWindow::Geometry& geometry) {
  const NativeWindow::Geometry before = std::exchange(configured_, geometry);
  if (geometry == before) return;
  monitor_ = monitor_of(geometry);
  if (geometry.width != before.width || geometry.height != before.height) {
    renderer_->update_drawable_size({geometry::DevicePixels(static_cast<std::int32_t>(geometry.width)),
                                     geometry::DevicePixels(static_cast<std::int32_t>(geometry.height))});
    resized_.call(geometry::Size<Pixels>{logical(geometry.width), logical(geometry.height)}, session_->scale_factor());
  }
  if (geometry.x != before.x || geometry.y != before.y) {
    update_pacing();  // perhaps on a display of another rate now
    moved_.call();
  }
}

void X11Window::scale_changed() {
  resized_.call(content_size(), session_->scale_factor());
}

void X11Window::update_pacing() {
  if (mapped_ && !wm_state_.hidden) {
    ticker_.set_period(zuda::platform::FrameTicker::period_for(session_->refresh_rate(monitor_)));
  }
  pace();
}

void X11Window::pace() {
  if (mapped_ && !wm_state_.hidden && (frame_wanted_ || renderer_->present_pending())) {
    ticker_.start();
  } else {
    ticker_.stop();
  }
}

void X11Window::frame_needed() {
  frame_wanted_ = true;
  pace();
}

void X11Window::frame_tick() {
  // Input first: events the server sent, or that a round trip of the last
  // frame left in Xlib's queue, are handled before this frame is drawn. One
  // of them may close the window.
  const std::shared_ptr<WindowLifeline> held = lifeline_;
  (void)session_->connection().drain();  // a lost server is the main loop's to report
  if (!held->alive) return;
  // The last frame is still on its way to the window: this tick's frame is
  // dropped, and the next tick looks again.
  if (renderer_->present_pending()) return;
  if (frame_wanted_) {
    frame_wanted_ = false;
    key_pressed_ = false;
    request_frame_.call(false);
    if (!held->alive) return;
  }
  // Nothing new asked for and nothing left to present: no ticks until
  // something is.
  pace();
}

void X11Window::events_handled() {
  const bool clicked_while_still = std::exchange(clicked_while_still_, false);
  if (!key_pressed_ && !clicked_while_still) return;
  if (!frame_wanted_) {
    key_pressed_ = false;  // it asked for nothing new
    return;
  }
  if (!renderer_->present_pending()) {
    frame_tick();
    return;
  }
  // The last frame is still on its way: a click is drawn at the next tick
  // after it, a key as soon as it is shown.
  if (key_pressed_) draw_once_presented();
}

namespace {

zuda::future::Future<void> once_presented(zuda_gl::Presented presented, std::move_only_function<void()> then) {
  const auto shown = co_await std::move(presented);
  if (shown) then();  // else the renderer went, with the window
}

}  // namespace

void X11Window::draw_once_presented() {
  if (drawing_once_presented_) return;
  std::optional<zuda_gl::Presented> presented = renderer_->when_presented();
  if (!presented) return;
  drawing_once_presented_.emplace(session_->foreground().spawn(once_presented(*std::move(presented), [this] {
    drawing_once_presented_.reset();
    // Unless a tick has drawn it meanwhile.
    if (key_pressed_) frame_tick();
  })));
}

void X11Window::frame_now(bool force) {
  const std::shared_ptr<WindowLifeline> held = lifeline_;
  request_frame_.call(force);
  // The frame it drew is presented by the ticks.
  if (held->alive) pace();
}

void X11Window::property_changed(const XEvent& event) {
  if (event.xproperty.atom != session_->connection().atoms().net_wm_state) return;
  const WmState before = std::exchange(wm_state_, read_wm_state());
  if (wm_state_.hidden != before.hidden) update_pacing();
  // The title bar's buttons and the frame's edges follow the state, also
  // when the window manager kept the window's size and place: the window
  // hears of it as of a move, which redraws it and tells its bounds' observers.
  if (wm_state_.maximized_vertically != before.maximized_vertically ||
      wm_state_.maximized_horizontally != before.maximized_horizontally || wm_state_.fullscreen != before.fullscreen) {
    moved_.call();
  }
}

X11Window::WmState X11Window::read_wm_state() const {
  const Atoms& atoms = session_->connection().atoms();
  const std::vector<xcb_atom_t> states = native_.states();
  const auto has = [&](xcb_atom_t state) { return std::ranges::find(states, state) != states.end(); };
  return {.maximized_vertically = has(atoms.net_wm_state_maximized_vert),
          .maximized_horizontally = has(atoms.net_wm_state_maximized_horz),
          .fullscreen = has(atoms.net_wm_state_fullscreen),
          .hidden = has(atoms.net_wm_state_hidden)};
}

void X11Window::close_asked() {
  // With no should-close callback the window closes.
  if (should_close_.call().value_or(true) == false) return;
  auto close = close_.take();
  if (close) close();
}

}  // namespace zuda_x11
