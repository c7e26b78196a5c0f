/*
 * Converts WindowBounds to and from JSON by way of a private variant, form::WindowBounds, in which
 * the kind of window is the alternative held. Reading decodes that variant by its "type" tag, then
 * calls the WindowBounds factory for the alternative found. Writing goes the other way: kind()
 * picks the alternative, and the variant's codec does the output.
 */
#include "zuda/windowing/window_bounds_json.h"

#include <variant>

#include "geometry/bounds_json.h"
#include "xstd/json/schema.h"

namespace zuda::windowing {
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
struct WindowBounds : std::variant<windowed::Bounds, maximized::Bounds, fullscreen::Bounds> {
  using variant::variant;
};
constexpr auto json_schema(std::type_identity<WindowBounds>) {
  using namespace xstd::json;
  // The three alternatives have the same members, so this tag alone tells them apart. Reading and
  // writing share these strings: changing one makes JSON written earlier under the old string
  // unreadable.
  return tagged("type", tag<windowed::Bounds>("windowed"), tag<maximized::Bounds>("maximized"),
                tag<fullscreen::Bounds>("fullscreen"));
}
}  // namespace form

}  // namespace
}  // namespace zuda::windowing

using zuda::windowing::WindowBounds;

xstd::json::Status xstd::json::Codec<WindowBounds>::read(Node node, WindowBounds& out) {
  namespace windowing = zuda::windowing;
  windowing::form::WindowBounds form;
  // Returns before the assignment below, so a failed read leaves `out` as it was.
  if (auto status = Codec<windowing::form::WindowBounds>::read(node, form); !status) return status;
  out = std::visit(
      [](const auto& bounds) {
        using KindBounds = std::remove_cvref_t<decltype(bounds)>;
        const geometry::Bounds<geometry::Pixels>& plain = bounds;
        // One branch survives in each instantiation. A new alternative needs its own branch, or
        // the visitor would return void for it and std::visit would not compile.
        if constexpr (std::is_same_v<KindBounds, windowing::windowed::Bounds>) return WindowBounds::windowed(plain);
        if constexpr (std::is_same_v<KindBounds, windowing::maximized::Bounds>) return WindowBounds::maximized(plain);
        if constexpr (std::is_same_v<KindBounds, windowing::fullscreen::Bounds>) return WindowBounds::fullscreen(plain);
      },
      static_cast<const windowing::form::WindowBounds::variant&>(form));
  return {};
}

void xstd::json::Codec<WindowBounds>::write(Writer& writer, const WindowBounds& bounds) {
  namespace windowing = zuda::windowing;
  const windowing::form::WindowBounds form = [&]() -> windowing::form::WindowBounds {
    switch (bounds.kind()) {
      case WindowBounds::Kind::Windowed: return windowing::windowed::Bounds{bounds.bounds()};
      case WindowBounds::Kind::Maximized: return windowing::maximized::Bounds{bounds.bounds()};
      case WindowBounds::Kind::Fullscreen: return windowing::fullscreen::Bounds{bounds.bounds()};
    }
    // Reached only for a kind that matches none of the cases, which is then written as "windowed".
    return windowing::windowed::Bounds{bounds.bounds()};
  }();
  Codec<windowing::form::WindowBounds>::write(writer, form);
}
