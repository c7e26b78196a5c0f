// The picker opened from its trigger on the headless platform: which rows
// a search keeps and which one is highlighted, the disabled row the keys
// pass over, the empty state, a choice, and the trigger's own look.

#include "ai_ui/provider_model_select/content.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ai_ui/provider_model_select/trigger.h"
#include "headless/testing/popper.h"
#include "headless/testing/text_input.h"
#include "lomira_ui/xtheme/theme.h"
#include "quillet_ui/xtheme/theme.h"
#include "radix_themes/xtheme/theme.h"
#include "xsystem/xtheme/radius.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/testing/element_locator.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/window/window.h"

namespace ai_ui::provider_model_select {
namespace {

using ai::provider::Member;
using ai::provider::Provider;
using ai::provider::ProviderModel;
using geometry::Bounds;
using geometry::Pixels;
using zuda::app::App;
using zuda::entity::Entity;
using zuda::testing::box_at;
using zuda::window::Window;

// Serves as the description of the one model without a key, which is what gives its row a tooltip.
constexpr std::string_view kNoKey = "Provide your Anthropic API key in settings to continue";

// The id doubles as the name, so one string serves for searching, for choosing the current model
// and for checking a choice.
ProviderModel listed_model(Member member, std::string_view id, bool enabled = true,
                    std::optional<xstd::SharedString> description = std::nullopt) {
  return ProviderModel(Provider(member, nullptr), ai::api::LanguageModel{.id = xstd::SharedString(id),
                                                                        .name = xstd::SharedString(id),
                                                                        .description = std::move(description),
                                                                        .is_enabled = enabled});
}

// As the application state lists them; Claude Sonnet's provider has no key.
std::vector<ProviderModel> picker_models() {
  // The tests rely on these positions: GPT-4o is 0, the disabled Claude Sonnet 1, Claude Haiku 2
  // and Grok 3 is 3. Reordering or inserting a model changes the expected indices below.
  return {listed_model(Member::OpenAI, "GPT-4o"), listed_model(Member::Anthropic, "Claude Sonnet", false, xstd::SharedString(kNoKey)),
          listed_model(Member::Anthropic, "Claude Haiku"), listed_model(Member::XAI, "Grok 3")};
}

// Holds its own copies of the ids given to the choice callback; the defaulted comparison lets a
// test compare the whole vector of choices at once.
struct Choice {
  std::string provider_id;
  std::string model_id;
  friend bool operator==(const Choice&, const Choice&) = default;
};

// A picker whose trigger stands at (100, 500); each opening builds a new
// list for the current ids, recording the choices.
struct Picker {
  // Both ids are handed to the content when the popper builds it, so they decide which row that
  // opening highlights.
  std::optional<xstd::SharedString> provider_id;
  std::optional<xstd::SharedString> model_id;
  // Empty until the scenario's setup callback runs, since creating the entity needs an App.
  std::optional<ProviderModels> models;
  // Set when the popper builds its content. The helpers and tests that dereference it therefore
  // need open() to have run first.
  std::optional<Entity<Content>> list;
  std::vector<Choice> chosen;
  // Declared last so that the members its callbacks use are constructed before it and destroyed
  // after it. Those callbacks capture `this`, so a Picker must stay where it was constructed.
  headless::testing::PopperScenario scenario;

  Picker(std::optional<xstd::SharedString> provider, std::optional<xstd::SharedString> model,
         std::vector<ProviderModel> listed = picker_models())
      : provider_id(std::move(provider)),
        model_id(std::move(model)),
        scenario([this](Window&, App&) { return window_box(); },
                 [this, listed = std::move(listed)](App& app) mutable {
                   // The themes are set as globals before the list entity is made and filled, all
                   // within the scenario's setup.
                   app.set_global(radix_themes::xtheme::Theme());
                   app.set_global(quillet_ui::xtheme::Theme());
                   app.set_global(lomira_ui::xtheme::Theme(lomira_ui::xtheme::ThemeVariant::Radix,
                                                           radix_themes::xtheme::Theme(), quillet_ui::xtheme::Theme()));
                   models.emplace(provider_models_entity(app));
                   // Moves the models out of the callback's capture, which is why the lambda is
                   // mutable and can supply them just once.
                   replace_provider_models(*models, std::move(listed), app);
                 }) {}

  // The popper trigger is given no current model, whatever ids the Picker holds; those ids go to
  // the content instead.
  zuda::components::Div window_box() {
    return box_at(0, 0, 800, 600)
        .child(box_at(100, 500, 300, 40)
                   .child(lomira_ui::components::select_root("ProviderModelSelect")
                              .set_popper_trigger(provider_model_select_trigger(nullptr, 8.0f))
                              .on_popper_content([this](Window& window, App& app) {
                                // Stored as well as returned, so that the tests can read the state
                                // of the very list that is on screen.
                                list = provider_model_select_content_entity(
                                    provider_id, model_id, *models, window, app,
                                    [this](xstd::SharedString provider, xstd::SharedString model, Window&, App&) {
                                      chosen.push_back({std::string(provider.view()), std::string(model.view())});
                                    });
                                return list;
                              })));
  }

  // Draws a frame first, because the trigger's bounds come from a drawn element, then opens 10
  // pixels inside its corner. If the trigger is not found, the zero bounds lead to (10, 10), which
  // lies outside the box at (100, 500).
  void open() {
    scenario.pointer().redraw();
    const Bounds<Pixels> trigger =
        scenario.pointer().element_bounds({"ProviderModelSelectTrigger"}).value_or(Bounds<Pixels>{});
    scenario.open(trigger.origin.x.value + 10, trigger.origin.y.value + 10);
  }
  // The range of 1000 spans any text the tests typed before, so each search replaces the last one
  // instead of adding to it. A failed ASSERT returns from this helper but does not stop the
  // calling test.
  void search(std::string_view text) {
    headless::testing::InputMethod input(scenario.pointer().native());
    ASSERT_TRUE(input.replace_text_in_range(xstd::Range{0, 1000}, text)) << "the search field has the focus";
    scenario.settle();
  }

  // The rows of the last frame, of the first `listed`.
  std::size_t drawn_rows(std::size_t listed) {
    // Asks the window about each possible row index and sums the elements found, so rows that are
    // listed but not drawn add nothing. `listed` must cover the whole list, or rows further down
    // are missed.
    return scenario.update([&](Window& window, App&) {
      std::size_t rows = 0;
      for (std::size_t ix = 0; ix < listed; ++ix) rows += zuda::testing::element_count(window, {"SelectEntries", ix});
      return rows;
    });
  }

  // What the list's state holds, whether or not it is drawn. `rows` counts selectable rows and
  // `free_elements` the entries that are not items, such as the empty state; `focused_ix` is a
  // position among the rows currently kept.
  struct Shown {
    std::size_t rows = 0;
    std::size_t free_elements = 0;
    std::optional<std::size_t> focused_ix;
  };
  Shown shown() {
    return scenario.update([&](Window&, App& app) {
      auto state = list->read(app).state()->borrow();
      // Rows can come from two places: the row source, which may be null, and item entries held
      // directly. Both are added, so a search without matches gives 0 rows and 1 free element.
      Shown out{.rows = state->rows ? state->rows->count() : 0, .focused_ix = state->focused_ix};
      for (auto& e : state->entries) (e.as_item() ? out.rows : out.free_elements) += 1;
      return out;
    });
  }
};

TEST(ProviderModelSelectContent, ASearchKeepsRowsAndTheHighlightFollowsTheCurrentModel) {
  // Haiku is third in picker_models(), hence the highlight at 2 when the picker opens.
  Picker picker(xstd::SharedString("anthropic"), xstd::SharedString("Claude Haiku"));
  picker.open();
  ASSERT_EQ(picker.scenario.popper_count(), 1u);
  const Picker::Shown opened = picker.shown();
  EXPECT_EQ(opened.rows, 4u);
  EXPECT_EQ(opened.focused_ix, 2u) << "the current model, in the list's order";
  picker.scenario.update([&](Window&, App& app) {
    auto state = picker.list->read(app).state()->borrow();
    EXPECT_EQ(state->variant.value, 2);
    EXPECT_EQ(state->color_variant, 0) << "accent";
  });

  struct Case {
    std::string_view search;
    std::size_t rows;
    std::optional<std::size_t> focused_ix;
  };
  // The cases run in turn on one open picker. The highlight is a position among the kept rows, not
  // in the full list: Haiku moves from 2 to 1 once "claude" leaves just Sonnet and Haiku. The
  // final empty search shows that both the rows and the highlight come back after having been
  // lost.
  const Case cases[] = {
      {"claude", 2, 1},        // Sonnet, Haiku: still highlighted
      {"gpt", 1, std::nullopt},  // the current model is gone
      {"zzz", 0, std::nullopt},  // only the empty state
      {"", 4, 2},
  };
  for (const Case& c : cases) {
    picker.search(c.search);
    const Picker::Shown shown = picker.shown();
    EXPECT_EQ(shown.rows, c.rows) << "\"" << c.search << "\"";
    // The empty state is the single free element, and it must go again as soon as a row is kept.
    EXPECT_EQ(shown.free_elements, c.rows == 0 ? 1u : 0u) << "\"" << c.search << "\"";
    EXPECT_EQ(shown.focused_ix, c.focused_ix) << "\"" << c.search << "\"";
  }
}

// A frame draws the rows in view, however many models are listed: the
// opening, a hover move and a keystroke in the search draw as many rows
// with 5,000 models as with 50.
TEST(ProviderModelSelectContent, OnlyTheRowsInViewAreDrawn) {
  struct Drawn {
    std::size_t opened;
    std::size_t hovered;
    std::size_t searched;
  };
  // Builds a fresh picker for each count, so the two runs share no search text, hover or scroll
  // position.
  const auto drawn = [](std::size_t count) {
    std::vector<ProviderModel> listed;
    for (std::size_t ix = 0; ix < count; ++ix) listed.push_back(listed_model(Member::OpenAI, "Model " + std::to_string(ix)));
    Picker picker(std::nullopt, std::nullopt, std::move(listed));
    picker.open();
    Drawn rows{.opened = picker.drawn_rows(count), .hovered = 0, .searched = 0};
    // Index 2 has to be among the rows in view, as hovering needs a drawn element.
    picker.scenario.pointer().hover_element({"SelectEntries", 2});
    rows.hovered = picker.drawn_rows(count);
    picker.search("model");  // keeps every row
    rows.searched = picker.drawn_rows(count);
    // Guards the comparison: equal drawn counts would mean little if the search had dropped models
    // from the longer list.
    EXPECT_EQ(picker.shown().rows, count) << "every model is listed";
    return rows;
  };
  const Drawn few = drawn(50);
  const Drawn many = drawn(5000);
  EXPECT_GT(few.opened, 0u);
  // If all 50 rows fitted in the panel, the shorter list would be drawn whole and would say
  // nothing about a limit.
  EXPECT_LT(few.opened, 50u) << "the panel shows fewer than 50 rows";
  EXPECT_EQ(many.opened, few.opened);
  EXPECT_EQ(many.hovered, few.hovered);
  EXPECT_EQ(many.searched, few.searched);
}

// The rows a frame makes, counted, over the rows the list holds.
class CountedRows final : public headless::select::SelectRows<lomira_ui::components::SelectItem> {
 public:
  // Shares ownership of the wrapped rows but merely points at the counter, which must stay alive
  // for as long as rows are made.
  CountedRows(std::shared_ptr<const SelectRows> rows, std::size_t* made) : rows_(std::move(rows)), made_(made) {}
  std::size_t count() const override { return rows_->count(); }
  bool is_enabled(std::size_t ix) const override { return rows_->is_enabled(ix); }
  lomira_ui::components::SelectItem make(std::size_t ix, const App& app) const override {
    // make() is const, yet it may change the count because the count lies behind a pointer and is
    // not part of this object.
    ++*made_;
    return rows_->make(ix, app);
  }

 private:
  std::shared_ptr<const SelectRows> rows_;
  std::size_t* made_;
};

// A keystroke with 5,000 models builds no row: the list holds the kept
// models, and a frame makes only the rows it shows.
TEST(ProviderModelSelectContent, AKeystrokeBuildsOnlyTheRowsInView) {
  constexpr std::size_t kListed = 5000;
  std::vector<ProviderModel> listed;
  for (std::size_t ix = 0; ix < kListed; ++ix) listed.push_back(listed_model(Member::OpenAI, "Model " + std::to_string(ix)));
  Picker picker(std::nullopt, std::nullopt, std::move(listed));
  picker.open();
  // Types directly instead of calling Picker::search, which would also settle the scenario. The
  // field is still empty, so the range 0 to 0 simply inserts the text.
  headless::testing::InputMethod input(picker.scenario.pointer().native());
  ASSERT_TRUE(input.replace_text_in_range(xstd::Range{0, 0}, "model"));
  picker.scenario.update([&](Window&, App& app) {
    auto state = picker.list->read(app).state()->borrow();
    // Items stored in `entries` would mean a row had been built per model; the kept models should
    // be reachable through `rows` alone.
    EXPECT_TRUE(state->entries.empty()) << "no item built for a kept model";
    ASSERT_TRUE(state->rows);
    EXPECT_EQ(state->rows->count(), kListed) << "\"model\" keeps every one";
  });

  std::size_t made = 0;
  picker.scenario.update([&](Window&, App& app) {
    picker.list->update(app, [&](Content& list, auto&) {
      // Copies the shared pointer, so the borrow of the state ends with this statement and is not
      // held while set_rows_ puts the counting wrapper in place.
      std::shared_ptr<const headless::select::SelectRows<lomira_ui::components::SelectItem>> rows =
          list.state()->borrow()->rows;
      list.set_rows_(std::make_shared<const CountedRows>(std::move(rows), &made));
    });
  });
  // The wrapper went in after the keystroke, so the count covers rows made from here on, this
  // frame included.
  picker.scenario.pointer().redraw();
  const std::size_t drawn = picker.drawn_rows(kListed);
  EXPECT_GT(drawn, 0u);
  // A drawn row must have been made, while making one more for measuring is allowed; hence a lower
  // bound and not an exact number.
  EXPECT_GE(made, drawn);
  EXPECT_LT(made, 50u) << "the rows in view and one measured, not " << kListed;
}

// The application replaces its list while the picker is open: the rows
// shown keep the models they were made from, and the next keystroke searches
// the new list.
TEST(ProviderModelSelectContent, AListReplacedWhileOpenKeepsItsRowsUntilTheNextKeystroke) {
  Picker picker(std::nullopt, std::nullopt);
  picker.open();
  picker.search("claude");
  // Returns a copy of the shared pointer, which keeps the rows usable after the borrow of the
  // state has ended.
  const auto rows = [&](App& app) { return picker.list->read(app).state()->borrow()->rows; };
  picker.scenario.update([&](Window&, App& app) {
    // As many models as before: only the list's identity tells them apart.
    replace_provider_models(*picker.models,
                            {listed_model(Member::OpenAI, "GPT-4o"), listed_model(Member::Anthropic, "Claude Opus"),
                             listed_model(Member::XAI, "Grok 3"), listed_model(Member::OpenAI, "o3")},
                            app);
  });
  picker.scenario.update([&](Window&, App& app) {
    const auto kept = rows(app);
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->count(), 2u) << "Sonnet and Haiku, as searched";
    EXPECT_FALSE(kept->is_enabled(0)) << "Sonnet, without its provider's key";
    EXPECT_TRUE(kept->make(0, app).state().disabled) << "a row made now is still Sonnet's";
    EXPECT_TRUE(kept->is_enabled(1));
  });
  // Draws a frame after the replacement, while the picker still shows rows made from the old list.
  picker.scenario.pointer().redraw();

  // Differs from "claude" by one letter, so the text really changes and a new search runs.
  picker.search("claud");
  picker.scenario.update([&](Window&, App& app) {
    const auto searched = rows(app);
    ASSERT_TRUE(searched);
    ASSERT_EQ(searched->count(), 1u) << "Claude Opus, from the new list";
    EXPECT_TRUE(searched->is_enabled(0));
  });
}

TEST(ProviderModelSelectContent, TheEmptyStateIsAFadedBoxAtLeastTwelveRemWide) {
  Picker picker(std::nullopt, std::nullopt);
  picker.open();
  picker.search("zzz");
  // An absent panel gives zero bounds, which fail both checks below: 12 rem is 192 pixels and 8
  // rem is 128, at 16 pixels per rem.
  const Bounds<Pixels> panel =
      picker.scenario.pointer().element_bounds({"SelectContent"}).value_or(Bounds<Pixels>{});
  EXPECT_GE(panel.size.width.value, 12.0f * 16.0f);
  EXPECT_GE(panel.size.height.value, 8.0f * 16.0f);
}

TEST(ProviderModelSelectContent, IdsThatNameNoListedModelHighlightNothing) {
  struct Case {
    std::optional<xstd::SharedString> provider_id;
    std::optional<xstd::SharedString> model_id;
  };
  // In turn: no model id, no provider id, a model listed under another provider, and a model id in
  // the wrong case. Both ids have to match exactly, and on the same entry.
  const Case cases[] = {
      {xstd::SharedString("anthropic"), std::nullopt},
      {std::nullopt, xstd::SharedString("Claude Haiku")},
      {xstd::SharedString("open-ai"), xstd::SharedString("Claude Haiku")},
      {xstd::SharedString("anthropic"), xstd::SharedString("claude haiku")},
  };
  for (const Case& c : cases) {
    Picker picker(c.provider_id, c.model_id);
    picker.open();
    EXPECT_EQ(picker.shown().focused_ix, std::nullopt);
  }
}

TEST(ProviderModelSelectContent, ADisabledRowExplainsItselfAndTheKeysPassItOver) {
  // Starts on row 0, directly above the disabled row, so that a single step down has to deal with
  // it.
  Picker picker(xstd::SharedString("open-ai"), xstd::SharedString("GPT-4o"));
  picker.open();
  picker.scenario.update([&](Window&, App& app) {
    auto state = picker.list->read(app).state()->borrow();
    ASSERT_EQ(state->entry_count(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
      // Makes the row straight from the source, so its state can be checked without it being
      // drawn.
      const lomira_ui::components::SelectItem row = state->rows->make(i, app);
      EXPECT_EQ(row.state().disabled, i == 1) << i;
      EXPECT_EQ(row.state().interactivity.tooltip_builder.has_value(), i == 1) << "only a described model, " << i;
    }
  });
  // An ASSERT, because the step below proves a skip only if it starts from row 0.
  ASSERT_EQ(picker.shown().focused_ix, 0u);
  picker.scenario.pointer().key_down("down");  // the search field has the focus
  picker.scenario.settle();
  // One press goes from 0 to 2, as row 1 is the disabled Sonnet.
  EXPECT_EQ(picker.shown().focused_ix, 2u);
}

TEST(ProviderModelSelectContent, AClickOnARowHandsItsIdsToTheOwnerAndCloses) {
  Picker picker(std::nullopt, std::nullopt);
  picker.open();
  // Row 3 is Grok 3. With no search typed, a row's index equals its place in picker_models().
  picker.scenario.pointer().click_element({"SelectEntries", 3});
  // Lets the closing animation run out before the poppers are counted.
  picker.scenario.play(headless::testing::kPastAnimations);
  EXPECT_EQ(picker.chosen, (std::vector<Choice>{{"x-ai", "Grok 3"}}));
  EXPECT_EQ(picker.scenario.popper_count(), 0u);
}

// Builds triggers directly, without a window, and reads their state. The content differs with and
// without a model, while the face and the tooltip must be the same for both.
TEST(ProviderModelSelectTrigger, ShowsTheCurrentModelInTheAccentsSoftRoundFace) {
  const ProviderModel current = listed_model(Member::OpenAI, "GPT-4o");
  lomira_ui::components::SelectTrigger with_model = provider_model_select_trigger(&current, 8.0f);
  EXPECT_EQ(with_model.state_mut().children->size(), 1u) << "one row: icon and name";
  lomira_ui::components::SelectTrigger without = provider_model_select_trigger(nullptr, 8.0f);
  EXPECT_EQ(without.state_mut().children->size(), 0u);
  for (lomira_ui::components::SelectTrigger* trigger : {&with_model, &without}) {
    const headless::button::ButtonState& button = trigger->state_mut();
    EXPECT_EQ(button.radius, xsystem::xtheme::Radius::full());
    EXPECT_EQ(button.color_variant, 0);
    EXPECT_EQ(button.button_variant, headless::button::ButtonVariant::Tinted);
    EXPECT_TRUE(button.interactivity.tooltip_builder.has_value()) << "\"Select model\"";
  }
}

// The picker is never opened here; one redraw is enough to give the trigger bounds. The minimum is
// 12 times 16, or 192 pixels, and a missing trigger fails with a width of 0.
TEST(ProviderModelSelectTrigger, WithoutAModelIsStillTwelveRemWide) {
  Picker picker(std::nullopt, std::nullopt);
  picker.scenario.pointer().redraw();
  const Bounds<Pixels> trigger =
      picker.scenario.pointer().element_bounds({"ProviderModelSelectTrigger"}).value_or(Bounds<Pixels>{});
  EXPECT_GE(trigger.size.width.value, 12.0f * 16.0f);
}

}  // namespace
}  // namespace ai_ui::provider_model_select
