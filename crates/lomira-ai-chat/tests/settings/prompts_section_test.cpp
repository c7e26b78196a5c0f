// The prompts page over the seeded library on a real SQLite file: what the
// grid lists, the search, and the three commands clicked as a user would,
// including what the page says when the database refuses.

#include "lomira_ai_chat/settings/prompts_section.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../operations_support.h"
#include "headless/xinit/init.h"
#include "lomira_ai_chat/app_asset_manager.h"
#include "lomira_ai_chat/chat_db/prompt.h"
#include "lomira_ai_chat/xsettings/prompt.h"
#include "lomira_ui/xtheme/theme.h"
#include "quillet_ui/xtheme/theme.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/app/app_manager.h"
#include "zuda/components/window_root.h"
#include "zuda/element/any_view.h"
#include "zuda/testing/element_locator.h"
#include "zuda/testing/test_platform.h"
#include "zuda/testing/test_window.h"
#include "zuda/window/window_builder.h"

namespace lomira_ai_chat::settings {
namespace {

using ::testing::ElementsAre;
using tests::ChatApp;
using xmodels::Prompt;
using zuda::App;
using zuda::element::ElementId;
using zuda::testing::IdPath;

std::vector<Prompt> named(std::initializer_list<std::pair<std::int64_t, const char*>> prompts) {
  std::vector<Prompt> out;
  for (const auto& [id, name] : prompts) out.push_back(Prompt{.id = id, .name = xstd::SharedString(std::string(name)), .content = {}, .score = 0});
  return out;
}

std::vector<std::int64_t> ids_of(std::span<const PromptRow> rows) {
  std::vector<std::int64_t> ids;
  for (const PromptRow& row : rows) ids.push_back(row.id);
  return ids;
}

// Names only; best score first; equal scores in list order; the text as typed.
TEST(PromptRows, TheSearchMatchesNamesOnlyBestFirstEqualScoresInOrder) {
  // Prompts 2 and 4 share a name, so their order in the result shows how ties are settled. "this"
  // occurs only in the content of prompt 2, and " writer" keeps its leading blank, which neither
  // "Writer" has; both searches find nothing.
  std::vector<Prompt> prompts = named({{1, "Translator"}, {2, "Writer"}, {3, "Travel planner"}, {4, "Writer"}});
  prompts[1].content = xstd::SharedString("translate this");
  const struct {
    const char* search;
    std::vector<std::int64_t> ids;
  } cases[] = {
      {"", {1, 2, 3, 4}},
      {"translator", {1}},
      {"writer", {2, 4}},
      {"this", {}},
      {" writer", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ids_of(prompt_rows_from_search_text(prompts, c.search)), c.ids) << c.search;

  // rows[1] is prompt 2. Its name is in cell 1 and its content in cell 2, while cell 3 carries no
  // value, so code that reads the cells must allow for an empty one.
  const std::vector<PromptRow> rows = prompt_rows_from_search_text(prompts, "");
  ASSERT_EQ(rows[1].cells.size(), 4u);
  EXPECT_EQ(rows[1].cells[1], xvalue::Value(xstd::SharedString("Writer")));
  EXPECT_EQ(rows[1].cells[2], xvalue::Value(xstd::SharedString("translate this")));
  EXPECT_EQ(rows[1].cells[3], std::nullopt);
}

// The settings page in a window of the chat application's test platform,
// over the library read from the database as the chat window reads it.
class PromptsPage {
 public:
  PromptsPage() {
    // Read before the app is borrowed below, then moved into the library, so the section is built
    // over a list that is already filled.
    std::vector<Prompt> stored = tests::ok(f.wait(chat_db::read_prompts()));
    auto opened = f.cell->borrow_mut()->update_app([&](zuda::AppManager& manager) {
      App& app = manager.app();
      // Initialisation, assets and both theme globals are in place before new_window, whose
      // builder creates the section.
      headless::xinit::init(app);
      app.set_asset_manager(std::make_shared<AppAssetManager>());
      app.set_global(radix_themes::xtheme::Theme());
      app.set_global(lomira_ui::xtheme::Theme(lomira_ui::xtheme::ThemeVariant::Radix, radix_themes::xtheme::Theme(),
                                              quillet_ui::xtheme::Theme().set_density(0)));
      // The section takes the library by reference to its contents, so the library has to exist
      // before the window's builder runs.
      library.emplace(PromptLibrary{PromptList(app), lomira_ui::components::toaster_entity(app)});
      library->prompts.replace(std::move(stored), app);
      return manager.new_window(zuda::window::window_builder([&](zuda::Window& window, App& app) {
        section = prompts_section_entity(*library, geometry::px(48), window, app);
        return zuda::components::WindowRoot(zuda::element::AnyView(*section));
      }));
    });
    handle = *opened;
    (void)f.cell->borrow_mut()->update_window(*handle, [&](zuda::Window& window, App&) {
      root = zuda::components::window_root_of(window);
    });
    native().simulate_resize({geometry::px(900), geometry::px(900)}, 1.0f);
    // click finds its targets by the bounds in a drawn frame, so one is drawn at the new size
    // before a test starts.
    frame();
    // Frames also come while serve_until waits, so the drawers' fades run
    // their course there as they do on screen.
    f.platform->run_frame_tickers();
  }

  zuda::testing::TestWindow& native() { return *f.platform->window(*handle); }
  void frame() { native().simulate_request_frame(true); }

  // Enters an update of the app and passes on what the body returns. Helpers that take an App& are
  // for code already inside an update, such as a serve_until condition; their forms without
  // arguments come through here.
  template <typename F>
  auto in_app(F&& body) {
    return f.update([&](App& app) { return body(app); });
  }

  // The ids the grid shows, after the search has narrowed and ordered them.
  std::vector<std::int64_t> shown() {
    return in_app([&](App& app) { return ids_of(section->read(app).store().read(app).rows()); });
  }
  // The ids in the library's own order, whatever the search text is. Comparing them with shown()
  // separates a change of the list from a change of the view.
  std::vector<std::int64_t> listed(App& app) const {
    std::vector<std::int64_t> ids;
    for (const auto& prompt : library->prompts.entities(app)) ids.push_back(prompt.read(app).id);
    return ids;
  }
  std::vector<std::int64_t> listed() {
    return in_app([&](App& app) { return listed(app); });
  }
  // The texts of the toasts now in the toaster. The tests use the count as well as the wording,
  // since a failed command should leave exactly one.
  std::vector<std::string> toasts(App& app) const {
    std::vector<std::string> messages;
    for (const auto& toast : library->toaster.read(app).toast_entities().entities(app)) {
      messages.emplace_back(toast.read(app).state_ref()->message.view());
    }
    return messages;
  }
  std::vector<std::string> toasts() {
    return in_app([&](App& app) { return toasts(app); });
  }

  // Sets the field through its entity instead of typing keys, using the setter that notifies, and
  // draws a frame before the caller looks at the rows.
  void search(const char* text) {
    in_app([&](App& app) {
      section->read(app).search().update(app, [&](lomira_ui::components::TextField& field, auto& cx) {
        field.set_text_notify_(xstd::SharedString(std::string(text)), cx);
      });
    });
    frame();
  }

  // A press and release at the centre of the element whose ids end the
  // path. Both meet the frame the bounds come from, with no frame between
  // them: a dialog still sliding in is where it was found.
  bool click(IdPath ids) {
    std::optional<geometry::Bounds<geometry::Pixels>> bounds;
    (void)f.cell->borrow_mut()->update_window(*handle, [&](zuda::Window& window, App&) {
      bounds = zuda::testing::element_bounds(window, ids);
    });
    // With no such element in the window no input is sent, and the caller learns it from the
    // result. True means only that the element was found and pressed, not that a command ran.
    if (!bounds) return false;
    // For an element at x 100 that is 40 wide, the press lands at x 120.
    const geometry::Point<geometry::Pixels> centre{bounds->origin.x + bounds->size.width / 2.0f,
                                                   bounds->origin.y + bounds->size.height / 2.0f};
    native().simulate_input(zuda::mouse::MouseDownEvent{.button = zuda::mouse::MouseButton::Left,
                                                        .position = centre, .modifiers = {}, .click_count = 1,
                                                        .first_mouse = false});
    native().simulate_input(zuda::mouse::MouseUpEvent{.button = zuda::mouse::MouseButton::Left, .position = centre,
                                                      .modifiers = {}, .click_count = 1});
    frame();
    return true;
  }

  // The floating contents in the window: a dismissed drawer stays there,
  // over the page, until its fade has ended.
  std::size_t poppers(App& app) const { return root->read(app).popper_contents().size(); }

  // Tells whether the condition came to hold. A frame is drawn in either case, so the next click
  // works on current bounds.
  bool serve_until(ChatApp::Condition holds) {
    const bool held = f.serve_until(std::move(holds));
    frame();
    return held;
  }

  // Declared first and so destroyed last: the entities and handles below are released while the
  // app still exists. They are optional because they can be filled only once the app is running.
  ChatApp f{ChatApp::kVirtualTime};
  std::optional<PromptLibrary> library;
  std::optional<zuda::Entity<PromptsSection>> section;
  std::optional<zuda::windowing::AnyWindowHandle> handle;
  std::optional<zuda::Entity<zuda::components::WindowRoot>> root;
};

TEST(PromptsSection, TheSeedsInStoredOrderAndTheSearchNarrowsThem) {
  PromptsPage page;
  const std::vector<std::int64_t> listed = page.listed();
  // The number of seeded prompts. The 219 and 218 in later tests depend on it and change along
  // with it.
  ASSERT_EQ(listed.size(), 218u);
  EXPECT_EQ(page.shown(), listed);

  // Copied into a string, because the view points into the prompt's own text and is used here
  // after the update has ended.
  const std::string name = page.in_app([&](App& app) {
    return std::string(page.library->prompts.entities(app).front().read(app).name.view());
  });
  page.search(name.c_str());
  ASSERT_FALSE(page.shown().empty());
  EXPECT_EQ(page.shown().front(), listed.front()) << "the exact name is the best match";

  page.search("zzqzzqzzq");
  EXPECT_TRUE(page.shown().empty());
  page.search("");
  EXPECT_EQ(page.shown(), listed) << "every row back";
}

TEST(PromptsSection, CreateWithEmptyFieldsListsAnEmptyNamedPromptFirstOnceStored) {
  PromptsPage page;
  ASSERT_TRUE(page.click({"NewPrompt", "NewPrompt"}));
  ASSERT_TRUE(page.click({"Create"}));
  // Its backdrop takes the clicks until the drawer has faded out.
  ASSERT_TRUE(page.serve_until([&](App& app) { return page.poppers(app) == 0; }));
  // Finding the button does not prove that the press reached it; the count of one popper on the
  // next line does.
  EXPECT_TRUE(page.click({"NewPrompt", "NewPrompt"})) << "the drawer closed first";
  EXPECT_EQ(page.in_app([&](App& app) { return page.poppers(app); }), 1u) << "a new drawer";
  page.click({"Cancel"});
  // The new prompt joins the list only after the insert has finished, so the test waits for 218 +
  // 1 entries instead of looking straight after the click.
  ASSERT_TRUE(page.serve_until([&](App& app) { return page.listed(app).size() == 219; }));
  const std::int64_t created = page.listed().front();
  EXPECT_EQ(page.shown().front(), created);
  // The brackets make an empty name visible as "[]". A NULL name would turn the whole
  // concatenation into NULL and fail the comparison.
  EXPECT_THAT(tests::run(page.f, tests::stored(fmt::format("SELECT '[' || name || ']' FROM prompts WHERE id = {}", created))),
              ElementsAre("[]"));
  EXPECT_TRUE(page.toasts().empty());
}

// An edit stored while a search is active: the row takes the new name and
// leaves the grid once the name no longer matches.
TEST(PromptsSection, AnEditedRowLeavesASearchItNoLongerMatches) {
  PromptsPage page;
  const std::int64_t first = page.listed().front();
  const std::string name = page.in_app([&](App& app) {
    return std::string(page.library->prompts.entities(app).front().read(app).name.view());
  });
  page.search(name.c_str());
  ASSERT_EQ(page.shown().front(), first);

  // Calls the command directly instead of going through the edit drawer. The task is detached, so
  // it runs on while serve_until waits for its effect on the list.
  page.in_app([&](App& app) {
    xsettings::update_prompt(first, xstd::SharedString("qqq renamed"), xstd::SharedString("new content"),
                             page.library->prompts, app)
        .detach();
  });
  ASSERT_TRUE(page.serve_until([&](App& app) {
    return page.library->prompts.entities(app).front().read(app).name.view() == "qqq renamed";
  }));
  // Other prompts may still match the old name, so the grid need not be empty; it is enough that
  // the edited one no longer leads it.
  EXPECT_TRUE(page.shown().empty() || page.shown().front() != first) << "no longer matches the search";
  page.search("qqq renamed");
  ASSERT_FALSE(page.shown().empty());
  EXPECT_EQ(page.shown().front(), first);
}

TEST(PromptsSection, DeleteAsksFirstCancelKeepsAndConfirmRemovesOnceStored) {
  PromptsPage page;
  const std::vector<std::int64_t> listed = page.listed();
  const std::int64_t first = listed.front();
  // The path names the row by its position in the grid, not by the prompt's id. Without a search,
  // row 0 is the first prompt of the list.
  ASSERT_TRUE(page.click({ElementId("Row", std::size_t{0}), 0u, "DeletePrompt", "DeletePrompt"}));
  ASSERT_TRUE(page.click({"Cancel"}));
  EXPECT_EQ(page.listed().front(), first);
  // Its backdrop takes the clicks until the dialog has faded out.
  ASSERT_TRUE(page.serve_until([&](App& app) { return page.poppers(app) == 0; }));

  ASSERT_TRUE(page.click({ElementId("Row", std::size_t{0}), 0u, "DeletePrompt", "DeletePrompt"}));
  ASSERT_TRUE(page.click({"Delete"}));
  // Compared with the size taken at the start, as the row goes only once the deletion is stored.
  // The query below then confirms that the database agrees with the list.
  ASSERT_TRUE(page.serve_until([&](App& app) { return page.listed(app).size() == listed.size() - 1; }));
  EXPECT_NE(page.shown().front(), first);
  EXPECT_THAT(tests::run(page.f, tests::stored(fmt::format("SELECT count(*) FROM prompts WHERE id = {}", first))),
              ElementsAre("0"));
}

TEST(PromptsSection, ARefusedInsertShowsOneToastAndLeavesTheList) {
  PromptsPage page;
  // From here on SQLite aborts each insert into prompts, while the seeds already stored stay
  // readable. The page is built first, so its own setup is not affected.
  tests::run(page.f, tests::execute({"CREATE TRIGGER refuse BEFORE INSERT ON prompts BEGIN SELECT RAISE(ABORT, 'refused'); END"}));
  ASSERT_TRUE(page.click({"NewPrompt", "NewPrompt"}));
  ASSERT_TRUE(page.click({"Create"}));
  ASSERT_TRUE(page.serve_until([&](App& app) { return !page.toasts(app).empty(); }));
  EXPECT_EQ(page.toasts().size(), 1u);
  // Still the seeded count: the prompt that could not be stored was not left in the list.
  EXPECT_EQ(page.listed().size(), 218u);
}

TEST(PromptsSection, EditingAPromptDeletedMeanwhileSaysPromptNotFound) {
  PromptsPage page;
  const std::int64_t first = page.listed().front();
  // Deleted behind the page's back: the library still lists the prompt, so its row can be clicked
  // and the drawer opened. Only the save discovers that there is no row left to update.
  tests::run(page.f, tests::execute({fmt::format("DELETE FROM prompts WHERE id = {}", first)}));
  ASSERT_TRUE(page.click({ElementId("Row", std::size_t{0}), 0u, "EditPrompt", "EditPrompt"}));
  ASSERT_TRUE(page.click({"Save"}));
  ASSERT_TRUE(page.serve_until([&](App& app) { return !page.toasts(app).empty(); }));
  EXPECT_THAT(page.toasts(), ElementsAre("Prompt not found"));
}

}  // namespace
}  // namespace lomira_ai_chat::settings
