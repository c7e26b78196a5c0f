/*
 * Tests how application menus become tagged action entries and how a tag leads back to its action.
 * AppMenus::set_menus takes a menu tree and a keymap and fills the entries; choose and validate
 * then take a tag and pass its action to the registered handler. Tags go on counting when menus
 * are set again, so a tag from an earlier set still works. The shortcut shown beside an item is
 * tested on its own through menu_key_equivalent.
 */
#include "zuda/platform/app_menus.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "zuda/keymap/keymap.h"

namespace app_menus_test_actions {
ZUDA_ACTIONS(app_menus_test, Open, Save, Quit)
}

namespace zuda::platform {
namespace {

using app_menus_test_actions::Open;
using app_menus_test_actions::Quit;
using app_menus_test_actions::Save;
using keymap::KeyBinding;
using menu::Menu;
using menu::MenuItem;
using ::testing::ElementsAre;

// Holds three actions, tagged depth first: Open 0, Save 1 inside the submenu, Quit 2. The
// separator, the submenu's own item and the system menu get no tag.
std::vector<Menu> file_menu() {
  return {Menu{"File",
               {MenuItem::action("Open", Open{}), MenuItem::separator(),
                MenuItem::submenu(Menu{"More", {MenuItem::action("Save", Save{})}}), MenuItem::system_menu("Services")}},
          Menu{"App", {MenuItem::action("Quit", Quit{})}}};
}

std::vector<std::size_t> tags_of(const AppMenus& menus) {
  std::vector<std::size_t> tags;
  for (const AppMenus::ActionEntry& entry : menus.action_entries()) tags.push_back(entry.tag);
  return tags;
}

TEST(MenuKeyEquivalent, ShowsTheSingleKeystrokeOfTheBindingThatHoldsInTheDefaultContext) {
  struct Case {
    const char* label;
    // Listed in the order they are pushed, which matters because the first binding that holds is
    // the one shown.
    std::vector<std::pair<const char*, std::optional<const char*>>> bindings;  // keystrokes, context
    std::optional<std::string> shown;                                          // key, with ctrl when held
  };
  // The choice is made before the keystrokes are counted: in the last case "ctrl-k ctrl-s" is
  // chosen and shows nothing, and the single "ctrl-s" after it does not step in.
  const std::vector<Case> cases{
      {"no binding", {}, std::nullopt},
      {"a later binding that holds wins over an earlier one that does not",
       {{"ctrl-a", "TextInput"}, {"ctrl-b", "Editor"}},
       "ctrl-b"},
      {"none holds: the first", {{"ctrl-a", "TextInput"}, {"ctrl-b", "Terminal"}}, "ctrl-a"},
      {"the os is linux", {{"ctrl-a", "os == macos"}, {"ctrl-b", "os == linux"}}, "ctrl-b"},
      {"cmd means ctrl", {{"cmd-shift-s", std::nullopt}}, "ctrl-s"},
      {"two keystrokes show nothing", {{"ctrl-k ctrl-s", std::nullopt}, {"ctrl-s", std::nullopt}}, std::nullopt},
  };
  for (const Case& c : cases) {
    keymap::Keymap keymap;
    std::vector<KeyBinding> bindings;
    for (const auto& [keystrokes, context] : c.bindings) {
      bindings.emplace_back(keystrokes, Save{}, context ? std::optional<std::string_view>(*context) : std::nullopt);
    }
    keymap.push_key_bindings(std::move(bindings));
    const auto shown = menu_key_equivalent(Save{}, keymap);
    std::optional<std::string> text;
    // Only control is written out, so "cmd-shift-s" reads "ctrl-s" here and its shift is not
    // compared.
    if (shown) text = std::string(shown->modifiers.control ? "ctrl-" : "") + shown->key;
    EXPECT_EQ(text, c.shown) << c.label;
  }
}

TEST(AppMenus, TagsActionItemsDepthFirstAndKeepsGrowingAcrossSets) {
  keymap::Keymap keymap;
  keymap.push_key_bindings({KeyBinding("ctrl-o", Open{})});
  AppMenus menus;
  EXPECT_EQ(menus.menus(), std::nullopt);

  menus.set_menus(file_menu(), keymap);
  EXPECT_THAT(tags_of(menus), ElementsAre(0, 1, 2));
  ASSERT_TRUE(menus.action_entries()[0].key_equivalent.has_value());
  EXPECT_EQ(menus.action_entries()[0].key_equivalent->key, "o");
  // Entry 1 is Save, which has no binding in this keymap.
  EXPECT_EQ(menus.action_entries()[1].key_equivalent, std::nullopt);
  ASSERT_TRUE(menus.menus().has_value());
  EXPECT_EQ(menus.menus()->size(), 2u);

  menus.set_menus(file_menu(), keymap);
  // The second set starts at 3, after the three tags of the first, so an old tag cannot come to
  // mean a new item.
  EXPECT_THAT(tags_of(menus), ElementsAre(3, 4, 5));

  // The first set's tags still reach their actions.
  std::vector<std::string_view> chosen;
  menus.on_action([&](const action::Action& action) { chosen.push_back(action.name()); });
  // Tag 0 is Open from the first set, 4 and 5 are Save and Quit from the second, and 6 was never
  // given out, so it reaches no handler.
  for (const std::size_t tag : {0, 4, 5, 6}) menus.choose(tag);
  EXPECT_THAT(chosen, ElementsAre("app_menus_test::Open", "app_menus_test::Save", "app_menus_test::Quit"));
}

TEST(AppMenus, ValidatesThroughTheHandlerAndFalseWithoutOneOrForAnUnknownTag) {
  AppMenus menus;
  menus.set_menus(file_menu(), keymap::Keymap());
  EXPECT_FALSE(menus.validate(0)) << "no handler";

  std::vector<std::string_view> asked;
  // The handler's answer is passed through: it refuses only Quit, which is tag 2.
  menus.on_validate([&](const action::Action& action) {
    asked.push_back(action.name());
    return !action.is<Quit>();
  });
  EXPECT_TRUE(menus.validate(0));
  EXPECT_FALSE(menus.validate(2));
  EXPECT_FALSE(menus.validate(3)) << "unknown tag";
  // Tag 3 is missing from the list: an unknown tag is turned down without asking the handler.
  EXPECT_THAT(asked, ElementsAre("app_menus_test::Open", "app_menus_test::Quit"));
}

TEST(AppMenus, AHandlerMaySetNewMenusAndReplaceItselfWhileItRuns) {
  AppMenus menus;
  const keymap::Keymap keymap;
  menus.set_menus(file_menu(), keymap);
  std::vector<std::string> events;
  menus.on_action([&](const action::Action& action) {
    menus.set_menus(file_menu(), keymap);  // the table grows under the running handler
    menus.on_action([&](const action::Action&) { events.push_back("replacement"); });
    // This still uses the captures and the action after both the entries and the handler were
    // replaced, so choose has to keep the two alive until the handler returns.
    events.push_back(std::string(action.name()));
  });
  menus.on_will_open([&] { events.push_back("will open"); });

  menus.will_open();
  menus.choose(1);
  // Tag 1 still means Save from the first set, but now goes to the replacement, which sets no
  // menus; the newest tags therefore stay at 3 to 5.
  menus.choose(1);
  EXPECT_THAT(events, ElementsAre("will open", "app_menus_test::Save", "replacement"));
  EXPECT_THAT(tags_of(menus), ElementsAre(3, 4, 5));
}

}  // namespace
}  // namespace zuda::platform
