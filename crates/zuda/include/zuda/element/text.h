#pragma once

// Text: the element a string becomes, a run of text in the current text
// style. Strings stand where elements may:
//   SharedString   kept as it is: a literal stays static, a shared one is shared
//   std::string    moved into a shared string
//   string_view    copied into a shared string
// A string literal passed where a child is expected goes through
// SharedString, so it stays static (Parental::child).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "xstd/shared_string.h"
#include "zuda/element/element.h"
#include "zuda/element/into_element.h"

namespace zuda::window {
struct TextLayout;  // the lines of a text element (element/window_seam.h)
}

namespace zuda::element {

class Text {
 public:
  // The lines the layout measured.
  using RequestLayoutState = std::shared_ptr<window::TextLayout>;
  using PrepaintState = NoState;

  explicit Text(xstd::SharedString text) noexcept : text_(std::move(text)) {}

  const xstd::SharedString& text() const noexcept { return text_; }

  std::optional<ElementId> element_id() const { return std::nullopt; }
  LayoutRequest<RequestLayoutState> request_layout(const UniqueElementId* id, window::Window& window, app::App& app);
  NoState prepaint(const UniqueElementId*, const geometry::Bounds<geometry::Pixels>&, RequestLayoutState&,
                   window::Window&, app::App&) {
    return {};
  }
  void paint(const UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds, RequestLayoutState& lines,
             NoState&, window::Window& window, app::App& app);

 private:
  xstd::SharedString text_;
};

template <>
struct IntoElementFor<xstd::SharedString> {
  static Text into_element(xstd::SharedString&& text) noexcept { return Text(std::move(text)); }
};

template <>
struct IntoElementFor<std::string> {
  static Text into_element(std::string&& text) { return Text(xstd::SharedString(std::move(text))); }
};

template <>
struct IntoElementFor<std::string_view> {
  static Text into_element(std::string_view&& text) { return Text(xstd::SharedString(text)); }
};

}  // namespace zuda::element
