// The kit's popper roots: each opens its content with the anchor of its
// kind.

#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "headless/dialog/dialog_content.h"
#include "headless/drawer/drawer_content.h"
#include "headless/popper/popper_anchor.h"
#include "headless/testing/popper.h"
#include "lomira_ui/components/popper_root.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/window/window.h"

namespace lomira_ui::components::kit_popper_root_tests {
namespace {

using headless::popper::PopperAnchorType;
using zuda::app::App;
using zuda::entity::Entity;
using zuda::testing::box_at;
using zuda::window::Window;

// The roots are given headless contents in place of the kit's own, so the anchors can be checked
// with no theme set on the app.
TEST(KitPopperRoots, TheDialogRootOpensItsContentCentredAndTheDrawerRootAlongAnEdge) {
  // Filled by the opening callbacks below, which hold references to them; they are therefore
  // declared before the scenario.
  std::optional<Entity<headless::dialog::DialogContent>> dialog;
  std::optional<Entity<headless::drawer::DrawerContent>> drawer;
  headless::testing::PopperScenario scenario([&](Window&, App&) {
    return box_at(0, 0, 800, 600)
        .child(dialog_root<headless::dialog::DialogContent>("dialog")
                   .set_popper_trigger(box_at(100, 40, 80, 24))
                   .on_popper_content([&](Window&, App& app) {
                     // The variable is both the record for the checks below and the value
                     // returned, so the test inspects the very entity that was opened.
                     dialog = headless::dialog::dialog_content_entity(app);
                     return dialog;
                   }))
        .child(drawer_root<headless::drawer::DrawerContent>("drawer")
                   .set_popper_trigger(box_at(300, 40, 80, 24))
                   .on_popper_content([&](Window&, App& app) {
                     drawer = headless::drawer::drawer_content_entity(app);
                     return drawer;
                   }));
  });
  // Generic because the two contents are different types. It dereferences the optional unchecked,
  // which is why each use follows an assertion that the opening happened.
  auto anchor_type = [&](const auto& content) {
    return scenario.update([&](Window&, App& app) { return content->read(app).state()->borrow()->popper_anchor->borrow()->type(); });
  };

  // Inside the first trigger, x 100 to 180; the second trigger starts at 300, so this press cannot
  // reach it.
  scenario.open(110, 50);
  ASSERT_TRUE(dialog.has_value());
  EXPECT_EQ(scenario.popper_count(), 1u);
  EXPECT_EQ(anchor_type(dialog), PopperAnchorType::Center);
  // The dialog has to be gone before the next press, since an open dialog's backdrop covers the
  // window and would take it.
  scenario.close_with_escape();
  EXPECT_EQ(scenario.popper_count(), 0u);

  // Inside the drawer's trigger, x 300 to 380.
  scenario.open(310, 50);
  ASSERT_TRUE(drawer.has_value());
  EXPECT_EQ(scenario.popper_count(), 1u);
  EXPECT_EQ(anchor_type(drawer), PopperAnchorType::Drawer);
}

}  // namespace
}  // namespace lomira_ui::components::kit_popper_root_tests
