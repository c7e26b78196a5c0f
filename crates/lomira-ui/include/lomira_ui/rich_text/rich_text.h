#pragma once

// RichText: the kit's Markdown view, for messages, the welcome text and the
// providers' instructions. It parses its text once, when it is made, into a
// shared state, and draws it through the radix rich text (radix_themes
// xrich_text/rich_text.h), whose image renderer it replaces and to which it
// adds an embed renderer and the task boxes:
//
//   image   class containing "user-content" (the user's attachments): a
//           150 × 50 chip with a 2 rem cover thumbnail and the title cut
//           with "…", the tag's class style laid over it; any other image:
//           a box 40 % wide held between 200 and 400 px around the picture
//   embed   the same chip with a red file badge and the embed's name
//   task    a square in the item's marker slot, ticked when the task is
//           done, as large as the text and in its colour
//
// Only "file://" images inside the application's files folder are shown,
// loaded in the background through the kit's image cache
// (files_folder.h); any other address gets the empty image and is never
// handed to an image element. A chip or picture carries its URL as element
// id (two images of one URL share it) and opens it when clicked
// (open_card_url): a file of the folder with the system's handler, a link
// only when it passes App::open_url's check; nothing waits.
//
//   auto view = app.new_entity<RichText>([&](auto& cx) { return RichText(text, window, cx); });
//
// Under the quillet skin it shows "TODO: RichText". Main thread only.

#include <optional>
#include <string_view>

#include "headless/rich_text/markdown.h"
#include "headless/rich_text/rich_text_state.h"
#include "radix_themes/xrich_text/rich_text.h"
#include "xstd/shared_string.h"
#include "zuda/element/any_element.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/util/shared_cell.h"

namespace lomira_ui::rich_text {

class RichText : public headless::rich_text::RichTextLike<RichText> {
 public:
  static constexpr std::string_view type_name = "lomira_ui::components::rich_text::rich_text::RichText";

  // Needs the kit Theme, the radix Theme and the FilesFolder globals.
  RichText(xstd::SharedString text, zuda::window::Window& window, zuda::app::App& app);

  // The source text now shown.
  xstd::SharedString text() const { return state_->borrow()->text; }
  auto state_ref_mut() { return state_->borrow_mut(); }

  // Shows `text` from the next frame on; returns whether it differs from
  // the text shown (compared by length, then bytes). A text that extends
  // the one shown - a reply streaming in - costs what its new end costs:
  // only the extension goes through the incremental conversion. Any other
  // text is converted whole. Either way the markups are those of a whole
  // conversion of `text`.
  bool set_text_(xstd::SharedString text);

  zuda::element::AnyElement render(zuda::window::Window& window, zuda::entity::Context<RichText>& cx);

 private:
  zuda::util::SharedCell<headless::rich_text::RichTextState> state_;
  zuda::entity::Entity<radix_themes::xrich_text::RichText> rich_text_;
  // Holds exactly the text shown while that text has only grown, and then
  // the state's markups are its list; made when the text first grows, so a
  // text that never changes keeps no parse.
  std::optional<headless::rich_text::IncrementalConverter> converter_;
};

}  // namespace lomira_ui::rich_text
