/*
 * Lets a style callback adjust some of the rich text parts, and turns whichever part is held into
 * an element. Both methods use up the component and move the part out.
 */
#include "radix_themes/xrich_text/rich_text_component.h"

#include <concepts>
#include <type_traits>

#include "zuda/app/app.h"
#include "zuda/element/component.h"
#include "zuda/window/window.h"

namespace radix_themes::xrich_text {

RichTextComponent RichTextComponent::on_style(const std::optional<zuda::style::StyleCallback>& callback) && {
  if (!callback) return std::move(*this);
  switch (kind()) {
    case Kind::RootBox:
    case Kind::ImageBox:
    case Kind::EmbedBox:
      std::visit(
          [&](auto& part) {
            // Kinds that are not restylable may hold a Div too, so the switch on kind makes the
            // choice. This test only keeps the style call from being compiled for the other types
            // in the variant.
            if constexpr (std::same_as<std::decay_t<decltype(part)>, zuda::components::Div>) {
              part.style().on_style_(*callback);
            }
          },
          value_);
      break;
    default: break;
  }
  return std::move(*this);
}

zuda::element::AnyElement RichTextComponent::render(zuda::window::Window&, zuda::app::App&) && {
  return std::visit([](auto&& part) { return zuda::element::into_any_element(std::move(part)); }, std::move(value_));
}

}  // namespace radix_themes::xrich_text
