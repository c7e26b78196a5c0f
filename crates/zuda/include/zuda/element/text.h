#pragma once

// Text: the element a string becomes, a run of text in the current text
// style. Strings stand where elements may:
//   SharedString   kept as it is: a literal stays static, a shared one is shared
//   std::string    moved into a shared string
//   string_view    copied into a shared string
// A string literal passed where a child is expected goes through
// SharedString, so it stays static (Parental::child).

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "xstd/shared_string.h"
#include "zuda/element/element.h"
#include "zuda/element/into_element.h"
#include "zuda/element/span.h"

namespace zuda::element {

// A string child: laying it out builds a span over the text, and prepaint
// and paint go to that span.
class Text {
 public:
  using RequestLayoutState = Span;
  using PrepaintState = NoState;

  explicit Text(xstd::SharedString text) noexcept : text_(std::move(text)) {}

  const xstd::SharedString& text() const noexcept { return text_; }

  std::optional<ElementId> element_id() const { return std::nullopt; }
  LayoutRequest<Span> request_layout(const UniqueElementId* id, window::Window& window, app::App& app);
  NoState prepaint(const UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds, Span& span,
                   window::Window& window, app::App& app);
  void paint(const UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds, Span& span, NoState&,
             window::Window& window, app::App& app);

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
