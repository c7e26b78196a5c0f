#pragma once

// RichTextComponent: everything the radix renderers make of a rich text's
// tags (headless rich_text_state.h), one value per tag, in fifteen kinds.
// What each kind holds and what becomes of the children the walk adds:
//
//   kind          holds                              children
//   Blockquote    typography::Blockquote             its own
//   CodeBlock     xcode_block::CodeBlock             kept, not shown
//   RootBox       a Div: the whole text              appended
//   Heading       typography::Heading                its own
//   ParagraphBox  a Div                              appended
//   Text          typography::Text                   dropped
//   DivBox        a Div styled by its classes        appended
//   ImageBox      a Div holding the image            dropped
//   EmbedBox      a Div with an element id           dropped
//   List          headless List                      one item each
//   ListItemBox   a Div                              appended
//   Table, TableRow, TableCell, TableHead
//                 the headless table parts           their own
//
// on_style runs a style callback on the box of RootBox, ImageBox and
// EmbedBox only. A component renders into what it holds.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "headless/table/table.h"
#include "headless/typography/typography.h"
#include "radix_themes/typography/typography.h"
#include "radix_themes/xcode_block/code_block.h"
#include "zuda/components/div.h"
#include "zuda/element/any_element.h"
#include "zuda/element/parental.h"
#include "zuda/style/style.h"

namespace radix_themes::xrich_text {

class RichTextComponent : public zuda::element::Parental<RichTextComponent> {
 public:
  static constexpr std::string_view type_name =
      "radix_themes::components::xrich_text::rich_text_component::RichTextComponent";

  enum class Kind : std::uint8_t {
    Blockquote, CodeBlock, RootBox, Heading, ParagraphBox, Text, DivBox, ImageBox, EmbedBox,
    List, ListItemBox, Table, TableRow, TableCell, TableHead,
  };

  // One alternative per kind, in Kind's order; the box kinds share Div.
  using Value = std::variant<typography::Blockquote, xcode_block::CodeBlock, zuda::components::Div,
                             typography::Heading, zuda::components::Div, typography::Text, zuda::components::Div,
                             zuda::components::Div, zuda::components::Div, headless::typography::List,
                             zuda::components::Div, headless::table::Table, headless::table::TableRow,
                             headless::table::TableCell, headless::table::TableHead>;

  // A component of `kind` holding `part`, which must be that kind's type.
  template <Kind K, typename Part>
  static RichTextComponent of(Part part) {
    return RichTextComponent(Value(std::in_place_index<static_cast<std::size_t>(K)>, std::move(part)));
  }

  Kind kind() const { return static_cast<Kind>(value_.index()); }
  // What it holds, at the index of its kind.
  Value& value() { return value_; }
  const Value& value() const { return value_; }

  RichTextComponent on_style(const std::optional<zuda::style::StyleCallback>& callback) &&;
  template <typename Children>
  void extend(Children&& children) {
    if (kind() == Kind::Text || kind() == Kind::ImageBox || kind() == Kind::EmbedBox) return;
    std::visit([&](auto& part) { part.extend(std::forward<Children>(children)); }, value_);
  }

  zuda::element::AnyElement render(zuda::window::Window& window, zuda::app::App& app) &&;

 private:
  explicit RichTextComponent(Value value) : value_(std::move(value)) {}

  Value value_;
};

}  // namespace radix_themes::xrich_text
