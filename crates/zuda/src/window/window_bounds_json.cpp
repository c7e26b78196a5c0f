/*
 * Converts WindowBounds to and from JSON through a private variant whose three alternatives hold
 * the same data and differ only in type, so that the type alone can carry the window's kind.
 * Reading fills that variant and then maps it to the public value; writing maps the other way and
 * hands the variant to its own codec. All three alternatives share the schema of plain bounds, so
 * a change to that schema changes every kind at once.
 */
#include "zuda/window/window_bounds_json.h"

#include <variant>

#include "geometry/bounds_json.h"
#include "xstd/json/schema.h"

namespace zuda::window {
namespace {

// The JSON reader names a record by the last part of its type's name, so each
// kind's bounds is a type named Bounds (with the members of plain bounds)
// and the union is named WindowBounds.
constexpr auto bounds_schema() { return json_schema(std::type_identity<geometry::Bounds<geometry::Pixels>>()); }

namespace windowed {
struct Bounds : geometry::Bounds<geometry::Pixels> {};
constexpr auto json_schema(std::type_identity<Bounds>) { return bounds_schema(); }
}  // namespace windowed
namespace maximized {
struct Bounds : geometry::Bounds<geometry::Pixels> {};
constexpr auto json_schema(std::type_identity<Bounds>) { return bounds_schema(); }
}  // namespace maximized
namespace fullscreen {
struct Bounds : geometry::Bounds<geometry::Pixels> {};
constexpr auto json_schema(std::type_identity<Bounds>) { return bounds_schema(); }
}  // namespace fullscreen

namespace form {
// The inherited constructors let a single alternative convert to the union, which the returns in
// write rely on.
struct WindowBounds : std::variant<windowed::Bounds, maximized::Bounds, fullscreen::Bounds> {
  using variant::variant;
};
constexpr auto json_schema(std::type_identity<WindowBounds>) {
  using namespace xstd::json;
  // The string under "type" picks the alternative: "maximized" goes with maximized::Bounds. These
  // strings are part of the JSON format, so renaming one changes what is read and written.
  return tagged("type", tag<windowed::Bounds>("windowed"), tag<maximized::Bounds>("maximized"),
                tag<fullscreen::Bounds>("fullscreen"));
}
}  // namespace form

}  // namespace
}  // namespace zuda::window

using zuda::window::WindowBounds;

xstd::json::Status xstd::json::Codec<WindowBounds>::read(Node node, WindowBounds& out) {
  namespace window = zuda::window;
  window::form::WindowBounds form;
  // A failed read returns here, before out is assigned, so the caller's value stays as it was.
  if (auto status = Codec<window::form::WindowBounds>::read(node, form); !status) return status;
  out = std::visit(
      [](const auto& bounds) {
        using KindBounds = std::remove_cvref_t<decltype(bounds)>;
        const geometry::Bounds<geometry::Pixels>& plain = bounds;
        // The lambda is instantiated once per alternative and keeps just the matching return, so a
        // new alternative needs its own branch here.
        if constexpr (std::is_same_v<KindBounds, window::windowed::Bounds>) return WindowBounds::windowed(plain);
        if constexpr (std::is_same_v<KindBounds, window::maximized::Bounds>) return WindowBounds::maximized(plain);
        if constexpr (std::is_same_v<KindBounds, window::fullscreen::Bounds>) return WindowBounds::fullscreen(plain);
      },
      static_cast<const window::form::WindowBounds::variant&>(form));
  return {};
}

void xstd::json::Codec<WindowBounds>::write(Writer& writer, const WindowBounds& bounds) {
  namespace window = zuda::window;
  const window::form::WindowBounds form = [&]() -> window::form::WindowBounds {
    switch (bounds.kind()) {
      case WindowBounds::Kind::Windowed: return window::windowed::Bounds{bounds.bounds()};
      case WindowBounds::Kind::Maximized: return window::maximized::Bounds{bounds.bounds()};
      case WindowBounds::Kind::Fullscreen: return window::fullscreen::Bounds{bounds.bounds()};
    }
    // Reached only when kind() matches none of the cases; such a value is written as windowed.
    return window::windowed::Bounds{bounds.bounds()};
  }();
  Codec<window::form::WindowBounds>::write(writer, form);
}
