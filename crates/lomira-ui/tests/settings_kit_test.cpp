// The settings pages' layout pieces: the sidebar's tabs and their clicks,
// its width under every space scale, the section's minimum width, a page
// drawn with real fonts to look at (title bar, long tab label, a framed
// description), and how long a provider entry's check mark stays.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "headless/async_status/async_status.h"
#include "lomira_ui/xsettings/layout.h"
#include "lomira_ui/xsettings/provider_form.h"
#include "lomira_ui/xsettings/settings_sidebar.h"
#include "lomira_ui/xsettings/settings_title_bar.h"
#include "lomira_ui/xtheme/theme.h"
#include "quillet_ui/xtheme/theme.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/app/weak_app.h"
#include "zuda/components/div.h"
#include "zuda/entity/context.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/test_platform.h"
#include "zuda/window/window.h"
#include "zuda_gl/testing/gl_windows.h"
#include "zuda_gl/testing/golden.h"
#include "zuda_text/testing/test_fonts.h"

namespace lomira_ui::xsettings::tests {

// The settings window's tabs in small.
enum class Page : std::uint8_t { General, Providers, Overlong };

}  // namespace lomira_ui::xsettings::tests

// The specialization has to be declared before the first use that formats a Page, and outside the
// lomira namespaces. Its text serves as both the tab's label and the element id the tests look
// tabs up by, so a changed string here must be changed in their lookups as well.
template <>
struct fmt::formatter<lomira_ui::xsettings::tests::Page> : fmt::formatter<std::string_view> {
  auto format(lomira_ui::xsettings::tests::Page page, fmt::format_context& ctx) const {
    using lomira_ui::xsettings::tests::Page;
    // Any value that is neither General nor Providers gets the long text, so a new enumerator
    // needs its own branch.
    const std::string_view text = page == Page::General     ? "General"
                                  : page == Page::Providers ? "AI Providers"
                                                            : "Keyboard shortcuts and everything else about typing";
    return fmt::formatter<std::string_view>::format(text, ctx);
  }
};

namespace lomira_ui::xsettings {
namespace {

using tests::Page;
using zuda::app::App;
using zuda::entity::Context;
using zuda::entity::Entity;
using zuda::testing::PointerScenario;
using zuda::window::Window;

// Stores the three theme globals the pieces draw with. The quillet density goes into both the
// quillet global and the copy inside the lomira theme, so the two can't disagree about the space
// scale.
void set_themes(App& app, xtheme::ThemeVariant variant, std::uint8_t quillet_density = 1) {
  app.set_global(radix_themes::xtheme::Theme());
  app.set_global(quillet_ui::xtheme::Theme().set_density(quillet_density));
  app.set_global(xtheme::Theme(variant, radix_themes::xtheme::Theme(),
                               quillet_ui::xtheme::Theme().set_density(quillet_density)));
}

// A settings window in small: the sidebar over `tabs`, a title bar and a
// section beside it.
struct SettingsWindow {
  // The draw callback captures this, so the object must stay where it was built. The tabs are
  // captured by copy because the callback runs again on later frames, after the constructor's
  // argument is gone.
  explicit SettingsWindow(std::vector<Page> tabs, xtheme::ThemeVariant variant = xtheme::ThemeVariant::Radix,
                          std::uint8_t quillet_density = 1,
                          std::shared_ptr<zuda::testing::TestPlatform> platform =
                              std::make_shared<zuda::testing::TestPlatform>())
      : scenario(
            std::move(platform),
            [this, tabs](Window&, App& app) {
              // Only the first draw makes the entities; later draws reuse them, which is how the
              // selected tab outlives a frame. The page entity comes first because both the
              // observer and the sidebar need it, and the sidebar comes last because it is the
              // guard.
              if (!sidebar) {
                selected = app.new_entity<Page>([](Context<Page>&) { return Page::General; });
                // The comma expression counts the notification and then returns true, which keeps
                // the observer registered: the click test sees a second notification through it.
                notifications = app.on_notify_entity(*selected, [this](auto&) { return ++notified, true; });
                sidebar = app.new_entity<SettingsSidebar<Page>>([&](auto&) {
                  return SettingsSidebar<Page>("0.10.3", tabs, *selected, geometry::px(48));
                });
              }
              const xtheme::Theme& theme = app.global<xtheme::Theme>();
              // The title is read from the selected page on each draw, so it follows the tab. Its
              // 48 px height matches the one handed to the sidebar.
              zuda::components::Div page = settings_content().child(
                  SettingsTitleBar{.title = xstd::SharedString(fmt::format("{}", selected->read(app))), .height = geometry::px(48)});
              // The id "Section" is there for the width test, which finds the section's bounds by
              // it.
              page = std::move(page).child(
                  section(theme)
                      .child(subsection(theme)
                                 .child(subsection_name().child("API key"))
                                 .child(subsection_description(theme).child(
                                     subsection_description_text().child("Stored in the keychain."))))
                      .stateful("Section")
                      .on_click([](auto&&...) {}));
              // The box is a flex row 800 px wide: the sidebar is the first child and the page
              // takes the 550 px beside it. The tests' resting pointer position, 790 by 390, lies
              // in its bottom right corner.
              zuda::components::Div window = zuda::testing::box_at(0, 0, 800, 400).bg(theme.content_bg());
              window.style().display = zuda::style::Display::Flex;
              return std::move(window).child(*sidebar).child(std::move(page));
            },
            zuda::testing::ScenarioRoot::View,
            [variant, quillet_density](App& app) { set_themes(app, variant, quillet_density); }) {}

  // Reading an entity needs the app, which is reachable only inside a scenario update.
  Page current() {
    return scenario.update([&](Window&, App& app) { return selected->read(app); });
  }
  // Whether a face is drawn behind the tab button `id`: the bare look shows
  // one only when selected (or hovered).
  bool has_face(zuda::testing::PathId id) {
    scenario.redraw();
    const auto bounds = scenario.element_bounds({id});
    // With nothing drawn, a plain false would let an EXPECT_FALSE pass, so a failure is recorded
    // first. ASSERT macros can't be used here because the function returns a value.
    if (!bounds || scenario.native().presented_scenes().empty()) {
      ADD_FAILURE() << "nothing drawn";
      return false;
    }
    const auto& quads = scenario.native().presented_scenes().back().quads();
    // A face is recognised by its row: a quad with the tab's exact top and height and a fill that
    // isn't fully transparent. Left edge and width are not compared, so this relies on no other
    // filled quad having the same top and height.
    return std::ranges::any_of(quads, [&](const zuda::scene::Quad& quad) {
      return quad.bounds.origin.y.value == bounds->origin.y.value &&
             quad.bounds.size.height.value == bounds->size.height.value && quad.fill.color.a > 0;
    });
  }

  // These are optional because an entity can only be made with an app at hand, which is first the
  // case in the draw callback.
  std::optional<Entity<Page>> selected;
  std::optional<Entity<SettingsSidebar<Page>>> sidebar;
  std::optional<zuda::subscription::Subscription> notifications;
  int notified = 0;
  // Declared last on purpose. Its callback writes to the members above, so they must be
  // initialised before it is constructed, and it is destroyed before they are.
  PointerScenario scenario;
};

TEST(SettingsSidebar, OneTabButtonPerTabExactlyTheSelectedOneShownSelectedAndEveryClickNotifies) {
  SettingsWindow window({Page::General, Page::Providers});
  EXPECT_TRUE(window.has_face("General"));
  EXPECT_FALSE(window.has_face("AI Providers"));

  // The pointer starts from a neutral spot, so the click on the tab that is already selected is a
  // full move and press.
  window.scenario.move_to(790, 390);
  window.scenario.click_element({"General"});
  EXPECT_EQ(window.current(), Page::General);
  EXPECT_EQ(window.notified, 1) << "the selected tab again still notifies";

  window.scenario.click_element({"AI Providers"});
  // After the click the pointer still rests on the tab, and hovering draws a face too. Moving it
  // away makes the face seen below proof of the selection alone.
  window.scenario.move_to(790, 390);
  EXPECT_EQ(window.current(), Page::Providers);
  EXPECT_EQ(window.notified, 2);
  EXPECT_FALSE(window.has_face("General"));
  EXPECT_TRUE(window.has_face("AI Providers"));
}

TEST(SettingsSidebar, Is250PxWideWhateverTheSpaceScaleAndASectionNeverNarrowerThan450Px) {
  // One case for each theme variant, and a second quillet one with density 0 in place of 1, so the
  // widths are measured under different space scales. Each gets a window of its own.
  const struct {
    xtheme::ThemeVariant variant;
    std::uint8_t quillet_density;
  } cases[] = {{xtheme::ThemeVariant::Radix, 1}, {xtheme::ThemeVariant::Quillet, 1}, {xtheme::ThemeVariant::Quillet, 0}};
  for (const auto& c : cases) {
    SettingsWindow window({Page::General}, c.variant, c.quillet_density);
    // The tab spans the sidebar inside its 1 rem padding and 1 px border.
    const auto tab = window.scenario.element_bounds({"General"});
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->origin.x.value, 16);
    // 250 less 32 for the padding and 1 for the border gives 217 px.
    EXPECT_EQ(tab->size.width.value, 250 - 2 * 16 - 1) << "inside the padding and the right border";
    // 800 - 250 leaves 550 px, but a section squeezed to 300 px keeps 450.
    const auto section = window.scenario.element_bounds({"Section"});
    ASSERT_TRUE(section);
    // The section begins where the sidebar ends, which confirms the 250 px from the outside as
    // well.
    EXPECT_EQ(section->origin.x.value, 250);
    EXPECT_GE(section->size.width.value, 450);
  }
}

TEST(SettingsPixels, APageWithAnOverlongTabLabel) {
  // The real text system is needed because the result depends on how wide the long label is. The
  // platform is equipped before the window is made from it.
  auto platform = std::make_shared<zuda::testing::TestPlatform>();
  zuda_text::testing::use_linux_text_system(*platform);
  zuda_gl::testing::use_gl_renderers(*platform);
  SettingsWindow window({Page::General, Page::Providers, Page::Overlong}, xtheme::ThemeVariant::Radix, 1, platform);
  window.scenario.redraw();
  const auto short_tab = window.scenario.element_bounds({"General"});
  const auto long_tab = window.scenario.element_bounds({"Keyboard shortcuts and everything else about typing"});
  ASSERT_TRUE(short_tab && long_tab);
  // The whole size is compared: a label that wrapped would make the tab taller, and one that
  // pushed outwards would make it wider.
  EXPECT_EQ(long_tab->size, short_tab->size) << "one line, cut to the sidebar";

  // back() on an empty list is undefined, so the test stops here if no scene was presented.
  ASSERT_FALSE(window.scenario.native().presented_scenes().empty());
  const std::uint64_t shadows = window.scenario.native().presented_scenes().back().shadows().size();
  EXPECT_EQ(shadows, 3u) << "the content pane's two and the title bar's one";

  const auto image = zuda_gl::testing::shown_image(window.scenario.native());
  ASSERT_TRUE(image) << image.error().report();
  // The page is written out for a person to look at and is not compared with a golden, so this
  // step fails only if the file can't be written.
  ASSERT_TRUE(zuda_gl::testing::write_png_file(
      *image, zuda_gl::testing::image_output_dir("settings-pixels") / "settings_page.png"));
}

TEST(ProviderFormStatus, ShowsDoneForThreeSecondsThenGoesBackToIdle) {
  using headless::async_status::AsyncStatus;
  // The status is not drawn, so an empty box is enough; the scenario supplies the app and the
  // clock.
  PointerScenario scenario([](Window&, App&) { return zuda::testing::box_at(0, 0, 100, 100); });
  const Entity<AsyncStatus> status = scenario.update([](Window&, App& app) {
    Entity<AsyncStatus> made = headless::async_status::async_status_entity(app);
    // The task gets its own handle to the entity and a weak one to the app. Detaching lets it run
    // on after this update returns, with nobody holding the task.
    app.spawn([made](zuda::WeakApp weak) { return compute_async_status(made, std::move(weak)); }).detach();
    return made;
  });
  auto now = [&] { return scenario.update([&](Window&, App& app) { return status.read(app); }); };
  // Moving the clock makes timers due, and running until parked lets the tasks they wake finish
  // their step. Both are needed before the status is read.
  auto advance = [&](std::chrono::milliseconds by) {
    scenario.platform().dispatcher().advance_clock(by);
    scenario.platform().dispatcher().run_until_parked();
  };

  // No time passes here: this only lets the spawned task run to its first wait, by which point it
  // has set Done.
  advance(std::chrono::milliseconds(0));
  EXPECT_EQ(now(), AsyncStatus::Done);
  advance(std::chrono::milliseconds(2999));
  EXPECT_EQ(now(), AsyncStatus::Done);
  // 2999 ms and this last one make exactly 3000, which pins the change to Idle to the millisecond.
  advance(std::chrono::milliseconds(1));
  EXPECT_EQ(now(), AsyncStatus::Idle);
}

}  // namespace
}  // namespace lomira_ui::xsettings
