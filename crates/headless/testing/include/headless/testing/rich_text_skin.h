#pragma once

// A skin for driving the rich text component headless: its component type
// is a plain box that remembers which markup made it, and it sets all
// twenty hooks with plain styles:
//
//   blocks       a SkinBox named for the markup ("paragraph", "heading 2",
//                "list start=3 level=0", "table_row 1 of 2 columns", …);
//                a code block's box holds the code as a span measured into
//                the tag's layout, as a real code block does
//   task box     a SkinBox "task [ ]" or "task [x]" in the list, just
//                before the item it marks
//   strong, emphasis, strikethrough   the typography module's styles
//   link         underlined
//   inline code  on a grey background
//
// outline() writes a built tree out as text, so a test can compare the
// shape of what the walk made:
//
//   root[paragraph[("!a "|"!*b"|"! c")]]
//
// a box as its name and its children in brackets, a span in parentheses
// with one quoted piece per run, each prefixed by its styles: "!" bold,
// "*" italic, "~" struck through, "_" underlined, "`" code.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "headless/rich_text/rich_text.h"
#include "headless/rich_text/rich_text_state.h"
#include "zuda/app/app.h"
#include "zuda/components/div.h"
#include "zuda/element/any_element.h"
#include "zuda/element/parental.h"
#include "zuda/element/state_component.h"
#include "zuda/entity/entity.h"
#include "zuda/style/style.h"
#include "zuda/util/shared_cell.h"

namespace headless::testing {

class SkinBox : public zuda::element::StateComponent<SkinBox>, public zuda::element::Parental<SkinBox> {
 public:
  static constexpr std::string_view type_name = "headless::testing::SkinBox";

  explicit SkinBox(std::string name) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  const zuda::element::ChildList& children() const { return children_; }
  const zuda::style::StyleRefinement& style() const { return style_; }

  // Runs the root style callback on the box's style.
  SkinBox on_style(const std::optional<zuda::style::StyleCallback>& callback) &&;

  template <typename Children>
  void extend(Children&& children) {
    zuda::element::append_children(children_, std::forward<Children>(children));
  }

  // A box of the style around the children (taken: once).
  zuda::components::Div render(zuda::window::Window& window, zuda::app::App& app);

 private:
  std::string name_;
  zuda::style::StyleRefinement style_;
  zuda::element::ChildList children_;
};

using SkinRichText = rich_text::RichText<SkinBox>;

// A rich text over `state` with the test skin's factory and hooks, built
// with the hook builders as a skin does.
SkinRichText skin_rich_text(zuda::util::SharedCell<rich_text::RichTextState> state);
zuda::entity::Entity<SkinRichText> skin_rich_text_entity(zuda::util::SharedCell<rich_text::RichTextState> state,
                                                         zuda::app::App& app);

// The text form of a built tree (see above); "?" for an element of another kind.
std::string outline(const zuda::element::AnyElement& element);

}  // namespace headless::testing
