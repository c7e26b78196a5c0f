/*
 * Checks how action types compare, what they are called and how ActionManager finds and builds
 * them. The actions declared at the top register themselves at load time, so a default-constructed
 * manager knows them together with NoAction. Tests that need an exact table or a name clash pass
 * their own array of registrations instead, which keeps the global list out of the result. The
 * death tests expect the constructor itself to stop the process.
 */
#include <algorithm>
#include <array>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "zuda/action/action.h"
#include "zuda/action/action_manager.h"
#include "zuda/action/no_action.h"

namespace menu_actions {
// Cancel is declared here and again under select, giving two types with the same short name. The
// tests below rely on this pair to show that type and full name, not the short name, tell actions
// apart.
ZUDA_ACTIONS(menu, SelectFirst, Cancel)
}
namespace select_actions {
ZUDA_ACTIONS(select, Cancel)
}
// A long list, as text inputs declare: every name must come out registered.
namespace text_input_actions {
// The load-time test counts these names and expects 37, so adding or removing one here means
// changing that number too.
ZUDA_ACTIONS(text_input, Up, Down, PageUp, PageDown, Left, Right, AltLeft, AltRight, Home, End, MoveToStartOfLine,
             MoveToEndOfLine, SelectLeft, SelectRight, SelectUp, SelectDown, SelectAltLeft, SelectAltRight, SelectAll,
             SelectToHome, SelectToEnd, Backspace, Delete, Copy, Cut, Paste, Undo, Redo, DeleteToPreviousWordStart,
             DeleteToNextWordEnd, DeleteToLineStart, DeleteToLineEnd, TextChanged, Enter, ShiftEnter, SecondaryEnter,
             ShowCharacterPalette)
}
namespace renamed_actions {
// Written out by hand rather than through ZUDA_ACTIONS so that it can carry an old name. The
// separate registration macro below is what makes it known to a default manager.
struct Renamed final : zuda::action::UnitAction<Renamed> {
  static constexpr std::string_view action_name = "test::Renamed";
  static constexpr std::array<std::string_view, 1> deprecated_aliases{"test::OldName"};
};
ZUDA_REGISTER_ACTION(Renamed)
}  // namespace renamed_actions

namespace zuda::action {
namespace {

using ::testing::Contains;
using ::testing::Not;

// Equality is checked in both directions, and NoAction is compared as well. The clone made through
// the boxed interface must keep its concrete type: as<> yields a pointer for that type and null
// for the other Cancel.
TEST(Action, FieldlessActionsAreEqualExactlyWhenOfTheSameType) {
  const menu_actions::Cancel menu_cancel;
  const select_actions::Cancel select_cancel;
  EXPECT_TRUE(menu_cancel.partial_eq(menu_actions::Cancel{}));
  EXPECT_FALSE(menu_cancel.partial_eq(select_cancel));
  EXPECT_FALSE(select_cancel.partial_eq(menu_cancel));
  EXPECT_TRUE(NoAction{}.partial_eq(NoAction{}));
  EXPECT_FALSE(NoAction{}.partial_eq(menu_cancel));

  const BoxedAction clone = menu_cancel.boxed_clone();
  EXPECT_TRUE(clone->partial_eq(menu_cancel));
  EXPECT_EQ(clone->type_id(), xstd::TypeId::of<menu_actions::Cancel>());
  EXPECT_NE(clone->as<menu_actions::Cancel>(), nullptr);
  EXPECT_EQ(clone->as<select_actions::Cancel>(), nullptr);
}

TEST(Action, NamesAndDebugForms) {
  EXPECT_EQ(menu_actions::Cancel{}.name(), "menu::Cancel");
  EXPECT_EQ(select_actions::Cancel{}.name(), "select::Cancel");
  EXPECT_EQ(NoAction{}.name(), "no_action::NoAction");
  EXPECT_EQ(text_input_actions::ShowCharacterPalette{}.name(), "text_input::ShowCharacterPalette");
  // The debug form leaves out the namespace that name() includes, so both Cancel types would be
  // hard to tell apart by it.
  EXPECT_EQ(menu_actions::Cancel{}.debug_text(), "Cancel");
}

// No registration is passed in, so whatever is found must have arrived through the macros. The
// names sampled include the first and last of the long list, and the count covers those in
// between.
TEST(ActionRegistry, EveryDeclaredActionIsRegisteredAtLoadTime) {
  const ActionManager manager;
  const auto names = manager.all_action_names();
  for (const std::string_view name : {"no_action::NoAction", "menu::SelectFirst", "menu::Cancel", "select::Cancel",
                                      "text_input::Up", "text_input::ShowCharacterPalette", "test::Renamed"}) {
    EXPECT_THAT(names, Contains(name));
  }
  EXPECT_EQ(std::ranges::count_if(names, [](std::string_view name) { return name.starts_with("text_input::"); }), 37);
  EXPECT_EQ(manager.name_for_type(xstd::TypeId::of<NoAction>()), "no_action::NoAction");
  EXPECT_EQ(manager.name_for_type(xstd::TypeId::of<select_actions::Cancel>()), "select::Cancel");

  // An alias comes right before the name it stands for.
  const auto alias = std::ranges::find(names, "test::OldName");
  // Stops the test when the alias is absent, since std::next below must not be applied to end().
  ASSERT_NE(alias, names.end());
  EXPECT_EQ(*std::next(alias), "test::Renamed");
  EXPECT_EQ(manager.alias_target("test::OldName"), "test::Renamed");
}

// The table follows the order of the array, which ElementsAre checks exactly. A current name is
// not its own alias, so alias_target gives nullopt for it, and an action without notes gives
// nullopt for both.
TEST(ActionRegistry, TablesHoldOneEntryPerRegistration) {
  const std::array registrations{registration_of<NoAction>(), registration_of<menu_actions::Cancel>(),
                                 registration_of<select_actions::Cancel>()};
  const ActionManager manager(registrations);
  EXPECT_THAT(manager.all_action_names(),
              ::testing::ElementsAre("no_action::NoAction", "menu::Cancel", "select::Cancel"));
  for (const auto& registration : registrations) {
    EXPECT_EQ(manager.name_for_type(registration.type_id), registration.name);
    EXPECT_EQ(manager.alias_target(registration.name), std::nullopt);
    EXPECT_EQ(manager.first_note(registration.name), std::nullopt);
    EXPECT_EQ(manager.second_note(registration.name), std::nullopt);
  }
}

// A fieldless action has nothing to read from its data, so null, a number, a string, an array and
// an object must each build it. Building by an old name, here without data, yields the type that
// now owns the alias, and an unknown name yields an error rather than an action.
TEST(ActionRegistry, BuildsFromAnyJsonAndHasNoSchema) {
  const ActionManager manager;
  using nlohmann::ordered_json;
  for (const ordered_json& data : {ordered_json(), ordered_json(3), ordered_json("text"), ordered_json::array({1, 2}),
                                   ordered_json::object({{"b", 1}, {"a", 2}})}) {
    const auto built = manager.build_action("menu::Cancel", data);
    ASSERT_TRUE(built) << data.dump();
    EXPECT_TRUE((*built)->is<menu_actions::Cancel>());
  }
  EXPECT_EQ(registration_of<menu_actions::Cancel>().json_schema(), std::nullopt);

  const auto by_alias = manager.build_action("test::OldName");
  ASSERT_TRUE(by_alias);
  EXPECT_TRUE((*by_alias)->is<renamed_actions::Renamed>());

  const auto unknown = manager.build_action("menu::Missing");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message(), "no action registered with the name \"menu::Missing\"");
}

TEST(ActionRegistryDeathTest, DuplicateNameStops) {
  auto impostor = registration_of<select_actions::Cancel>();
  // The impostor keeps the type id of select's Cancel and takes over just the name, so the clash
  // can come from the name alone.
  impostor.name = "menu::Cancel";
  const std::array registrations{registration_of<menu_actions::Cancel>(), impostor};
  // The braces matter: ActionManager(registrations) as a statement would declare a variable called
  // registrations instead of constructing from the array. The expected text is a regular
  // expression, hence the escaped parentheses and dots.
  EXPECT_DEATH(ActionManager{registrations},
               "Action with name `menu::Cancel` already registered \\(might be registered in "
               "`static constexpr deprecated_aliases`\\.");
}

// Here an alias collides with another action's current name. The message differs from the plain
// duplicate case by naming both the alias and the action that declares it, which points to the
// list to edit.
TEST(ActionRegistryDeathTest, DuplicateAliasStops) {
  static constexpr std::array<std::string_view, 1> aliases{"menu::Cancel"};
  auto renamed = registration_of<renamed_actions::Renamed>();
  renamed.deprecated_aliases = aliases;
  const std::array registrations{registration_of<menu_actions::Cancel>(), renamed};
  EXPECT_DEATH(ActionManager{registrations},
               "Action with name `menu::Cancel` already registered\\. `menu::Cancel` is specified in "
               "`static constexpr deprecated_aliases` for action `test::Renamed`\\.");
}

}  // namespace
}  // namespace zuda::action
