/*
 * Drives the settings window through a test window and checks what its input leaves in the
 * application state, on screen and in the configuration file. The tests open the window, click
 * elements by id path, and read the result back inside an application update. Window activation,
 * clearing a handle after a close and following the system appearance are waited for with
 * `serve_until`, because they are not assumed to be done when the triggering call returns. The
 * state outlives the window, so a test can change it before opening or read it after closing.
 */
#include "lomira_ai_chat/settings/settings_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "zuda/element/empty.h"
#include "zuda/keyboard/key_event.h"
#include "zuda/keyboard/keystroke.h"
#include "zuda/window/window_builder.h"

#include "lomira_ui/components/select.h"
#include "lomira_ui/components/toast.h"
#include "zuda/windowing/platform_style.h"
#include "zuda/windowing/window_control_area.h"
#include "settings_support.h"
#include "xsystem/xtheme/theme_mode.h"

namespace lomira_ai_chat::settings::tests {
namespace {

using ::testing::HasSubstr;
using lomira_ui::components::SelectContent;
using lomira_ui::components::SelectItem;
using xsystem::xtheme::AppThemeMode;
using xsystem::xtheme::ThemeMode;
using zuda::App;

using SettingsWindowTest = SettingsApp;
using GeneralSectionTest = SettingsApp;

SettingsContentTab tab_of(SettingsApp& t) {
  // Fetched before the update below, because `view()` runs updates of its own.
  const auto view = t.view();
  return t.f.update([&](App& app) { return view.read(app).state.content_tab.read(app); });
}

TEST_F(SettingsWindowTest, TwoRequestsGiveOneWindowTheSecondBringsItToTheFront) {
  open_settings();
  ASSERT_TRUE(handle());
  ASSERT_EQ(f.platform->windows().size(), 1u);
  // Taken before the second request, so the activation is counted on the window that was already
  // there.
  zuda::testing::TestWindow& window = native();
  // Opening does not count as an activation, so the 1 awaited below can only come from the second
  // request.
  EXPECT_EQ(window.activations(), 0);

  open_settings();
  ASSERT_TRUE(f.serve_until([&](App&) { return window.activations() == 1; }));
  EXPECT_EQ(f.platform->windows().size(), 1u);
}

TEST_F(SettingsWindowTest, AReopenedWindowIsCentredAt800By500OnGeneralWhateverTheOldOneDid) {
  open_settings();
  const zuda::AnyWindowHandle first = *handle();
  // Tab, size and position are all moved away from their defaults, so that anything carried over
  // to the next window would show.
  click({"AI Providers"});
  EXPECT_EQ(tab_of(*this), SettingsContentTab::AIProviders);
  native().simulate_resize({geometry::px(1000.0f), geometry::px(700.0f)}, 1.0f);
  native().simulate_moved({geometry::px(5.0f), geometry::px(7.0f)});

  native().simulate_close();
  // While the handle is still set, a request only activates the existing window; the second
  // opening must wait until it is cleared.
  ASSERT_TRUE(f.serve_until([&](App& app) { return !state->read(app).settings_window_handle; }));

  open_settings();
  ASSERT_TRUE(handle());
  EXPECT_NE(*handle(), first);
  const auto opened = native().params().bounds;
  EXPECT_EQ(opened.size.width.value, 800.0f);
  EXPECT_EQ(opened.size.height.value, 500.0f);
  // On the 1920 × 1080 display this gives x = 1120 / 2 = 560, and y = 580 / 2 = 290 on the next
  // line.
  EXPECT_EQ(opened.origin.x.value, (1920.0f - 800.0f) / 2) << "centred on the 1920 × 1080 primary display";
  EXPECT_EQ(opened.origin.y.value, (1080.0f - 500.0f) / 2);
  EXPECT_EQ(tab_of(*this), SettingsContentTab::General);
  // A frame is drawn first, so that the lookup finds the elements of the new window.
  redraw();
  EXPECT_TRUE(bounds({"ThemeModeSelect", "SelectTrigger"})) << "the general section is drawn";
}

TEST_F(SettingsWindowTest, ASystemAppearanceChangeRecoloursTheWindowButLeavesTheCodeThemeMode) {
  open_settings();
  // Reads both modes in one update: the interface's first, the code theme's second.
  const auto mode = [&] {
    return f.update([&](App& app) {
      const auto& s = state->read(app);
      return std::pair(s.theme_state_entity.read(app).theme_mode(), s.syntax_theme_state_entity.read(app).theme_mode());
    });
  };
  // Both start light, so a dark value further down is the effect of the simulated change.
  ASSERT_EQ(mode(), std::pair(ThemeMode::Light, ThemeMode::Light));

  f.platform->simulate_appearance_change(zuda::windowing::WindowAppearance::Dark);
  // Only the interface's mode is waited for; the code theme's is compared afterwards, when a wrong
  // change would have had the same chance to arrive.
  ASSERT_TRUE(f.serve_until([&](App& app) {
    return state->read(app).theme_state_entity.read(app).theme_mode() == ThemeMode::Dark;
  }));
  EXPECT_EQ(mode(), std::pair(ThemeMode::Dark, ThemeMode::Light));
  // The theme entity and the global theme are separate copies of the mode, so the global one is
  // checked as well.
  f.update([&](App& app) {
    EXPECT_EQ(app.global<lomira_ui::xtheme::Theme>().radix_theme().theme_mode(), ThemeMode::Dark)
        << "the interface colours follow";
  });
}

// The settings' notices, as the sections show them (a kit toast with its
// 3 s delay): each with an X, below the page's title bar, and five of them
// clear of the window controls.
TEST_F(SettingsWindowTest, ToastsStayClearOfTheWindowControlsAndEachHasItsClose) {
  open_settings();
  // Set before the frames below are drawn, because the hit tests at the end look up the window's
  // own controls by id.
  native().set_platform_style(zuda::windowing::PlatformStyle::OwnControlsAndMenu);
  const auto shown = view();
  const auto toaster = f.update([&](App& app) { return shown.read(app).state.toaster; });
  // Adds `count` toasts in a single update, going straight to the toaster that the settings view
  // holds.
  const auto show = [&](int count) {
    f.update([&](App& app) {
      toaster.update(app, [&](lomira_ui::components::Toaster& stack, zuda::Context<lomira_ui::components::Toaster>& cx) {
        for (int i = 0; i < count; ++i) {
          auto toast = lomira_ui::components::toast_entity(app);
          toast.update(app, [&](lomira_ui::components::Toast& t, auto&) { t.set_message_("Could not save the prompt"); });
          stack.add_toast_entity(std::move(toast), cx);
        }
      });
    });
  };
  show(1);
  // The program runs, drawing between rounds, until the newest toast is in
  // place.
  std::optional<geometry::Bounds<geometry::Pixels>> close;
  (void)serve_until([&] {
    // Kept outside the predicate so that the last bounds survive the wait. The result of the wait
    // is dropped, and the checks below tell a missing button from one that stopped too high.
    close = bounds({"CloseButton", "CloseButton"});
    return close && close->origin.y.value >= SettingsWindowState::kTitleBarHeight.value;
  });
  ASSERT_TRUE(close) << "a close button";
  EXPECT_GE(close->origin.y.value, SettingsWindowState::kTitleBarHeight.value) << "below the title bar";
  // Together with the first toast this makes the five.
  show(4);
  redraw();

  const struct {
    const char* id;
    zuda::windowing::WindowControlArea area;
  } controls[] = {{"Minimize", zuda::windowing::WindowControlArea::Min},
                  {"Maximize", zuda::windowing::WindowControlArea::Max},
                  {"Close", zuda::windowing::WindowControlArea::Close}};
  // The pointer goes to the centre of each control, and the hit test must name that control's
  // area; a toast lying over it would take the hit instead.
  for (const auto& control : controls) {
    const auto found = bounds({zuda::element::ElementId(std::string(control.id))});
    ASSERT_TRUE(found) << control.id;
    zuda::mouse::MouseMoveEvent move;
    move.position = {found->origin.x + found->size.width / 2, found->origin.y + found->size.height / 2};
    native().simulate_input(move);
    EXPECT_EQ(native().simulate_hit_test_window_control(), control.area) << control.id;
  }
}

TEST_F(SettingsWindowTest, ClosingItClearsOnlyItsOwnHandle) {
  open_settings();
  // An unrelated window stands in for the chat window, giving the state a second handle that
  // closing the settings could wrongly clear.
  const zuda::AnyWindowHandle other = f.cell->borrow_mut()->update_app([](zuda::AppManager& manager) {
    return *manager.new_window(zuda::window::window_builder([](zuda::Window&, App&) { return zuda::element::Empty{}; }));
  });
  f.update([&](App& app) {
    state->update(app, [&](chat_app::AppState& s, auto&) { s.ai_chat_window_handle = other; });
  });
  // `native()` resolves the settings handle, so this closes the settings window and not the other
  // one.
  native().simulate_close();
  ASSERT_TRUE(f.serve_until([&](App& app) { return !state->read(app).settings_window_handle; }));
  f.update([&](App& app) { EXPECT_EQ(state->read(app).ai_chat_window_handle, other); });
}

TEST_F(GeneralSectionTest, TheAppearanceSelectListsTheThreeModesWithTheCurrentOneAndDarkIsSaved) {
  open_settings();
  click({"ThemeModeSelect", "SelectTrigger"});
  // `popper` looks at the content opened last and gives none if it is of another type, so this
  // also proves that the click opened a select.
  const auto list = popper<SelectContent<SelectItem>>();
  ASSERT_TRUE(list);
  f.update([&](App& app) {
    const auto content = list->read(app).state()->borrow();
    EXPECT_EQ(content->entries.size(), 3u) << "Light, Dark, System";
    // Positions count from 0: Light is 0, Dark 1 and System 2.
    EXPECT_EQ(content->selected_ix, 2u) << "System, the choice of a fresh configuration";
  });

  // Position 1 is Dark.
  click({"SelectEntries", 1u});
  f.update([&](App& app) {
    const auto& theme = state->read(app).theme_state_entity.read(app);
    // The first value is the user's choice, which may also be System; the second is the light or
    // dark mode that results from it.
    EXPECT_EQ(theme.app_theme_mode(), AppThemeMode::Dark);
    EXPECT_EQ(theme.theme_mode(), ThemeMode::Dark);
  });
  // `written()` waits for the configuration writer to be idle before it reads the file, so the
  // save cannot be missed.
  EXPECT_THAT(written(), HasSubstr(R"("app_theme_mode":"DARK")"));
}

// Finds a theme's place in the offered list by exact name. A missing name is recorded as a
// failure, because the 0 returned then is also a valid position.
std::size_t position_of(std::string_view name) {
  const auto& themes = syntax::syntax_themes();
  for (std::size_t i = 0; i < themes.size(); ++i) {
    if (themes[i].name == name) return i;
  }
  ADD_FAILURE() << name << " is not on offer";
  return 0;
}

// Opens the code theme select of light or dark mode; the number of themes
// it offers and the one checked.
std::pair<std::size_t, std::optional<std::size_t>> open_code_themes(SettingsApp& t, ThemeMode mode) {
  const auto view = t.view();
  // Both code theme selects use the same ids inside, so the entity id of the wanted one has to
  // lead the click's path.
  const zuda::EntityId select = t.f.update([&](App& app) {
    const GeneralSection& general = view.read(app).content.read(app).general_section.read(app);
    return (mode == ThemeMode::Dark ? general.dark_syntax_theme_select : general.light_syntax_theme_select).entity_id();
  });
  t.click({zuda::element::ElementId(select), "SyntaxThemeSelect", "Trigger"});
  const auto list = t.popper<SelectContent<SelectItem>>();
  // No list opened: a count of 0 makes the caller's comparison fail without reading an absent
  // list.
  if (!list) return {0, std::nullopt};
  return t.f.update([&](App& app) {
    const auto content = list->read(app).state()->borrow();
    return std::pair(content->entries.size(), content->selected_ix);
  });
}

// Each list is opened in a window of its own: the two lists are the same.
TEST_F(GeneralSectionTest, TheLightCodeThemeListOffersEveryThemeWithTheLightOneChecked) {
  open_settings();
  EXPECT_EQ(open_code_themes(*this, ThemeMode::Light),
            std::pair(syntax::syntax_themes().size(), std::optional(position_of("Github Light"))));
}

TEST_F(GeneralSectionTest, TheDarkListOffersTheSameAndItsChoiceWhileLightIsOnlySaved) {
  open_settings();
  EXPECT_EQ(open_code_themes(*this, ThemeMode::Dark),
            std::pair(syntax::syntax_themes().size(), std::optional(position_of("Github Dark"))));

  // The first theme on offer, whose row is in view.
  const xstd::SharedString first = syntax::syntax_themes().front().name;
  // Choosing the theme that is already checked would prove nothing.
  ASSERT_NE(first, "Github Dark");
  click({"SelectEntries", 0u});
  f.update([&](App& app) {
    const auto& themes = state->read(app).syntax_theme_state_entity.read(app);
    EXPECT_EQ(themes.syntax_theme_from_theme_mode(ThemeMode::Dark).name, first);
    EXPECT_EQ(themes.syntax_theme_from_theme_mode(ThemeMode::Light).name, "Github Light");
    // The interface is in light mode, so the syntax theme in use is still the light one and the
    // dark choice is only stored.
    EXPECT_EQ(app.global<syntax::SyntaxManager>().syntax_theme().name, "Github Light") << "nothing changes on screen";
  });
  EXPECT_THAT(written(), HasSubstr(fmt::format(R"("dark_syntax_theme_name":"{}")", first)));
}

TEST_F(GeneralSectionTest, AnUnknownCurrentThemeChecksNothing) {
  f.update([&](App& app) {
    state->read(app).syntax_theme_state_entity.update(app, [](lomira_ui::xsyntax::SyntaxThemeState& themes, auto&) {
      // A copy of the light theme with only its name changed, so the name is the one thing that
      // can fail to match the list. It is put in place before the window opens and builds its
      // selects.
      syntax::SyntaxTheme renamed = themes.syntax_theme_from_theme_mode(ThemeMode::Light);
      renamed.name = xstd::SharedString("Retired Theme");
      themes.set_syntax_theme_from_theme_mode_(ThemeMode::Light, std::move(renamed));
    });
  });
  open_settings();
  EXPECT_EQ(open_code_themes(*this, ThemeMode::Light), std::pair(syntax::syntax_themes().size(), std::optional<std::size_t>()));
}

}  // namespace
}  // namespace lomira_ai_chat::settings::tests
