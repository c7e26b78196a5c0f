/*
 * Draws a checkbox whose check lives in an entity tied to the element's id, not in the Checkbox,
 * whose state render takes away. Each render reads the entity, picks the styles for the current
 * check and adds the mark only when checked. A click on an enabled box reads the same entity, asks
 * on_check or the default rule for the next check, and writes it back for later renders to read.
 */
#include "headless/checkbox/checkbox.h"

#include <utility>

#include "xlog/xlog.h"
#include "zuda/animation/animable_element.h"
#include "zuda/animation/animation.h"
#include "zuda/app/app_templates.h"
#include "zuda/entity/context.h"
#include "zuda/window/window.h"

namespace headless::checkbox {

namespace {

constexpr std::string_view kCheckboxTarget = "headless::components::checkbox::checkbox";

// The check mark's fade: 150 ms, linear, once.
constexpr std::uint64_t kFadeInMillis = 150;

// What on_check returns is what gets stored, so returning the check it was given leaves the box as
// it is. It runs before the update, not inside it, so the entity isn't being updated during the
// call.
void on_checkbox_click(const zuda::entity::Entity<CheckboxValue>& entity, const OnCheck& on_check,
                       zuda::window::Window& window, zuda::app::App& app) {
  const CheckboxCheck check = entity.read(app).check;
  XLOG_DEBUG_T(kCheckboxTarget, "checkbox_check={:?}", check);
  const CheckboxCheck next = on_check ? (*on_check)(check, window, app) : next_checkbox_check(check);
  entity.update(app, [next](CheckboxValue& value, zuda::entity::Context<CheckboxValue>&) { value.check = next; });
}

}  // namespace

std::string_view checkbox_check_name(CheckboxCheck check) {
  switch (check) {
    case CheckboxCheck::Unchecked: return "Unchecked";
    case CheckboxCheck::Indeterminate: return "Indeterminate";
    case CheckboxCheck::Checked: return "Checked";
  }
  // Reached only by a value outside the enum.
  return "Unchecked";
}

// Call this before the interactivity is moved out of the state, as the element id is read from it.
zuda::entity::Entity<CheckboxValue> checkbox_check_entity(const CheckboxState& state, zuda::window::Window& window,
                                                          zuda::app::App& app) {
  return window.new_unique_element_state_entity<CheckboxValue>(state.interactivity.element_id_or_default(),
                                                               CheckboxValue{state.check}, app);
}

zuda::components::Div Checkbox::render(zuda::window::Window& window, zuda::app::App& app) {
  CheckboxState state = state_.take();
  zuda::entity::Entity<CheckboxValue> entity = checkbox_check_entity(state, window, app);
  const CheckboxCheck check = entity.read(app).check;
  const bool checked = check == CheckboxCheck::Checked;
  state.style.on_style_(state.on_style);

  zuda::components::Div box = zuda::components::div_from_interactivity(std::move(state.interactivity));
  zuda::style::StyleRefinement& style = box.style();
  style.refine_style_(state.style);
  // The check's own style is refined after the disabled one, so it wins where both set a field.
  if (state.disabled) style.refine_style_option_(state.disabled_style);
  if (checked) style.refine_style_option_(state.checked_style);
  if (check == CheckboxCheck::Indeterminate) style.refine_style_option_(state.indeterminate_style);
  if (check == CheckboxCheck::Unchecked) style.refine_style_option_(state.unchecked_style);

  // An indeterminate box shows no children; its style alone sets it apart.
  if (checked) {
    zuda::components::Div mark = zuda::components::div().children(std::move(state.children));
    box.child_(zuda::animation::AnimableElement<zuda::components::Div>(
                   std::move(mark), zuda::element::ElementId("Checkbox", std::size_t{1}),
                   zuda::animation::Animation().set_duration_millis(kFadeInMillis))
                   .on_animate([](zuda::components::Div mark, zuda::window::Window&, zuda::app::App&, float progress) {
                     // Linear progress is the opacity: 75 ms in, the mark is at 0.5.
                     mark.style().opacity = progress;
                     return mark;
                   }));
  }

  // A disabled box gets no handler here, so a click leaves its check alone. The handler owns its
  // entity handle and callback because it runs after `state` is gone.
  if (!state.disabled) {
    box.interactivity().on_click([entity = std::move(entity), on_check = std::move(state.on_check)](
                                     const zuda::mouse::ClickEvent&, zuda::window::Window& window,
                                     zuda::app::App& app) { on_checkbox_click(entity, on_check, window, app); });
  }
  return box;
}

}  // namespace headless::checkbox
