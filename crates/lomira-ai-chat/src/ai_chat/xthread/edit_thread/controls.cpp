/*
 * Builds the controls of the drawer that edits a thread's settings: selects for the model,
 * reasoning effort and message context, inputs for the system prompt and output token limit, and
 * the sampling sliders. DrawerControls::new_ creates the inputs and sliders as entities from one
 * reading of the settings, and the row functions lay them out. The selects have no such entity and
 * are built from the current settings at each call. Changes go back through EditedThread: selects
 * and sliders choose a value, while typed text is set at each change and stored when its input
 * loses the focus.
 */
#include "ai_chat/xthread/edit_thread/controls.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "ai/api/reasoning_effort.h"
#include "ai_chat/input_model_select.h"
#include "ai_ui/provider_model_select/content.h"
#include "geometry/corner.h"
#include "headless/text_input/text_input_state.h"
#include "lomira_ai_chat/xai_chat/provider_model.h"
#include "lomira_ai_chat/xmodels/thread.h"
#include "lomira_ui/components/dialog_content.h"
#include "lomira_ui/components/link.h"
#include "lomira_ui/components/select.h"
#include "lomira_ui/xtheme/theme.h"
#include "xlog/xlog.h"
#include "zuda/app/app.h"
#include "zuda/element/any_element.h"
#include "zuda/element/element_id.h"
#include "xmodels/debug_form.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::ai_chat::xthread::edit_thread {

namespace {

using headless::text_input::TextInputEvent;
using lomira_ui::components::SelectContent;
using lomira_ui::components::SelectItem;
using zuda::App;
using zuda::components::Div;
using zuda::window::Window;
using OptionList = zuda::Entity<SelectContent<SelectItem>>;

constexpr std::string_view kModelTarget = "lomira_ai_chat::ai_chat::xthread::edit_thread::xprovider_model_select";
constexpr std::string_view kReasoningEffortTarget = "lomira_ai_chat::ai_chat::xthread::edit_thread::xreasoning_effort";
constexpr std::string_view kTextInputTarget = "lomira_ai_chat::ai_chat::xthread::edit_thread::xtext_settings";

// The select triggers' place in the tab order, after the model picker's.
constexpr std::ptrdiff_t kSelectTabIndex = 50;

// ---- Rows ------------------------------------------------------------------------

Div box_with(const zuda::style::StyleRefinement& style) {
  Div box = zuda::components::div();
  box.refine_style_(style);
  return box;
}

Div column() {
  Div box = zuda::components::div();
  box.style().display = xlayout::Display::Flex;
  box.style().flex_direction = xlayout::FlexDirection::Column;
  return box;
}

Div form_label(std::string_view text, const App& app) {
  return box_with(lomira_ui::components::form_label_style(app)).child(xstd::SharedString(text));
}

// The box of a control, exactly its size, under the control's id, where
// the pointer and the element locator find it; it shows the cursor the
// control shows.
template <typename Control>
Div control_box(std::string_view id, zuda::style::CursorStyle cursor, Control control) {
  Div box = zuda::components::div();
  box.interactivity().element_id = zuda::element::ElementId(xstd::SharedString(id));
  box.style().mouse_cursor = cursor;
  return std::move(box).child(std::move(control));
}

// A drawer paragraph around a column of the label and `control`.
template <typename Control>
Div labelled_row(std::string_view label, Control control, App& app) {
  return box_with(lomira_ui::components::drawer_p_style(app))
      .child(column().child(form_label(label, app)).child(std::move(control)));
}

// ---- Selects ---------------------------------------------------------------------

struct SelectOption {
  zuda::element::ElementId id;
  xstd::SharedString label;
  // Called with the app alone, so the closure has to capture the thread and the value it writes.
  std::function<void(App&)> choose;
};

// A new option list marking `selected_ix`, in the look of the application's
// other lists.
OptionList option_list(std::vector<SelectOption> options, std::optional<std::size_t> selected_ix, App& app) {
  OptionList list = lomira_ui::components::select_content_entity<SelectItem>(app);
  list.update(app, [&](SelectContent<SelectItem>& content, auto&) {
    {
      // The block ends this borrow before add_select_item_() works on the same content.
      auto state = content.state()->borrow_mut();
      state->size = headless::select::SelectSize{2};
      state->variant = headless::select::SelectVariant{0};
      // An index counted from 0 in the order of `options`, or nullopt to mark no row. Callers work
      // it out themselves, so their index and the order of their options must agree.
      state->selected_ix = selected_ix;
    }
    for (SelectOption& option : options) {
      content.add_select_item_(
          lomira_ui::components::select_item_stateful(std::move(option.id))
              .on_children([label = std::move(option.label)](Window&, App&) {
                // The callback can run repeatedly, so it copies its label and does not move it
                // out.
                std::vector<zuda::element::AnyElement> children;
                children.push_back(zuda::element::into_any_element(label));
                return children;
              })
              .on_perform([choose = std::move(option.choose)](Window&, App& app) { choose(app); }));
    }
  });
  return list;
}

// The parts in which one select differs from another. The string_view members own nothing, so they
// must point at literals or at text that outlives the select_block() call; the trigger's text is
// owned because it is computed from the settings.
struct SelectBlock {
  std::string_view label;
  std::string_view root_id;
  std::string_view trigger_id;
  xstd::SharedString trigger_text;
  bool disabled = false;
};

// The labelled select whose list `open_list` makes at each opening, below
// the trigger and aligned with its left edge.
Div select_block(SelectBlock block, std::function<OptionList(App&)> open_list, App& app) {
  lomira_ui::components::SelectTrigger trigger =
      lomira_ui::components::select_trigger_stateful(xstd::SharedString(block.trigger_id))
          .child(std::move(block.trigger_text))
          .set_button_variant(headless::button::ButtonVariant::Tinted)
          .set_color_variant(0);
  zuda::components::Interactivity& interactivity = trigger.interactivity();
  interactivity.focusable = true;
  interactivity.tab_stop = true;
  interactivity.tab_index = kSelectTabIndex;
  // The flag goes to the trigger here and to the root below, so that the button and the popper it
  // opens agree.
  trigger.state_mut().disabled = block.disabled;
  auto root = lomira_ui::components::select_root(block.root_id)
                  .set_disabled(block.disabled)
                  .set_popper_trigger(std::move(trigger))
                  .on_popper_content([open_list = std::move(open_list)](Window&, App& app) {
                    return std::optional<OptionList>(open_list(app));
                  })
                  .set_popper_anchor_corner(geometry::Corner::BottomLeft);
  return labelled_row(block.label, std::move(root), app);
}

// ---- Inputs ----------------------------------------------------------------------

// `on_change(text)` for every change of the text; a stored thread's row is
// written when the input loses the focus.
template <typename Input, typename OnChange>
void follow_text(const zuda::Entity<Input>& input, const EditedThread& edited, OnChange on_change, App& app) {
  // Events arrive after this call has returned, so the thread and `on_change` are captured by
  // value. The listener is not mutable, which means `on_change` must be callable as const. Five
  // Changed events followed by one Blurred give five calls of `on_change` and a single store().
  app.on_notify_entity_event<TextInputEvent>(
         input,
         [edited, on_change = std::move(on_change)](const TextInputEvent& event, App& app) {
           std::visit(
               [&](const auto& happened) {
                 using Happened = std::decay_t<decltype(happened)>;
                 // The branch is chosen at compile time from the type of the event; an alternative
                 // that is neither Changed nor Blurred matches none and is ignored.
                 if constexpr (std::is_same_v<Happened, TextInputEvent::Changed>) {
                   XLOG_DEBUG_T(kTextInputTarget, "text_input_event=Changed");
                   on_change(happened.text, app);
                 } else if constexpr (std::is_same_v<Happened, TextInputEvent::Blurred>) {
                   XLOG_DEBUG_T(kTextInputTarget, "text_input_event=Blurred");
                   edited.store(app);
                 }
               },
               event.value);
         })
      .detach();
}

zuda::Entity<lomira_ui::components::TextArea> system_prompt_text_area_entity(const EditedThread& edited,
                                                                           const xmodels::TransientThread& settings,
                                                                           Window& window, App& app) {
  auto area = lomira_ui::components::text_area_entity(window, app);
  area.update(app, [&](lomira_ui::components::TextArea& input, auto&) {
    // The borrow is a temporary that ends with this statement, so it is over before set_text_()
    // works on the same input.
    input.state_ref_mut()->rows = 5;
    if (settings.system_prompt) input.set_text_(*settings.system_prompt, app);
  });
  // Subscribed only after the start text is in place, so the listener does not exist yet while
  // that text is being set.
  follow_text(
      area, edited,
      [edited](const xstd::SharedString& text, App& app) {
        edited.set(app, [&](auto& record) { record.system_prompt = system_prompt_from_text(text); });
      },
      app);
  return area;
}

zuda::Entity<lomira_ui::components::TextField> output_token_limit_text_field_entity(
    const EditedThread& edited, const xmodels::TransientThread& settings, Window& window, App& app) {
  auto field = lomira_ui::components::text_field_entity(window, app);
  field.update(app, [&](lomira_ui::components::TextField& input, auto&) {
    // Keep this check in step with the two conversions below: it has to accept what
    // output_token_limit_text() produces and what output_token_limit_from_text() can read, or the
    // field would refuse its own start text or a limit that could be stored.
    input.on_validate_([](std::string_view candidate) { return is_output_token_limit_text(candidate); });
    const std::string shown = output_token_limit_text(settings.output_token_limit);
    // An empty text is skipped, which leaves the field as it was created.
    if (!shown.empty()) input.set_text_(xstd::SharedString(shown), app);
  });
  follow_text(
      field, edited,
      [edited](const xstd::SharedString& text, App& app) {
        // May be nullopt. For a stored thread it is passed on as it is, so
        // stored_output_token_limit() also decides what no typed limit means.
        const std::optional<std::int64_t> typed = output_token_limit_from_text(text.view());
        // A new conversation's thread keeps what was typed until its first send.
        const auto limit = edited.is_stored() ? stored_output_token_limit(typed) : typed;
        edited.set(app, [&](auto& record) { record.output_token_limit = limit; });
      },
      app);
  return field;
}

// ---- Sliders ---------------------------------------------------------------------

zuda::Entity<lomira_ui::components::Slider> sampling_slider_entity(SamplingSetting setting, const EditedThread& edited,
                                                                 const xmodels::TransientThread& settings, App& app) {
  auto slider = lomira_ui::components::slider_entity(app);
  const SamplingSlider& table = sampling_slider(setting);
  slider.update(app, [&](lomira_ui::components::Slider& kit, zuda::Context<lomira_ui::components::Slider>& cx) {
    {
      // The range and step are set before set_value_() below, so that the start value meets the
      // slider's final range; the block ends the borrow in between.
      auto state = kit.state_ref_mut();
      state->min = table.min;
      state->max = table.max;
      state->step = kSamplingStep;
    }
    kit.set_value_(sampling_slider_start(setting, sampling_field(settings, setting)), cx);
  });
  app.on_notify_entity_event<float>(slider,
                                    [edited, setting](const float& value, App& app) {
                                      // A slider uses choose(), as the selects do, and so does not
                                      // wait for a blur as typed text does. sampling_field() gives
                                      // access to the field that `setting` names, which lets this
                                      // one listener serve each of the sliders.
                                      edited.choose(app, [&](auto& record) {
                                        sampling_field(record, setting) = sampling_value_from_slider(setting, value);
                                      });
                                    })
      .detach();
  return slider;
}

}  // namespace

DrawerControls DrawerControls::new_(const EditedThread& edited, Window& window, App& app) {
  // Read once and copied, so that all the controls start from the same settings.
  const xmodels::TransientThread settings = edited.settings(app);
  auto system_prompt = system_prompt_text_area_entity(edited, settings, window, app);
  auto output_token_limit = output_token_limit_text_field_entity(edited, settings, window, app);
  auto slider = [&](SamplingSetting setting) { return sampling_slider_entity(setting, edited, settings, app); };
  // Written out entry by entry, so that sliders[i] belongs to kSamplingSettings[i]. The array's
  // size follows from the number of entries, and a further setting needs a further entry here.
  std::array sliders{slider(kSamplingSettings[0]), slider(kSamplingSettings[1]), slider(kSamplingSettings[2]),
                     slider(kSamplingSettings[3])};
  return DrawerControls{
      .system_prompt = std::move(system_prompt),
      .output_token_limit = std::move(output_token_limit),
      .sliders = std::move(sliders),
  };
}

Div model_select(const EditedThread& edited, const zuda::Entity<chat_app::AppState>& app_state, App& app) {
  const xmodels::TransientThread settings = edited.settings(app);
  XLOG_DEBUG_T(kModelTarget, "provider_id={}, model_id={}", xmodels::detail::shown(settings.provider_id),
               xmodels::detail::shown(settings.model_id));
  // Null when the ids are absent or match no known model, and passed to the trigger as it is. The
  // pointer is used only during this call: the popper callback captures the two ids, so it does
  // not rely on the model staying where it is.
  const ai::provider::ProviderModel* current =
      xai_chat::provider_model_from_app_state_entity(settings.provider_id, settings.model_id, app_state, app);
  auto root =
      lomira_ui::components::select_root("ProviderModelSelect")
          .set_popper_anchor_corner(geometry::Corner::BottomLeft)
          .set_popper_trigger(input_model_select_trigger(current, app))
          .on_popper_content([edited, app_state, provider_id = settings.provider_id, model_id = settings.model_id](
                                 Window& window, App& app) {
            // The provider models are taken from the app state at each opening, whereas the ids of
            // the current choice are those from when this row was built.
            return std::optional(ai_ui::provider_model_select::provider_model_select_content_entity(
                provider_id, model_id, app_state.read(app).provider_model_vec_entity, window, app,
                [edited](xstd::SharedString provider, xstd::SharedString model, Window&, App& app) {
                  // Provider and model go in with one call, so the pair changes together and no
                  // state has the new provider with the old model.
                  edited.choose_provider_model(std::move(provider), std::move(model), app);
                }));
          });
  return labelled_row("Model", std::move(root), app);
}

Div reasoning_effort_select(const EditedThread& edited, const zuda::Entity<chat_app::AppState>& app_state, App& app) {
  const xmodels::TransientThread settings = edited.settings(app);
  const ai::provider::ProviderModel* model =
      xai_chat::provider_model_from_app_state_entity(settings.provider_id, settings.model_id, app_state, app);
  // A model that is not found counts as not supporting reasoning. The select is then disabled,
  // though its trigger still shows the effort that is set.
  const bool is_reasoning_supported = model && model->model().is_reasoning_supported();
  const std::optional<ai::api::ReasoningEffort> current = settings.reasoning_effort;
  XLOG_DEBUG_T(kReasoningEffortTarget, "is_reasoning_supported={}, reasoning_effort={}", is_reasoning_supported,
               ai::api::reasoning_effort_text(current));
  // Row 0 is the option without reasoning, so an effort sits one row below its enum value: no
  // effort gives 0, and an effort with the value 1 gives 2. This holds only while
  // reasoning_efforts() lists the efforts in enum order starting from 0.
  const std::optional<std::size_t> selected_ix = current ? static_cast<std::size_t>(*current) + 1 : 0;
  return select_block(
      SelectBlock{.label = "Reasoning effort",
                  .root_id = "ReasoningEffortSelect",
                  .trigger_id = "ReasoningEffortSelectTrigger",
                  .trigger_text = ai::api::reasoning_effort_text(current),
                  .disabled = !is_reasoning_supported},
      [edited, selected_ix](App& app) {
        std::vector<SelectOption> options;
        // Clears the field instead of writing a value, so this row stands for the same state as a
        // thread that has no effort set. It must stay first to match the index above.
        options.push_back({zuda::element::ElementId("NoReasoning"), ai::api::reasoning_effort_text(std::nullopt),
                           [edited](App& app) { edited.choose(app, [](auto& record) { record.reasoning_effort.reset(); }); }});
        for (const ai::api::ReasoningEffort effort : ai::api::reasoning_efforts()) {
          // The id comes from the effort's stored form and the label from its display text, so
          // rewording a label leaves the id alone.
          options.push_back({zuda::element::ElementId(xstd::SharedString(ai::api::stored_form(effort))),
                             ai::api::reasoning_effort_text(effort), [edited, effort](App& app) {
                               edited.choose(app, [&](auto& record) { record.reasoning_effort = effort; });
                             }});
        }
        return option_list(std::move(options), selected_ix, app);
      },
      app);
}

Div message_context_select(const EditedThread& edited, App& app) {
  const std::optional<std::int64_t> current = edited.settings(app).message_context_limit;
  // The trigger's text is made from the value itself and not looked up among the rows, so a limit
  // above kMaxOfferedMessageContextLimit still reaches the trigger although no row offers it.
  return select_block(
      SelectBlock{.label = "Message context limit",
                  .root_id = "MessageContextSelect",
                  .trigger_id = "MessageContextSelectTrigger",
                  .trigger_text = message_context_content(current)},
      [edited, selected_ix = message_context_option_ix(current)](App& app) {
        auto choice = [edited](std::optional<std::int64_t> limit) {
          // The outer closure copies `limit`, since it runs when the option is picked. The inner
          // one only refers to it and relies on choose() calling it before returning.
          return [edited, limit](App& app) { edited.choose(app, [&](auto& record) { record.message_context_limit = limit; }); };
        };
        std::vector<SelectOption> options;
        options.push_back({zuda::element::ElementId("AllPreviousMessages"), message_context_content(std::nullopt),
                           choice(std::nullopt)});
        // The row for all previous messages comes first and the limits follow from 0, so limit 0
        // is row 1 and limit 3 is row 4, with kMaxOfferedMessageContextLimit + 2 rows in all.
        // message_context_option_ix() has to count in the same order. The ids here are numbers,
        // which keeps them distinct from the named id of the first row.
        for (std::int64_t limit = 0; limit <= kMaxOfferedMessageContextLimit; ++limit) {
          options.push_back({zuda::element::ElementId(static_cast<std::size_t>(limit)), message_context_content(limit),
                             choice(limit)});
        }
        return option_list(std::move(options), selected_ix, app);
      },
      app);
}

// Each call wraps the same field entity in new boxes, so the typed text survives when the drawer's
// content is built again.
Div output_token_limit_row(const zuda::Entity<lomira_ui::components::TextField>& field, App& app) {
  return labelled_row("Output token limit", control_box("OutputTokenLimit", zuda::style::CursorStyle::IBeam, field), app);
}

Div system_prompt_row(const zuda::Entity<lomira_ui::components::TextArea>& area, App& app) {
  return labelled_row("System prompt", control_box("SystemPrompt", zuda::style::CursorStyle::IBeam, area), app);
}

// `value` feeds only the label, while the position of the thumb lives in `slider`. The caller has
// to pass the value and the slider of the same setting for the two to agree.
Div sampling_row(SamplingSetting setting, std::optional<double> value,
                 const zuda::Entity<lomira_ui::components::Slider>& slider, App& app) {
  const SamplingSlider& table = sampling_slider(setting);
  Div end_labels = zuda::components::div();
  end_labels.style().display = xlayout::Display::Flex;
  end_labels.style().flex_direction = xlayout::FlexDirection::Row;
  end_labels.style().justify_content = xlayout::AlignContent::SpaceBetween;
  // The text refinement is optional and absent on a new box, so it is created here before its
  // colour can be set.
  end_labels.style().text.emplace().color =
      app.global<lomira_ui::xtheme::Theme>().muted_color_scale().scale.step(8);
  // Only the first end_label_count entries are read, so the rest of the table's array may stay
  // unfilled. SpaceBetween puts two labels at the two ends, and a third would sit between them.
  // from_static() needs text that lives as long as the program, which the table has to provide.
  for (std::size_t i = 0; i < table.end_label_count; ++i) {
    end_labels = std::move(end_labels).child(xstd::SharedString::from_static(table.end_labels[i]));
  }
  // The full width gives the row of end labels room to spread out beneath the slider.
  Div slider_box = column()
                       .w_full()
                       .child(control_box(table.id, zuda::style::CursorStyle::Arrow, slider))
                       .child(std::move(end_labels));
  return box_with(lomira_ui::components::drawer_p_style(app))
      .child(column().child(form_label(sampling_label(setting, value), app)).child(std::move(slider_box)));
}

}  // namespace lomira_ai_chat::ai_chat::xthread::edit_thread
