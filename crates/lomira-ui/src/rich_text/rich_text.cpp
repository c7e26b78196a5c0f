/*
 * Shows Markdown text through the Radix rich text entity, with the kit's own drawing of images,
 * embedded files and task boxes. The text is parsed into a shared RichTextState that both this
 * class and the Radix entity hold, so set_text_ changes what is shown by editing that state. Text
 * that only grows is converted piece by piece; any other change is parsed afresh. Image and file
 * cards open their URL through open_card_url when clicked.
 */
#include "lomira_ui/rich_text/rich_text.h"

#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "headless/rich_text/markdown.h"
#include "headless/typography/typography.h"
#include "lomira_ui/components/kit_look.h"
#include "lomira_ui/rich_text/files_folder.h"
#include "lomira_ui/xtheme/theme.h"
#include "tabler_icons/icon_element.h"
#include "xfile/image_source.h"
#include "xlog/xlog.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/components/img.h"
#include "zuda/window/window.h"

namespace lomira_ui::rich_text {

namespace {

using radix_themes::xrich_text::RichTextComponent;
using Kind = RichTextComponent::Kind;
using zuda::app::App;
using zuda::components::Div;
using zuda::components::div;

constexpr std::string_view kRichTextLogTarget = "lomira_ui::components::rich_text::rich_text";

geometry::Length px_length(float pixels) { return geometry::Length(geometry::AbsoluteLength(geometry::px(pixels))); }

// What a "file://" image of the files folder loads from; every other
// address shows nothing and reaches nobody.
bool shows_picture(const xstd::SharedString& url) { return url.view().starts_with("file://"); }

zuda::components::Img image_of(const xstd::SharedString& url, App& app) {
  // An empty source stands in for other addresses, so the caller still gets an Img it can style.
  if (!shows_picture(url)) return zuda::components::img(xfile::empty_image_source());
  return zuda::components::img(zuda::image::ImageSource(zuda::image::UriResource{xstd::SharedUri(url)}))
      .image_cache(image_cache(app));
}

// The chip of attachments and embedded files, before the tag's class style.
Div chip(const xtheme::Theme& theme) {
  // The fixed 150 by 50 pixel box is only a starting point: both callers refine it with the tag's
  // own style afterwards, which can override these values.
  Div box = div().border_1().rounded_md().p_2();
  zuda::style::StyleRefinement& style = box.style();
  style.size.width = px_length(150);
  style.size.height = px_length(50);
  style.border_color = theme.muted_color_scale().scale.step(5);
  style.display = xlayout::Display::Flex;
  style.flex_direction = xlayout::FlexDirection::Row;
  style.align_items = xlayout::AlignItems::Center;
  style.gap.width = style.gap.height = geometry::DefiniteLength(geometry::rems(0.5f));
  return box;
}

Div caption(const std::optional<xstd::SharedString>& text) {
  // A missing text becomes an empty child, so the caption's box is there either way.
  return div().truncate().child(text.value_or(xstd::SharedString()));
}

// The element id and the click every card gets.
Div clickable(Div box, const xstd::SharedString& url) {
  // The URL serves as the element id and as the click's target. The handler keeps its own copy,
  // since the click comes after this call has returned.
  box.interactivity().element_id = zuda::element::ElementId(url);
  box.interactivity().on_click(
      [url](const zuda::mouse::ClickEvent&, zuda::window::Window&, App& app) { open_card_url(url.view(), app); });
  return box;
}

// Draws an image in one of three ways: as an attachment chip with a thumbnail and title, as a
// larger picture, or, for an address that is not loaded, as its alt text.
RichTextComponent render_image(const headless::rich_text::ImageTag& tag, App& app) {
  const xtheme::Theme& theme = app.global<xtheme::Theme>();
  zuda::components::Img picture = image_of(tag.url, app);
  XLOG_DEBUG_T(kRichTextLogTarget, "image_tag={:?}", tag);

  // The class attribute is searched as plain text, so "user-content" counts anywhere in it, even
  // inside a longer class name.
  const bool is_attachment =
      tag.class_attribute && tag.class_attribute->view().find("user-content") != std::string_view::npos;
  Div box;
  // An attachment with an address that is not loaded still becomes a chip, with an empty
  // thumbnail, so that its title and click remain. The alt text returned here has no click.
  if (!is_attachment && !shows_picture(tag.url)) {
    // A picture that is not fetched still says what it shows.
    box = div();
    box.style().text.emplace().color = theme.muted_color_scale().scale.step(11);
    return RichTextComponent::of<Kind::ImageBox>(std::move(box).child(tag.alt_text.value_or(xstd::SharedString())));
  }
  if (is_attachment) {
    box = chip(theme);
    // This follows chip so that the tag's style wins over the chip's defaults.
    box.refine_style_(*tag.style);
    picture = std::move(picture).object_fit(zuda::style::ObjectFit::Cover).rounded_sm();
    zuda::style::StyleRefinement& thumbnail = picture.style();
    thumbnail.overflow.x = thumbnail.overflow.y = xlayout::Overflow::Hidden;
    thumbnail.size.width = thumbnail.size.height = geometry::Length(geometry::rems(2.0f));
    box = std::move(box).child(std::move(picture)).child(caption(tag.title));
  } else {
    box = div();
    // The box takes 40% of its parent, kept between 200 and 400 pixels: a parent of 800 gives 320,
    // one of 300 gives 120 raised to 200, and one of 1200 gives 480 cut to 400.
    box.style().size.width = geometry::Length(geometry::relative(0.4f));
    box.style().min_size.width = px_length(200);
    box.style().max_size.width = px_length(400);
    picture = std::move(picture).object_fit(zuda::style::ObjectFit::Contain).rounded_md();
    picture.style().min_size.width = px_length(200);
    picture.style().max_size.width = px_length(400);
    box = std::move(box).child(std::move(picture));
  }
  return RichTextComponent::of<Kind::ImageBox>(clickable(std::move(box), tag.url));
}

RichTextComponent render_embed(const headless::rich_text::EmbedTag& tag, App& app) {
  Div box = chip(app.global<xtheme::Theme>());
  // As with attachments, the tag's style is laid over the chip's defaults before any child is
  // added.
  box.refine_style_(*tag.style);
  Div badge = div().rounded_sm();
  zuda::style::StyleRefinement& style = badge.style();
  style.background = zuda::style::Background(color::red());
  style.size.width = style.size.height = geometry::Length(geometry::rems(2.0f));
  style.text.emplace().color = color::white();
  style.display = xlayout::Display::Flex;
  style.flex_direction = xlayout::FlexDirection::Row;
  style.align_items = xlayout::AlignItems::Center;
  style.justify_content = xlayout::AlignContent::Center;
  box = std::move(box).child(std::move(badge).child(tabler_icons::Icon::FileTypePdf)).child(caption(tag.name));
  return RichTextComponent::of<Kind::EmbedBox>(clickable(std::move(box), tag.url));
}

// A task's box stands in the slot of the item `list` is building.
void render_task_list_marker(RichTextComponent& list, bool checked, App&) {
  // A component that holds something other than a list is left untouched.
  if (auto* part = std::get_if<headless::typography::List>(&list.value())) {
    part->mark_next_child_(
        zuda::element::into_any_element(checked ? tabler_icons::Icon::SquareCheck : tabler_icons::Icon::Square));
  }
}

zuda::util::SharedCell<headless::rich_text::RichTextState> parsed(xstd::SharedString text, App& app) {
  // The markups are made before text is moved into the state on the next statement, as the parser
  // reads through a view of it.
  auto markups = std::make_shared<const std::vector<headless::rich_text::RichTextMarkup>>(
      headless::rich_text::rich_text_markups_from_markdown(std::string_view(text)));
  auto state = headless::rich_text::RichTextState::new_(std::move(text), std::move(markups), app);
  // Everything the kit shows this way (messages, instructions) is text the
  // user may want to select and copy.
  state->borrow_mut()->is_selectable = true;
  return state;
}

zuda::entity::Entity<radix_themes::xrich_text::RichText> with_kit_renderers(
    zuda::entity::Entity<radix_themes::xrich_text::RichText> rich_text, App& app) {
  // Installing the renderers on the entity makes the Radix text call back into this file for
  // images, embeds and task markers.
  rich_text.update(app, [](radix_themes::xrich_text::RichText& radix, auto&) {
    radix.on_render_image_(render_image).on_render_embed_(render_embed).on_render_task_list_marker_(
        render_task_list_marker);
  });
  return rich_text;
}

}  // namespace

// rich_text_ is built from state_, so state_ has to be declared before it in the class: members
// are initialised in declaration order, whatever the order written here.
RichText::RichText(xstd::SharedString text, zuda::window::Window& window, App& app)
    : state_(parsed(std::move(text), app)),
      rich_text_(with_kit_renderers(radix_themes::xrich_text::rich_text_entity_from_state(state_, window, app), app)) {}

// Returns whether the text changed. It updates the shared state but notifies no one, so a caller
// that wants a redraw acts on a true result.
bool RichText::set_text_(xstd::SharedString text) {
  using headless::rich_text::RichTextMarkup;
  auto state = state_->borrow_mut();
  // This view points into state->text, which is why that field is replaced only at the very end.
  const std::string_view shown = state->text.view();
  const std::string_view next = text.view();
  // Comparing sizes first spares most changed texts a full comparison.
  if (next.size() == shown.size() && next == shown) return false;
  if (next.size() > shown.size() && next.starts_with(shown)) {
    // While the text grows the state shows the converter's own list; it
    // lets go of it first, so the converter writes the new end into that
    // list instead of into a copy of it.
    state->rich_text_markups = nullptr;
    // The first growth feeds the converter everything shown so far; later ones add just the tail.
    // Going from "Hel" to "Hello" on a fresh converter appends "Hel" and then "lo".
    if (!converter_) converter_.emplace().append(shown);
    converter_->append(next.substr(shown.size()));
    state->rich_text_markups = converter_->markups();
  } else {
    // The old converter describes text that is no longer a prefix, so it is dropped; the next
    // growth starts a new one from the text set here.
    converter_.reset();
    state->rich_text_markups =
        std::make_shared<const std::vector<RichTextMarkup>>(headless::rich_text::rich_text_markups_from_markdown(next));
  }
  state->text = std::move(text);
  return true;
}

zuda::element::AnyElement RichText::render(zuda::window::Window&, zuda::entity::Context<RichText>& cx) {
  if (components::draws_with_quillet(cx.app())) {
    return zuda::element::into_any_element(div().child("TODO: RichText"));
  }
  return zuda::element::into_any_element(rich_text_);
}

}  // namespace lomira_ui::rich_text
