/*
 * Lays out the frame around the message input: a top row with the temporary toggle and
 * attachments, the text area, and a bottom row with the actions and Send. Everything is read from
 * an InputSource at build time, and the buttons call back into a copy of it when clicked. Whether
 * the source has a thread decides if the model selection, thread editing and reasoning buttons
 * appear. The text area is set up separately by configure_input_text_area, and its height is
 * derived from its row count.
 */
#include "lomira_ai_chat/ai_chat/xconversation_input/input_frame.h"

#include <utility>

#include "headless/text_input/text_input_viewport.h"
#include "lomira_ai_chat/ai_chat/xconversation_input/attachment_section.h"
#include "lomira_ai_chat/ai_chat/xconversation_input/quick_prompt_button.h"
#include "lomira_ai_chat/ai_chat/xconversation_input/xbutton.h"
#include "lomira_ai_chat/xai_chat/conversation_input_animator.h"
#include "lomira_ui/components/send_button.h"
#include "lomira_ui/xtheme/theme.h"
#include "tabler_icons/icon_element.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/element/any_element.h"
#include "zuda/element/any_view_element.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::ai_chat::xconversation_input {

namespace {
using lomira_ui::components::Button;
using tabler_icons::Icon;
using TextArea = headless::text_area::TextArea;
using zuda::components::Div;
constexpr std::size_t kMaxRows = 5;

geometry::DefiniteLength rems(float count) { return geometry::DefiniteLength(geometry::rems(count)); }

// Each click keeps a copy of the source as read for this render.
auto click_calls(InputSource source, void (InputSource::*act)(zuda::App&) const) {
  return [source = std::move(source), act](const zuda::mouse::ClickEvent&, zuda::window::Window&, zuda::App& app) {
    (source.*act)(app);
  };
}

Button temporary_conversation_button(const InputSource& source) {
  // Read once, so icon and tooltip agree: a filled ghost goes with the offer to disable, an
  // outlined one with the offer to enable.
  const bool is_temporary = source.is_temporary();
  Button button = xbutton("TemporaryConversationButton")
                      .child(is_temporary ? Icon::GhostFilled : Icon::Ghost)
                      .on_click(click_calls(source, &InputSource::toggle_temporary));
  as_tab_stop(button.interactivity());
  return with_text_tooltip(std::move(button),
                           xstd::SharedString::from_static(is_temporary ? "Disable temporary conversation"
                                                                        : "Enable temporary conversation"));
}

Button web_search_button(const InputSource& source) {
  Button button =
      xbutton("WebSearch").child(Icon::WorldSearch).on_click(click_calls(source, &InputSource::toggle_web_search));
  // The toggle's state is only shown here; the click changes it in the source, and the button
  // reflects that when it is next built.
  button.state_mut().selected = source.is_web_search_enabled();
  as_tab_stop(button.interactivity());
  return with_text_tooltip(std::move(button), xstd::SharedString::from_static("Web search"));
}

// For the thread's settings as they are now; disabled for a model that does
// not reason.
Button reasoning_button(const InputSource& source, const zuda::App& app) {
  // The settings are dereferenced without a check, so this may be called only when the source has
  // a thread. The actions row tests has_thread first.
  const xmodels::TransientThread& settings = *source.thread_settings(app);
  Button button = xreasoning_button(settings.provider_id, settings.model_id, settings.reasoning_effort,
                                    source.app_state(), app)
                      .on_click(click_calls(source, &InputSource::cycle_reasoning_effort));
  as_tab_stop(button.interactivity());
  return button;
}

Button send_button(const InputSource& source) {
  Button button = lomira_ui::components::xsend_button().on_click(click_calls(source, &InputSource::send));
  as_tab_stop(button.interactivity());
  return with_text_tooltip(std::move(button), xstd::SharedString::from_static("Send"));
}

Div top_row(const InputSource& source, zuda::App& app) {
  Div row = zuda::components::div().w_full();
  zuda::style::StyleRefinement& style = row.style();
  style.display = xlayout::Display::Flex;
  style.flex_direction = xlayout::FlexDirection::Row;
  style.gap.width = style.gap.height = rems(0.5f);
  // The attachment strip gets the same tab index as the text area, which keeps both at one level
  // of the tab order.
  return std::move(row)
      .child(temporary_conversation_button(source))
      .child(attachment_section(kInputTabIndex, source.window_state(), app));
}

// Children are added in the order they appear. Without a thread, the row holds just the quick
// prompt and web search buttons.
Div actions(const InputSource& source, AddModelSelect add_model_select, geometry::DefiniteLength gap,
            zuda::App& app) {
  Div row = zuda::components::div().stack_h();
  row.style().gap.width = row.style().gap.height = gap;
  if (source.has_thread()) {
    // The caller's callback puts its model selection straight into the row, so it comes before the
    // edit button.
    add_model_select(row, app);
    row.child_(source.edit_thread_button());
    row.child_(reasoning_button(source, app));
  }
  return std::move(row)
      .child(quick_prompt_button(source.app_state().read(app).prompt_vec_entity, source.text_area()))
      .child(web_search_button(source));
}

// The actions at the start, Send at the end.
Div bottom_row(zuda::element::AnyElement actions, zuda::element::AnyElement send) {
  // Takes finished elements, so the row needs to know nothing of the source. With two children,
  // SpaceBetween pushes them to opposite ends.
  Div row = zuda::components::div().w_full().stack_h();
  zuda::style::StyleRefinement& style = row.style();
  style.gap.width = style.gap.height = rems(1.0f);
  style.justify_content = xlayout::AlignContent::SpaceBetween;
  return std::move(row).child(std::move(actions)).child(std::move(send));
}
}  // namespace

std::size_t input_row_count(const zuda::Entity<TextArea>& text_area, const zuda::App& app) {
  return headless::text_input::compute_row_count(*text_area.read(app).state_ref());
}

// Goes by the computed row count, so the height follows the text. Any limit on it comes from
// conversation_input_height, not from here.
geometry::Pixels input_height(const zuda::Entity<TextArea>& text_area, const zuda::App& app) {
  return xai_chat::conversation_input_height(input_row_count(text_area, app));
}

// Sets up the text area's behaviour and look, apart from the frame, which only places it. It
// changes the entity itself, so the settings outlast a single render.
void configure_input_text_area(const zuda::Entity<TextArea>& text_area, zuda::App& app) {
  text_area.update(app, [](TextArea& area, zuda::Context<TextArea>&) {
    {
      // Each of the two states is borrowed in a block of its own, so the borrow is released before
      // the area is used again.
      auto state = area.state_ref_mut();
      state->placeholder = xstd::SharedString::from_static("Your message");
      state->max_rows = kMaxRows;
    }
    {
      auto keys = area.area_state_ref_mut();
      keys->enter = false;
      keys->secondary_enter = false;
    }
    area.on_style_([](zuda::style::StyleRefinement& style) {
      // The full width is needed because the frame aligns its children to the start and doesn't
      // stretch them.
      style.size.width = geometry::Length(geometry::DefiniteLength::fraction(1.0f));
      style.padding.left = style.padding.right = rems(0.5f);
    });
    zuda::focus::FocusHandle handle = area.focus_handle();
    handle.tab_index_(kInputTabIndex).tab_stop_(true);
  });
}

// Builds the whole frame from the current state. The caller supplies the model selection and the
// gap between actions, so different places can share the frame and vary those two.
Div input_frame(const InputSource& source, AddModelSelect add_model_select, geometry::DefiniteLength actions_gap,
                const zuda::window::Window& window, zuda::App& app) {
  const auto& theme = app.global<lomira_ui::xtheme::Theme>();
  Div frame = zuda::components::div().w_full().shadow_md().border_1().stack_v();
  zuda::style::StyleRefinement& style = frame.style();
  style.corner_radii = geometry::CornersRefinement<geometry::AbsoluteLength>::all(geometry::rems(1.0f));
  style.border_color = theme.border_color();
  style.background = zuda::style::Background(theme.content_bg());
  // Children keep their own width under this alignment, which is why the rows and the text area
  // each ask for full width.
  style.align_items = xlayout::AlignItems::FlexStart;
  style.gap.width = style.gap.height = rems(0.75f);
  style.padding = geometry::EdgesRefinement<geometry::DefiniteLength>::all(rems(0.75f));
  return std::move(frame)
      .child(top_row(source, app))
      .child(headless::text_area::cached_text_area(source.text_area(), window, app))
      .child(bottom_row(zuda::element::into_any_element(actions(source, add_model_select, actions_gap, app)),
                        zuda::element::into_any_element(send_button(source))));
}

// Padding for an input placed on a page, wider at the sides than above and below: 1.25 against
// 0.75 rem, or 20 and 12 px at a root size of 16 px.
zuda::style::StyleRefinement page_input_style() {
  zuda::style::StyleRefinement style;
  style.padding.top = style.padding.bottom = rems(0.75f);
  style.padding.left = style.padding.right = rems(1.25f);
  style.size.width = geometry::Length(geometry::DefiniteLength::fraction(1.0f));
  return style;
}

}  // namespace lomira_ai_chat::ai_chat::xconversation_input
