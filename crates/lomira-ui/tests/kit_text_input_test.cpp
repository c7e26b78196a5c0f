// The kit's text area and text field: one state shared with the
// behaviour-only input, its events forwarded after the inner entities'
// subscribers, the radix skin drawn, and the stop under the quillet skin.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "headless/text_area/text_area.h"
#include "headless/text_field/text_field.h"
#include "headless/text_input/text_input_state.h"
#include "lomira_ui/components/text_input.h"
#include "lomira_ui/xtheme/theme.h"
#include "quillet_ui/xtheme/theme.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/element/any_view_element.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/window/window.h"

namespace lomira_ui::components {
namespace {

using headless::text_input::TextInputEvent;
using zuda::app::App;
using zuda::entity::Entity;
using zuda::window::Window;

// The radix theme is installed twice, as a global of its own and as a part of the kit theme. These
// are two separate values.
void set_themes(App& app, xtheme::ThemeVariant variant) {
  app.set_global(radix_themes::xtheme::Theme());
  app.set_global(xtheme::Theme(variant, radix_themes::xtheme::Theme(), quillet_ui::xtheme::Theme()));
}

// A window with the kit's themes; it draws `shown` once set.
struct KitWindow {
  // Empty while the scenario is built, because the kit's inputs need a Window to be created.
  // Assigning it changes nothing on screen until the next draw, so tests call `redraw` afterwards.
  std::optional<zuda::element::AnyView> shown;
  zuda::testing::PointerScenario scenario;

  explicit KitWindow(xtheme::ThemeVariant variant = xtheme::ThemeVariant::Radix)
      : scenario(
            std::make_shared<zuda::testing::TestPlatform>(),
            [this](Window&, App&) {
              zuda::components::Div root = zuda::testing::sized_box(400, 300);
              // `child` consumes the Div and returns it, hence the move and the assignment back.
              if (shown) root = std::move(root).child(*shown);
              return root;
            },
            zuda::testing::ScenarioRoot::View, [variant](App& app) { set_themes(app, variant); }) {}

  // The return type is a plain `auto`, so results come out by value and entities stay usable after
  // the update ends.
  template <typename F>
  auto in_window(F&& f) {
    return scenario.update([&](Window& window, App& app) { return f(window, app); });
  }
};

// Who heard which event, in order, and where each changed text was stored.
struct Log {
  // One entry per event, such as "inner changed x": the listener's name followed by the kind of
  // event and its text.
  std::vector<std::string> heard;
  // Addresses of the text buffers, compared as pointers and not as strings. Equal entries mean the
  // same storage, not merely equal characters.
  std::vector<const char*> storage;

  // The callback keeps a pointer to this Log, so the Log must outlive the subscriptions. The tests
  // declare it before them, which destroys it after them.
  auto listener(std::string who) {
    return [this, who = std::move(who)](const TextInputEvent& event, App&) {
      // `get_if` gives null for every alternative other than Changed, and all of those are logged
      // as " focus".
      const auto* changed = std::get_if<TextInputEvent::Changed>(&event.value);
      heard.push_back(who + (changed ? " changed " + std::string(std::string_view(changed->text)) : " focus"));
      if (changed) storage.push_back(changed->text.data());
    };
  }
};

// Inserts "x" through the input's text replacement call. With no range given, the text goes in at
// the input's own current position instead of at a place chosen by the caller.
template <typename Input>
void type_x(const Entity<Input>& input, KitWindow& w) {
  w.in_window([&](Window& window, App& app) {
    input.update(app, [&](Input& inner, zuda::entity::Context<Input>& cx) {
      inner.replace_text_in_range(std::nullopt, "x", window, cx);
    });
  });
}

// The kit's listener is subscribed first, so hearing "inner" first shows that the order comes from
// the forwarding and not from the order of subscription.
TEST(KitTextArea, ATypedCharacterReachesTheKitAreaOnceAfterTheInnerOneWithTheSameText) {
  KitWindow w;
  Log log;
  std::vector<zuda::subscription::Subscription> subscriptions;
  const auto [kit, inner] = w.in_window([&](Window& window, App& app) {
    Entity<TextArea> kit = text_area_entity(window, app);
    Entity<headless::text_area::TextArea> inner = kit.read(app).skin().read(app).text_area();
    subscriptions.push_back(app.on_notify_entity_event<TextInputEvent>(kit, log.listener("kit")));
    subscriptions.push_back(app.on_notify_entity_event<TextInputEvent>(inner, log.listener("inner")));
    return std::pair(kit, inner);
  });
  w.shown = zuda::element::AnyView(kit);
  w.scenario.redraw();

  type_x(inner, w);
  EXPECT_EQ(log.heard, (std::vector<std::string>{"inner changed x", "kit changed x"}));
  ASSERT_EQ(log.storage.size(), 2u);
  // Comparing the addresses shows that forwarding the event did not duplicate the characters.
  EXPECT_EQ(log.storage[0], log.storage[1]) << "the copy shares the text";

  // Editing through the kit entity edits what the inner area draws.
  w.in_window([&](Window&, App& app) {
    // The write goes to the kit area and the read to the inner area's state, within one update, so
    // no later synchronisation step could hide two separate states.
    kit.update(app, [](TextArea& area, auto& cx) { area.set_text_("set on the kit", cx.app()); });
    EXPECT_EQ(std::string_view(inner.read(app).state()->borrow()->text), "set on the kit");
  });
}

// Three levels are checked here: inner field, skin, kit. The subscriptions are made in the
// opposite order to the one expected. The field is never put in the window, so forwarding does not
// depend on its being drawn.
TEST(KitTextField, ItsEventComesAfterTheSkinsWhichComesAfterTheInnerFields) {
  KitWindow w;
  Log log;
  std::vector<zuda::subscription::Subscription> subscriptions;
  const auto [kit, inner] = w.in_window([&](Window& window, App& app) {
    Entity<TextField> kit = text_field_entity(window, app);
    const auto& skin = kit.read(app).skin();
    Entity<headless::text_field::TextField> inner = skin.read(app).text_field();
    subscriptions.push_back(app.on_notify_entity_event<TextInputEvent>(kit, log.listener("kit")));
    subscriptions.push_back(app.on_notify_entity_event<TextInputEvent>(skin, log.listener("skin")));
    subscriptions.push_back(app.on_notify_entity_event<TextInputEvent>(inner, log.listener("inner")));
    return std::pair(kit, inner);
  });
  type_x(inner, w);
  EXPECT_EQ(log.heard, (std::vector<std::string>{"inner changed x", "skin changed x", "kit changed x"}));
}

// The inner area raises its event before the kit entity exists, but both happen inside one update.
// The kit must start with what comes after that update, or a new wrapper would replay old changes.
TEST(KitTextArea, AnEventOfTheUpdateThatMadeTheKitEntityIsNotForwarded) {
  KitWindow w;
  Log log;
  std::vector<zuda::subscription::Subscription> subscriptions;
  const auto [kit, inner] = w.in_window([&](Window& window, App& app) {
    Entity<headless::text_area::TextArea> inner = headless::text_area::text_area_entity(window, app);
    inner.update(app, [](auto& area, auto& cx) { area.set_text_notify_("before", cx); });
    // Wraps the existing inner area instead of making a new one, which is what lets an event
    // precede the kit entity.
    Entity<TextArea> kit =
        app.new_entity<TextArea>([&](zuda::entity::Context<TextArea>& cx) { return TextArea::new_from_entity(inner, cx); });
    subscriptions.push_back(app.on_notify_entity_event<TextInputEvent>(kit, log.listener("kit")));
    return std::pair(kit, inner);
  });
  EXPECT_TRUE(log.heard.empty());
  type_x(inner, w);
  // The event carries the whole text, not just the typed part. "x" stands in front because the
  // insertion position is still at the start after "before" was set, giving "xbefore".
  EXPECT_EQ(log.heard, std::vector<std::string>{"kit changed xbefore"}) << "later events are";
}

// Creating the input and drawing it both happen inside the lambda, so the test accepts a stop at
// either step.
TEST(KitTextInputsDeathTest, StopUnderTheQuilletSkin) {
  const auto draw = [](bool area) {
    KitWindow w(xtheme::ThemeVariant::Quillet);
    w.in_window([&](Window& window, App& app) {
      // The two entities have different types, so both branches are wrapped in AnyView to give the
      // conditional one type.
      w.shown = area ? zuda::element::AnyView(text_area_entity(window, app))
                     : zuda::element::AnyView(text_field_entity(window, app));
    });
    w.scenario.redraw();
  };
  EXPECT_DEATH(draw(false), "not yet implemented");
  EXPECT_DEATH(draw(true), "not yet implemented");
}

}  // namespace
}  // namespace lomira_ui::components
