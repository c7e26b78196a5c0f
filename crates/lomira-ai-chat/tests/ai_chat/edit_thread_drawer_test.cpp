// The thread settings drawers in a window, driven by the pointer and keys
// over a real database: the rows and how the drawers close, each control's
// choice in memory and in the thread's row, the text inputs' writes at blur
// and at closing, and the transient thread's values reaching the row of
// the thread its conversation stores.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ai_chat/thread_drawer_support.h"
#include "ai/provider/provider.h"
#include "lomira_ai_chat/xai_chat/create_conversation.h"

namespace lomira_ai_chat::tests::thread_drawer {
namespace {

using ai::api::ReasoningEffort;
using SelectList = lomira_ui::components::SelectContent<lomira_ui::components::SelectItem>;

// The y of the box's upper edge in pixels, the one number the row order check compares.
float top(const geometry::Bounds<geometry::Pixels>& b) { return b.origin.y.value; }

// The mark of the open select list (the last content in the popper layer).
std::optional<std::size_t> marked_option(ThreadDrawer& t) {
  // Looks only at the last content of the popper layer, so a list must have been opened first;
  // back() needs at least one content. An empty result has two meanings: the last content is no
  // select list, or the list is open and marks nothing, as with a context limit of 25.
  return t.scenario->update([](Window& window, App& app) -> std::optional<std::size_t> {
    const auto& contents = zuda::components::window_root_of(window).read(app).popper_contents();
    const auto list = contents.back().view.entity().downcast<SelectList>();
    if (!list) return std::nullopt;
    return list->read(app).state()->borrow()->selected_ix;
  });
}

// A press and release at `fraction` of the slider `id`'s width.
void press_slider(ThreadDrawer& t, const char* id, float fraction) {
  // The bounds come from the drawer as it is laid out now, so the drawer has to be open.
  const auto slider = t.bounds({zuda::element::ElementId(xstd::SharedString(std::string(id)))});
  // A fraction of 0 is the slider's left edge and 1 its right edge; the slider itself turns the
  // position into a step, so 0.25 on a range of 0 to 1 ends at 0.3.
  const float x = slider.origin.x.value + slider.size.width.value * fraction;
  const float y = slider.origin.y.value + slider.size.height.value / 2;
  t.scenario->click(x, y);
  t.settle();
}

// A model of a local server.
ai::provider::ProviderModel local_model(const char* id, bool reasons = false) {
  // The id doubles as the display name, and the model is enabled. Reasoning support is off unless
  // asked for, which the reasoning effort test relies on.
  return ai::provider::ProviderModel(ai::provider::Provider(ai::provider::Member::LMStudio, nullptr),
                                     ai::api::LanguageModel{.id = xstd::SharedString(std::string_view(id)),
                                                            .name = xstd::SharedString(std::string_view(id)),
                                                            .is_reasoning_supported = reasons,
                                                            .is_enabled = true});
}
ai::provider::ProviderModel reasoning_model() { return local_model("thinker", true); }

// Offers `models` in the application state.
void offer(ThreadDrawer& t, const std::vector<ai::provider::ProviderModel>& models) {
  t.f.update([&](App& app) {
    // replace_provider_models takes the whole new list, so the models already there are copied
    // first and the new ones appended behind them; passing `models` alone would drop the others.
    const auto& list = t.app_state->read(app).provider_model_vec_entity;
    std::vector<ai::provider::ProviderModel> offered = *list.read(app);
    offered.insert(offered.end(), models.begin(), models.end());
    ai_ui::provider_model_select::replace_provider_models(list, std::move(offered), app);
  });
}

// The rows top to bottom, the X only where `twin` has it, Escape closing it.
void expect_rows_in_order_and_escape(Twin twin) {
  // Shared by both twins, so that the stored and the transient drawer are held to the same rows in
  // the same order. The X is the one difference it allows.
  ThreadDrawer t(twin);
  t.open();
  ASSERT_EQ(t.drawer_count(), 1u);
  EXPECT_EQ(t.has_element("X"), twin == Twin::Stored) << "only a stored thread's drawer has its X";
  std::vector<float> tops;
  for (const char* id : {"ProviderModelSelectTrigger", "ReasoningEffortSelectTrigger", "MessageContextSelectTrigger", "OutputTokenLimit",
                         "SystemPrompt", "Temperature", "PresencePenalty", "FrequencyPenalty", "TopP"}) {
    tops.push_back(top(t.bounds({zuda::element::ElementId(xstd::SharedString(std::string(id)))})));
  }
  // Requires each top to be strictly below the one before. is_sorted alone would accept two rows
  // at the same height, so adjacent_find also has to find no equal neighbours.
  EXPECT_TRUE(std::ranges::is_sorted(tops) && std::ranges::adjacent_find(tops) == tops.end())
      << ::testing::PrintToString(tops);
  t.close_with_escape();
  EXPECT_EQ(t.drawer_count(), 0u);
}

TEST(ThreadDrawers, TheStoredDrawerShowsItsRowsInOrderAndClosesWithEscape) {
  expect_rows_in_order_and_escape(Twin::Stored);
}

TEST(ThreadDrawers, TheTransientDrawerShowsTheSameRowsWithoutTheXAndClosesWithEscape) {
  expect_rows_in_order_and_escape(Twin::Transient);
}

TEST(ThreadDrawers, TheStoredDrawersXClosesItAndTheRowKeepsWhatItHolds) {
  // The thread starts with a limit of 4 and nothing is changed in the drawer, so a row that no
  // longer reads 4 would mean that closing itself wrote something else.
  ThreadDrawer t(Twin::Stored, xmodels::TransientThread{.message_context_limit = 4});
  t.open();
  t.close_with_x();
  EXPECT_EQ(t.drawer_count(), 0u);
  EXPECT_TRUE(t.f.serve_until_stored(t.thread_reads("message_context_limit", "4")));
}

TEST(ThreadDrawers, TheContextLimitMarksTheCurrentOptionAndAChoiceIsStoredAndReadBack) {
  ThreadDrawer t;
  struct Case {
    std::optional<std::int64_t> limit;
    // The index of the option expected to be marked, or nothing where no option stands for the
    // limit.
    std::optional<std::size_t> marked;
  };
  // Option 0 is the unset limit, and a limit n from 0 to 10 sits at n + 1: 0 is at 1, 1 at 2 and
  // 10 at 11. 25 is beyond the options, so nothing is marked.
  for (const Case c : {Case{std::nullopt, 0}, Case{0, 1}, Case{1, 2}, Case{10, 11}, Case{25, std::nullopt}}) {
    SCOPED_TRACE(c.limit.value_or(-1));
    // Sets the limit on the thread in memory while the drawer is shut, so the drawer opened next
    // has to take its mark from the thread and not from an earlier choice.
    t.f.update([&](App& app) {
      t.thread->update(app, [&](xmodels::Thread& thread, auto&) { thread.settings.message_context_limit = c.limit; });
    });
    t.open();
    t.scenario->click_element({"MessageContextSelectTrigger"});
    t.settle();
    EXPECT_EQ(marked_option(t), c.marked);
    t.scenario->key_down("escape");  // the list
    t.settle();
    // Escape closes one layer at a time: the first press took the list, this one takes the drawer,
    // and the next case starts with neither open.
    t.close_with_escape();
  }

  t.open();
  // Index 4 is limit 3 by the same n + 1 rule. The choice is checked in memory first and then in
  // the row.
  t.choose("MessageContextSelectTrigger", 4);  // "Last 3 messages"
  EXPECT_EQ(t.settings().message_context_limit, 3);
  ASSERT_TRUE(t.f.serve_until_stored(t.thread_reads("message_context_limit", "3")));
  t.close_with_escape();

  t.replace_thread(t.read_back());  // as a restarted application reads it
  EXPECT_EQ(t.settings().message_context_limit, 3);
  t.open();
  t.scenario->click_element({"MessageContextSelectTrigger"});
  t.settle();
  // The thread now comes from the row, so this mark shows that the stored 3 leads back to option 4
  // without help from the earlier thread in memory.
  EXPECT_EQ(marked_option(t), 4u);
}

TEST(ThreadDrawers, TheReasoningEffortIsOffWithoutAReasoningModelAndStoresItsChoice) {
  ThreadDrawer t;
  t.open();
  // The click must change nothing here: the drawer stays the only thing counted.
  t.scenario->click_element({"ReasoningEffortSelectTrigger"});
  t.settle();
  EXPECT_EQ(t.drawer_count(), 1u) << "a thread without a model has no reasoning: the list stays shut";
  t.close_with_escape();

  const ai::provider::ProviderModel model = reasoning_model();
  offer(t, {model});
  // The thread names its model by provider id and model id together, so both are copied from the
  // offered model; only then can the drawer find out that it reasons.
  t.f.update([&](App& app) {
    t.thread->update(app, [&](xmodels::Thread& thread, auto&) {
      thread.settings.provider_id = model.provider().id();
      thread.settings.model_id = model.model().id();
    });
  });
  t.open();
  // Index 3 is High, which the row keeps as the word THREE. Index 0 below takes the effort away
  // again, so the setting becomes empty and the column NULL.
  t.choose("ReasoningEffortSelectTrigger", 3);
  EXPECT_EQ(t.settings().reasoning_effort, ReasoningEffort::High);
  ASSERT_TRUE(t.f.serve_until_stored(t.thread_reads("reasoning_effort", "THREE")));
  t.choose("ReasoningEffortSelectTrigger", 0);
  EXPECT_EQ(t.settings().reasoning_effort, std::nullopt);
  EXPECT_TRUE(t.f.serve_until_stored(t.thread_reads("reasoning_effort", "NULL")));
}

TEST(ThreadDrawers, SlidersStoreTheWidenedStepOfEachMoveAndNothingBefore) {
  ThreadDrawer t;
  t.open();
  // Opening and closing without touching a slider must not write the default value it displays.
  t.close_with_escape();
  EXPECT_TRUE(t.f.serve_until_stored(t.thread_reads("temperature", "NULL"))) << "an unset value stays unset";

  t.open();
  press_slider(t, "Temperature", 0.25f);  // midway between 0.2 and 0.3: the upper one
  // The slider works in float: three steps of 0.1f, widened to double, give 0.30000001192092896
  // and not 0.3. EXPECT_EQ compares doubles exactly, so the literal needs all its digits.
  EXPECT_EQ(t.settings().temperature, 0.30000001192092896);
  EXPECT_TRUE(t.f.serve_until_stored(t.thread_holds("temperature", 0.30000001192092896)));

  const auto penalty = t.bounds({"PresencePenalty"});
  const float y = penalty.origin.y.value + penalty.size.height.value / 2;
  // Starts at the middle of the track and ends 40 pixels left of it. The pointer leaves the
  // slider, and the value stops at the lower end of the range, -1.0.
  t.scenario->drag({geometry::px(penalty.origin.x.value + penalty.size.width.value / 2), geometry::px(y)},
                   {geometry::px(penalty.origin.x.value - 40), geometry::px(y)});
  t.settle();
  EXPECT_EQ(t.settings().presence_penalty, -1.0);
  EXPECT_TRUE(t.f.serve_until_stored(t.thread_reads("presence_penalty", "-1.0")));

  // Measured before the drag, because both of its end points are given as positions on this track.
  const auto top_p = t.bounds({"TopP"});
  const float top_p_y = top_p.origin.y.value + top_p.size.height.value / 2;
  // From the thumb, which an unset top P shows at the right end, over 0.9, 0.8 and 0.7.
  t.scenario->drag({geometry::px(top_p.origin.x.value + top_p.size.width.value - 3), geometry::px(top_p_y)},
                   {geometry::px(top_p.origin.x.value + top_p.size.width.value * 0.6f), geometry::px(top_p_y)}, 8);
  t.settle();
  // Computed as float steps and then widened, as the slider does it; the double literal 0.6 would
  // not compare equal. A drag passes several values, and the row has to end with the last one.
  EXPECT_EQ(t.settings().top_p, static_cast<double>(6 * 0.1f));
  EXPECT_TRUE(t.f.serve_until_stored(t.thread_holds("top_p", static_cast<double>(6 * 0.1f))))
      << "the row holds the last of the drag's values";
}

TEST(ThreadDrawers, TheTokenLimitTakesASignedNumberAndIsWrittenAtBlurAndAtClosing) {
  ThreadDrawer t;
  t.open();
  t.scenario->click_element({"OutputTokenLimit"});
  t.settle();
  // Each of these would leave a text that is no number, so the field refuses it and is still empty
  // when the next one is typed.
  for (const char* refused : {"a", " ", ".", "-", "+"}) t.type(refused);
  EXPECT_EQ(t.focused_text(), "");
  // The field keeps the text as typed while the thread gets the parsed number: 007 is shown, 7 is
  // held. The sign is then put in front with the caret at the start.
  t.type("007");
  t.press("home");
  t.type("+");  // a lone sign is refused, a sign in front of digits is not
  EXPECT_EQ(t.focused_text(), "+007");
  EXPECT_EQ(t.settings().output_token_limit, 7);
  EXPECT_TRUE(t.f.serve_until_stored(t.thread_reads("output_token_limit", "NULL"))) << "nothing before the blur";
  // Clicking another input takes the focus away, and that blur writes the limit. Up to here only
  // the thread in memory had it.
  t.scenario->click_element({"SystemPrompt"});
  t.settle();
  EXPECT_TRUE(t.f.serve_until_stored(t.thread_reads("output_token_limit", "7")));

  t.scenario->click_element({"OutputTokenLimit"});
  t.settle();
  t.press("end");
  // From +007 the first two presses leave +00 and +0. The other two would leave only the sign and
  // are refused. The result also shows that the blur did not rewrite the field as 7.
  for (int i = 0; i < 4; ++i) t.press("backspace");
  EXPECT_EQ(t.focused_text(), "+0") << "the lone sign it would leave is refused";
  // Selecting everything removes sign and digit in one edit, so the text goes straight to empty
  // and never passes through the lone sign.
  t.select_all();
  t.press("backspace");
  EXPECT_EQ(t.settings().output_token_limit, std::nullopt) << "an empty field is no limit";
  t.type("0");
  EXPECT_EQ(t.settings().output_token_limit, 0) << "0 is a limit like any other";
  t.scenario->click_element({"SystemPrompt"});
  t.settle();
  EXPECT_TRUE(t.f.serve_until_stored(t.thread_reads("output_token_limit", "0")));

  t.scenario->click_element({"OutputTokenLimit"});
  t.settle();
  // Takes away the 0 left from the step before, so that the field holds only what is typed next.
  t.press("backspace");
  t.type("2147483647");
  // 2147483647 is the largest signed 32-bit number; with another 7 the text would be 21474836477,
  // which is out of range, so text and limit stay as they were.
  t.type("7");
  EXPECT_EQ(t.settings().output_token_limit, 2147483647) << "one more digit is refused";
  t.close_with_escape();  // the focus still in the field
  EXPECT_TRUE(t.f.serve_until_stored(t.thread_reads("output_token_limit", "2147483647")));
}

// Each twin in a process of its own: the database opens once per process.
class ANegativeTokenLimit : public ::testing::TestWithParam<Twin> {};

TEST_P(ANegativeTokenLimit, IsZeroForAStoredThreadAndKeptForATransientOne) {
  // Both twins go through the same keys; only the expected limit differs, 0 for the stored thread
  // and -5 for the transient one.
  const bool stored = GetParam() == Twin::Stored;
  ThreadDrawer t(GetParam(), xmodels::TransientThread{.output_token_limit = 5});
  t.open();
  t.scenario->click_element({"OutputTokenLimit"});
  t.settle();
  EXPECT_EQ(t.focused_text(), "5");
  t.press("home");
  // The caret is in front of the 5, so the text becomes -5. A stored thread holds 0 from this
  // moment, although its field goes on showing -5 until it is reopened.
  t.type("-");
  EXPECT_EQ(t.settings().output_token_limit, stored ? 0 : -5);
  t.press("delete");
  EXPECT_EQ(t.focused_text(), "-5") << "a lone sign is refused, so the 5 stays";
  t.close_with_escape();
  if (stored) {
    // Only the stored twin has a row to wait for and to read back. The transient one is simply
    // reopened with the thread in memory.
    ASSERT_TRUE(t.f.serve_until_stored(t.thread_reads("output_token_limit", "0")));
    t.replace_thread(t.read_back());  // as a restarted application reads it
  }

  t.open();
  t.scenario->click_element({"OutputTokenLimit"});
  t.settle();
  EXPECT_EQ(t.focused_text(), stored ? "0" : "-5") << "the reopened field shows what the thread holds";
  t.close_with_escape();
}

INSTANTIATE_TEST_SUITE_P(ThreadDrawers, ANegativeTokenLimit, ::testing::Values(Twin::Stored, Twin::Transient),
                         [](const ::testing::TestParamInfo<Twin>& info) {
                           // Names the two instances Stored and Transient instead of by index, so
                           // that each can be picked by name for its own process.
                           return std::string(info.param == Twin::Stored ? "Stored" : "Transient");
                         });

TEST(ThreadDrawers, TheSystemPromptKeepsItsSpacesIsNoneWhenBlankAndIsWrittenAtClosing) {
  ThreadDrawer t(Twin::Stored, xmodels::TransientThread{.system_prompt = xstd::SharedString("Be brief.")});
  t.open();
  t.scenario->click_element({"SystemPrompt"});
  t.settle();
  t.select_all();
  // Replaces the whole earlier prompt with spaces. Blank text counts as no prompt, so the row must
  // lose "Be brief." and read NULL after the blur.
  t.type("   ");
  EXPECT_EQ(t.settings().system_prompt, std::nullopt);
  t.scenario->click_element({"OutputTokenLimit"});
  t.settle();
  EXPECT_TRUE(t.f.serve_until_stored(t.thread_reads("system_prompt", "NULL")));

  t.scenario->click_element({"SystemPrompt"});
  t.settle();
  t.select_all();
  t.type(" a ");
  EXPECT_EQ(t.settings().system_prompt, xstd::SharedString(" a "));
  t.close_with_escape();  // the focus still in the area
  // The brackets make the outer spaces visible in the result: a trimmed prompt would read [a]
  // instead of [ a ].
  EXPECT_TRUE(t.f.serve_until_stored(t.thread_reads("'[' || system_prompt || ']'", "[ a ]")));
}

TEST(ThreadDrawers, ATransientThreadsValuesStayInMemoryUntilItsConversationIsStored) {
  ThreadDrawer t(Twin::Transient);
  t.open();
  t.choose("MessageContextSelectTrigger", 4);
  // 0.99 lies nearer to 1.0 than to 0.9, so the temperature becomes exactly 1.0.
  press_slider(t, "Temperature", 0.99f);  // snaps to the right end
  t.scenario->click_element({"SystemPrompt"});
  t.settle();
  t.type("Be brief.");
  t.close_with_escape();
  const xmodels::TransientThread chosen = t.settings();
  EXPECT_EQ(chosen.message_context_limit, 3);
  EXPECT_EQ(chosen.temperature, 1.0);
  EXPECT_EQ(chosen.system_prompt, xstd::SharedString("Be brief."));
  // The prompt was still focused when the drawer closed, yet no row may appear: for a transient
  // thread, closing writes to memory only.
  EXPECT_TRUE(t.f.serve_until_stored(reads("SELECT count(*) FROM threads", {"0"})));

  // Creating the conversation is what turns the transient thread into a row. Its id is needed
  // below to find the thread that belongs to it.
  auto created = t.f.update([&](App& app) { return xai_chat::create_conversation_and_threads(1, *t.state, app); });
  const std::int64_t conversation = ok(finish(t.f, std::move(created)));
  // In SQL, joining with || gives NULL as soon as one part is NULL, so this single text proves
  // that all three settings arrived.
  EXPECT_TRUE(t.f.serve_until_stored(
      reads(fmt::format("SELECT message_context_limit || ' ' || temperature || ' ' || system_prompt FROM threads "
                        "WHERE conversation_id = {}",
                        conversation),
            {"3 1.0 Be brief."})));
}

TEST(ThreadDrawers, AStoredThreadsModelChoiceIsWrittenToItsRowAndItsConversations) {
  ThreadDrawer t;
  offer(t, {local_model("local-a"), local_model("local-b")});
  t.open();
  // Index 1 is the second model offered, local-b.
  t.choose("ProviderModelSelectTrigger", 1);
  const xmodels::TransientThread chosen = t.settings();
  EXPECT_EQ(chosen.model_id, xstd::SharedString("local-b"));
  // Stops the test here if no provider was set, since the optional is dereferenced in the checks
  // below.
  ASSERT_TRUE(chosen.provider_id);
  // The choice reaches three more places besides the thread: the preview in memory, the thread's
  // row and the conversation's row. Each is checked by itself.
  t.f.update([&](App& app) { EXPECT_EQ(t.preview->read(app).provider_id, chosen.provider_id); });
  EXPECT_TRUE(t.f.serve_until_stored(t.thread_reads("provider_id || ' ' || model_id", chosen.provider_id->to_string() + " local-b")));
  EXPECT_TRUE(t.f.serve_until_stored(reads(
      fmt::format("SELECT provider_id FROM conversations WHERE id = {}", *t.conversation_id), {chosen.provider_id->to_string()})));
}

TEST(ThreadDrawers, ATransientThreadsModelChoiceStaysInMemory) {
  ThreadDrawer t(Twin::Transient);
  offer(t, {local_model("local-a"), local_model("local-b")});
  t.open();
  t.choose("ProviderModelSelectTrigger", 0);
  EXPECT_EQ(t.settings().model_id, xstd::SharedString("local-a"));
  // The same choice as for a stored thread, but the table must stay empty because this thread has
  // no row yet.
  EXPECT_TRUE(t.f.serve_until_stored(reads("SELECT count(*) FROM threads", {"0"})));
}

}  // namespace
}  // namespace lomira_ai_chat::tests::thread_drawer
