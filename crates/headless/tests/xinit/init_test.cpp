/*
 * Checks what the start-up call leaves in an application, and what the keys then do. The first
 * test compares the keymap with the components' own bindings, joined in order, and asks for two
 * globals. The others send keys to a window of three focusable boxes, two of them in the key
 * contexts of the dialog and the drawer, and look at which action arrived or which box has the
 * focus.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "../popper/popper_test_support.h"
#include "headless/dialog/dialog_content.h"
#include "headless/drawer/drawer_content.h"
#include "headless/menu/menu_content.h"
#include "headless/popper/popper_backdrop.h"
#include "headless/rich_text/rich_text_actions.h"
#include "headless/select/select_content.h"
#include "headless/text_input/text_input_actions.h"
#include "headless/tooltip/tooltip.h"
#include "headless/xinit/init.h"
#include "zuda/app/app_manager.h"
#include "zuda/components/focus_tab.h"
#include "zuda/keymap/keymap.h"

namespace headless::tests {
namespace {

using zuda::app::App;
using zuda::testing::box_at;
using zuda::window::Window;

// Keeps the order of the bindings and reduces each to its action's name; keystrokes and contexts
// are not compared.
std::vector<std::string> action_names(std::span<const zuda::keymap::KeyBinding> bindings) {
  std::vector<std::string> names;
  for (const zuda::keymap::KeyBinding& binding : bindings) names.emplace_back(binding.action().name());
  return names;
}

TEST(KitInit, BindsEveryComponentsKeysInOrderAndInstallsBothGlobals) {
  zuda::app::AppManager manager;
  App& app = manager.app();
  xinit::init(app);

  // Built from the components' own lists, so a key added to one of them needs no change here,
  // while a new component or another order does.
  std::vector<std::string> expected;
  for (const std::vector<zuda::keymap::KeyBinding>& part :
       {zuda::components::focus_tab::key_bindings(), text_input::key_bindings(), rich_text::key_bindings(),
        dialog::key_bindings(), drawer::key_bindings(), select::key_bindings(), menu::key_bindings()}) {
    const std::vector<std::string> names = action_names(part);
    expected.insert(expected.end(), names.begin(), names.end());
  }
  EXPECT_EQ(action_names(app.keymap()->borrow()->bindings()), expected);
  // The comparison above would also pass if a component's list were empty on both sides; these
  // names must really be there.
  EXPECT_THAT(expected, ::testing::Contains("dialog_content::Cancel"));
  EXPECT_THAT(expected, ::testing::Contains("drawer_content::Cancel"));
  (void)app.global<tooltip::TooltipElements>();
  (void)app.global<popper::PopperElements>();
}

// Boxes in the key contexts of the modal panels, and two tab stops; the
// first box focused.
struct InitFixture : ::testing::Test {
  std::vector<std::string> dispatched;
  // Declared before the scenario, whose builder fills them.
  std::optional<zuda::focus::FocusHandle> dialog_box, drawer_box, second_stop;
  testing::PopperScenario scenario{[this](Window&, App& app) {
    // The builder runs for every frame, but the handles are made once: new ones would have new
    // focus ids, and the focus would be lost.
    if (!dialog_box) {
      dialog_box = app.new_focus_handle().tab_stop(true);
      drawer_box = app.new_focus_handle().tab_stop(true);
      second_stop = app.new_focus_handle().tab_stop(true);
    }
    zuda::components::Div dialog = box_at(0, 0, 50, 50).focusable(*dialog_box).key_context(dialog::kDialogContentKeyContext);
    dialog.interactivity().on_action<dialog::xaction::Cancel>(
        [this](const auto&, Window&, App&) { dispatched.emplace_back("dialog_content::Cancel"); });
    zuda::components::Div drawer = box_at(60, 0, 50, 50).focusable(*drawer_box).key_context(drawer::kDrawerContentKeyContext);
    drawer.interactivity().on_action<drawer::xaction::Cancel>(
        [this](const auto&, Window&, App&) { dispatched.emplace_back("drawer_content::Cancel"); });
    // The order of the children is the order of the tab stops: dialog, drawer, then the plain box.
    return box_at(0, 0, 800, 600)
        .child(std::move(dialog))
        .child(std::move(drawer))
        .child(box_at(120, 0, 50, 50).focusable(*second_stop));
  }};

  void focus(const zuda::focus::FocusHandle& handle) {
    scenario.update([&](Window& window, App&) { window.focus(handle); });
    scenario.settle();
  }
  bool focused(const zuda::focus::FocusHandle& handle) { return scenario.focused() == handle.focus_id(); }
};

TEST_F(InitFixture, EscapeCancelsTheFocusedDialogOrDrawer) {
  // The handles exist only once the builder has run, so a frame comes before the first focus().
  scenario.pointer().redraw();
  focus(*dialog_box);
  scenario.pointer().key_down("escape");
  focus(*drawer_box);
  scenario.pointer().key_down("escape");
  // Exactly two entries in this order: each press reached the focused box and not the other one.
  EXPECT_THAT(dispatched, ::testing::ElementsAre("dialog_content::Cancel", "drawer_content::Cancel"));
}

TEST_F(InitFixture, TabAndShiftTabMoveTheFocus) {
  scenario.pointer().redraw();
  focus(*drawer_box);
  scenario.pointer().key_down("tab");
  scenario.settle();
  EXPECT_TRUE(focused(*second_stop));
  scenario.pointer().key_down("shift-tab");
  scenario.settle();
  scenario.pointer().key_down("shift-tab");
  scenario.settle();
  // From the drawer, tab goes to the third box; the first shift-tab returns to the drawer and the
  // second reaches the dialog.
  EXPECT_TRUE(focused(*dialog_box));
}

}  // namespace
}  // namespace headless::tests
