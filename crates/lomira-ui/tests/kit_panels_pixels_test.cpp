// A dialog, a drawer and two toasts over a window's content, drawn by the
// offscreen renderer with the real fonts, in light and in dark.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "headless/popper/popper_root.h"
#include "headless/xinit/init.h"
#include "lomira_ui/components/close_buttons.h"
#include "lomira_ui/components/dialog_content.h"
#include "lomira_ui/components/popper_root.h"
#include "lomira_ui/components/toast.h"
#include "lomira_ui/xtheme/theme.h"
#include "quillet_ui/xtheme/theme.h"
#include "radix_themes/xtheme/theme.h"
#include "tabler_assets.h"
#include "tabler_icons/icon_element.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/components/window_root.h"
#include "zuda/element/any_view.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/test_platform.h"
#include "zuda/window/window.h"
#include "zuda_gl/testing/gl_windows.h"
#include "zuda_gl/testing/golden.h"
#include "zuda_text/testing/test_fonts.h"

namespace lomira_ui::components::kit_panels_pixels_test {
namespace {

using xsystem::xtheme::ThemeMode;
using zuda::app::App;
using zuda::entity::Context;
using zuda::entity::Entity;
using zuda::window::Window;

// The directory comes from a macro that the build has to define as a string.
const std::filesystem::path kGoldens = LOMIRA_UI_GOLDENS_DIR;

// Gives the headless platform real text shaping and GL drawing, because the result is compared as
// an image. Both are installed before the platform is handed to a scenario, and each call makes a
// new one, so the light and dark windows share no platform.
std::shared_ptr<zuda::testing::TestPlatform> gl_platform() {
  auto platform = std::make_shared<zuda::testing::TestPlatform>();
  zuda_text::testing::use_linux_text_system(*platform);
  zuda_gl::testing::use_gl_renderers(*platform);
  return platform;
}

// A paragraph of a panel's body in `style`.
zuda::components::Div text(zuda::style::StyleRefinement style, std::string words) {
  zuda::components::Div line = zuda::components::div();
  line.refine_style_(style);
  // Returns the div by value so that a caller can go on adding children, as the drawer's title
  // does with its close button.
  return std::move(line).child(xstd::SharedString(std::move(words)));
}

// A row that puts its children at its end.
zuda::components::Div end_row() {
  zuda::components::Div row = zuda::components::div();
  row.style().display = zuda::style::Display::Flex;
  row.style().justify_content = zuda::style::AlignContent::End;
  return row;
}

// Builds one window in one mode. The view reads `toaster` through `this` whenever it is built, so
// toasts made after construction turn up in a later frame; the dialog and the drawer exist only
// once their triggers have been pressed.
struct PanelsWindow {
  // Declared before `scenario`, whose view reads it: it must already be an empty optional if the
  // view is built during construction, and it must outlive the scenario's closures.
  std::optional<Entity<Toaster>> toaster;
  zuda::testing::PointerScenario scenario;

  explicit PanelsWindow(ThemeMode mode)
      : scenario(
            gl_platform(),
            [this](Window&, App& app) {
              // The view needs the kit theme as a global, which the setup callback at the end of
              // this constructor provides.
              const xtheme::Theme& theme = app.global<xtheme::Theme>();
              zuda::components::Div root = zuda::components::div().size_full().p_4().bg(theme.content_bg());
              // Text style is optional on a div, so it is created before the colour is set. This
              // colour serves the view's own text; the panels get theirs from `style_window_root`.
              root.style().text.emplace().color = theme.muted_color_scale().scale.step(12);
              root.child_(xstd::SharedString("Conversations"));
              // Both triggers lie under one press; the later one in the tree
              // takes it first, so the drawer opens below the dialog.
              root.child_(dialog_root("dialog")
                              .set_popper_trigger(zuda::testing::box_at(16, 40, 80, 24))
                              .on_popper_content([](Window&, App& app) { return std::optional(dialog(app)); }));
              root.child_(drawer_root("drawer")
                              .set_popper_trigger(zuda::testing::box_at(16, 40, 80, 24))
                              .on_popper_content([](Window&, App& app) { return std::optional(drawer(app)); }));
              // Empty until `show_toasts` has run, so frames before that carry no toast stack.
              if (toaster) root.child_(zuda::element::AnyView(*toaster));
              return root;
            },
            zuda::testing::ScenarioRoot::WindowRoot, [mode](App& app) {
              headless::xinit::init(app);
              app.set_asset_manager(std::make_shared<tests::TablerAssets>());
              radix_themes::xtheme::Theme radix;
              // The mode is set before the theme is copied into the two globals below. Set
              // afterwards, it would leave both copies in the default mode.
              radix.set_theme_mode_(mode);
              app.set_global(radix);
              app.set_global(xtheme::Theme(xtheme::ThemeVariant::Radix, radix, quillet_ui::xtheme::Theme()));
            }) {}

  static Entity<DrawerContent> drawer(App& app) {
    Entity<DrawerContent> drawer = drawer_content_entity(app);
    drawer.update(app, [&](DrawerContent& content, Context<DrawerContent>&) {
      // Placement and body are set while the content is being made, before the root receives it,
      // so its first frame already has them.
      content.state_ref_mut()->placement = headless::drawer::DrawerPlacement::Left;
      // A weak handle, since the entity owns this closure and a strong one would keep the entity
      // alive through itself. The styles are read from the app at the time of the build, so they
      // follow the current theme.
      content.on_child_([weak = drawer.downgrade()](Window&, App& app) {
        // The close button is a child of the title, not its sibling: the title style is a row with
        // its space between, which sends the button to the far end.
        return zuda::components::div()
            .child(text(drawer_title_style(app), "Rename conversation").child(x_button(weak)))
            .child(text(drawer_p_style(app), "The title shows in the sidebar."));
      });
    });
    return drawer;
  }

  static Entity<DialogContent> dialog(App& app) {
    Entity<DialogContent> dialog = dialog_content_entity(app);
    dialog.update(app, [&](DialogContent& content, Context<DialogContent>&) {
      // Well below the 1100 px that the test gives the window, so the dialog is drawn at this
      // width and not narrowed by its margins.
      content.state_ref_mut()->center_width = geometry::px(320);
      // The dialog's title style is no row, so the button stands in a row of its own that pushes
      // it to the end.
      content.on_child_([weak = dialog.downgrade()](Window&, App& app) {
        return zuda::components::div()
            .child(text(dialog_title_style(app), "Delete thread"))
            .child(text(dialog_p_style(app), "The thread and its messages are deleted."))
            .child(end_row().child(cancel_button(weak)));
      });
    });
    return dialog;
  }

  // The application's window root draws every layer's text in gray 12, the
  // floating panels' too.
  void style_window_root() {
    scenario.update([](Window& window, App& app) {
      zuda::components::window_root_of(window).update(
          app, [](zuda::components::WindowRoot& root, Context<zuda::components::WindowRoot>&) {
            // The hook runs at each render of the window root and reads the theme there, so no
            // colour is fixed at the time of the call. It changes the box it is given and returns
            // it, which keeps whatever the root had already put inside.
            root.on_render([](zuda::components::Div box, Window&, Context<zuda::components::WindowRoot>& cx) {
              box.style().text.emplace().color =
                  cx.app().global<xtheme::Theme>().muted_color_scale().scale.step(12);
              return box;
            });
          });
    });
  }

  void show_toasts() {
    // The stack is made inside an update because its entities need the App, and stored when the
    // update returns. No frame is drawn here; the ones that follow pick it up.
    toaster = scenario.update([&](Window&, App& app) {
      Entity<Toaster> made = toaster_entity(app);
      // Toasts are added from within the stack's own update, since adding one takes the stack's
      // context.
      made.update(app, [&](Toaster& stack, Context<Toaster>& cx) {
        Entity<Toast> saved = toast_entity(app);
        saved.update(app, [](Toast& toast, Context<Toast>&) { toast.set_message_("Prompt saved"); });
        stack.add_toast_entity(saved, cx);
        Entity<Toast> failed = toast_entity(app);
        failed.update(app, [](Toast& toast, Context<Toast>&) {
          toast.set_message_("The reply could not be read")
              .set_close_icon_(zuda::element::IntoElementFor<tabler_icons::Icon>::into_element(tabler_icons::Icon::X));
          // Emptying the timeout leaves this toast with none, unlike the first one, which keeps
          // what it was made with.
          toast.state_ref_mut()->timeout.reset();
        });
        stack.add_toast_entity(failed, cx);
      });
      return made;
    });
  }

  // Frames until every opening animation has played.
  void settle() {
    // 16 steps of 16 ms, 256 ms in all. Each step moves the clock, runs the work that has become
    // due and draws a frame, so what one frame schedules can run in the next step; a single long
    // jump would give the animations no frames in between.
    for (int i = 0; i < 16; ++i) {
      scenario.platform().dispatcher().advance_clock(std::chrono::milliseconds(16));
      scenario.platform().dispatcher().run_until_parked();
      scenario.frame();
    }
  }
};

TEST(KitPanelsPixels, ADialogADrawerAndTwoToastsInLightAndDark) {
  for (const ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
    const bool dark = mode == ThemeMode::Dark;
    PanelsWindow w(mode);
    // The resize comes before anything opens, so the panels and toasts are placed for 1100 × 520
    // from their first frame.
    w.scenario.native().simulate_resize({geometry::px(1100), geometry::px(520)}, 1.0f);
    // The hook has to be in place before the panels are drawn, or their text would miss the gray
    // 12.
    w.style_window_root();
    w.show_toasts();
    // A single press has to open both panels, and the toasts already exist by now, so the frames
    // drawn in `settle` carry all four.
    w.scenario.click(40, 90);
    w.settle();
    // Asserted before the image is taken, so a panel that failed to open is reported as such and
    // not as a puzzling pixel difference.
    ASSERT_EQ(w.scenario.update([](Window& window, App& app) {
      return zuda::components::window_root_of(window).read(app).popper_contents().size();
    }), 2u) << "the drawer and the dialog are open";
    // Draws the settled state once more, so the image read back shows the panels at rest.
    w.scenario.redraw();
    const auto image = zuda_gl::testing::shown_image(w.scenario.native());
    ASSERT_TRUE(image) << image.error().report();
    // An expectation and not an assertion, so a mismatch in light still lets the dark image be
    // drawn and compared. The limits allow small differences from the stored image.
    EXPECT_TRUE(zuda_gl::testing::matches_golden(*image, kGoldens / (dark ? "panels_dark.png" : "panels_light.png"),
                                                 {.channel = 8, .pixels = 200}));
  }
}

}  // namespace
}  // namespace lomira_ui::components::kit_panels_pixels_test
