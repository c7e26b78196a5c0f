// The two conversation inputs in a window of the test platform, driven by
// keys and clicks as a user would: the keys of the text area, the rows'
// buttons and what they change in memory (the page has no database behind
// it: the stored-record operations the buttons call are tested with them);
// and the conversation page's threads around its input.

#include <gtest/gtest-spi.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ai/provider/provider.h"
#include "headless/testing/text_input.h"
#include "input_support.h"
#include "lomira_ai_chat/ai_chat/conversation_section/conversation_section.h"
#include "lomira_ai_chat/ai_chat/new_conversation_section/new_conversation_section.h"
#include "lomira_ai_chat/ai_chat/xconversation_input/input_frame.h"
#include "lomira_ai_chat/xmodels/prompt.h"
#include "zuda/scene/scene.h"

namespace lomira_ai_chat::ai_chat {
namespace {

using ::testing::ElementsAre;
using testing_support::App;
using testing_support::AppStateEntity;
using testing_support::InputPage;
using testing_support::WindowState;
using ai::api::ReasoningEffort;
namespace fs = std::filesystem;

zuda::element::AnyView new_conversation_input(const WindowState& state, const AppStateEntity& app_state, App& app) {
  return zuda::element::AnyView(
      new_conversation_input_section::new_conversation_input_section_entity(state, app_state, app));
}
zuda::element::AnyView conversation_input(const WindowState& state, const AppStateEntity& app_state, App& app) {
  return zuda::element::AnyView(conversation_input_section::conversation_input_section_entity(state, app_state, app));
}

// Whether an element with the ids is drawn, without failing the test when
// none is.
bool shown(InputPage& page, zuda::testing::IdPath ids) {
  ::testing::TestPartResultArray failures;
  std::optional<geometry::Bounds<geometry::Pixels>> bounds;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    bounds = page.scenario().element_bounds(ids);
  }
  return bounds.has_value();
}
zuda::element::AnyView conversation_page(const WindowState& state, const AppStateEntity& app_state, App& app) {
  auto page = conversation_section::conversation_section_entity(state, app_state, app);
  page.update(app, [](conversation_section::ConversationSection& section, auto&) {
    section.style.size.width = geometry::Length(geometry::relative(1.0f));
    section.style.size.height = geometry::Length(geometry::relative(1.0f));
  });
  return zuda::element::AnyView(std::move(page));
}

// A model of LM Studio, reasoning or not, offered by the application.
void offer(InputPage& page, const char* model_id, bool reasoning) {
  page.in_app([&](App& app) {
    ai::provider::Provider provider(ai::provider::Member::LMStudio, nullptr);
    ai::api::Model model = ai::api::LanguageModel{.id = xstd::SharedString(std::string(model_id)),
                                                  .name = xstd::SharedString(std::string(model_id)),
                                                  .is_reasoning_supported = reasoning,
                                                  .is_enabled = true};
    const auto& list = page.app_state().read(app).provider_model_vec_entity;
    std::vector<ai::provider::ProviderModel> models = *list.read(app);
    models.emplace_back(provider, model);
    ai_ui::provider_model_select::replace_provider_models(list, std::move(models), app);
  });
}

TEST(ConversationInputs, EnterSendsShiftEnterBreaksTheLineAndCtrlEnterDoesNothing) {
  for (const auto make : {new_conversation_input, conversation_input}) {
    InputPage page(make);
    page.type("  ");
    page.scenario().key_down("enter");
    // A blank text reaches the send, which refuses it and keeps it.
    EXPECT_THAT(page.toasts(), ElementsAre("Please enter a message"));
    EXPECT_EQ(page.text(), "  ");

    page.scenario().key_down("ctrl-enter");
    EXPECT_EQ(page.text(), "  ");
    EXPECT_EQ(page.toasts().size(), 1u);

    page.scenario().key_down("shift-enter");
    EXPECT_EQ(page.text(), "\n  ");
    EXPECT_EQ(page.toasts().size(), 1u);
  }
}

TEST(ConversationInputs, TheInputGrowsWithItsTextUpToFiveRows) {
  InputPage page(new_conversation_input);
  const auto height = [&] {
    return page.in_app([&](App& app) { return xconversation_input::input_height(page.text_area(app), app).value; });
  };
  EXPECT_FLOAT_EQ(height(), 156.0f);
  page.type("1\n2\n3");
  EXPECT_FLOAT_EQ(height(), 208.0f);
  page.type("1\n2\n3\n4\n5\n6");
  EXPECT_FLOAT_EQ(height(), 260.0f);
}

TEST(ConversationInputs, TheSendButtonSendsAsEnterDoes) {
  InputPage page(new_conversation_input);
  page.type("Hello");
  page.scenario().click_element({"Send"});
  // No model chosen: the send refuses, the text stays.
  EXPECT_THAT(page.toasts(), ElementsAre("Please select a model"));
  EXPECT_EQ(page.text(), "Hello");
}

TEST(ReasoningButton, AModelNotOnOfferDoesNotReasonAndTheButtonIsDisabled) {
  InputPage page(new_conversation_input);
  const auto thread = page.in_app([&](App& app) { return page.state().read(app).transient_thread_entity; });
  page.in_app([&](App& app) {
    thread.update(app, [](xmodels::TransientThread& settings, auto& cx) {
      settings.provider_id = xstd::SharedString("lm-studio");
      settings.model_id = xstd::SharedString("unknown");
      settings.reasoning_effort = ReasoningEffort::Medium;
      cx.notify();
    });
  });
  page.scenario().frame();
  page.scenario().click_element({"Reasoning"});
  EXPECT_EQ(page.in_app([&](App& app) { return thread.read(app).reasoning_effort; }), ReasoningEffort::Medium);
}

TEST(ReasoningButton, ClicksCycleLowMediumHighNoneAndBackOnTheTransientThread) {
  InputPage page(new_conversation_input);
  offer(page, "thinker", true);
  const auto thread = page.in_app([&](App& app) { return page.state().read(app).transient_thread_entity; });
  page.in_app([&](App& app) {
    thread.update(app, [](xmodels::TransientThread& settings, auto& cx) {
      settings.provider_id = xstd::SharedString("lm-studio");
      settings.model_id = xstd::SharedString("thinker");
      cx.notify();
    });
  });
  page.scenario().frame();
  std::vector<std::optional<ReasoningEffort>> seen;
  for (int i = 0; i < 4; ++i) {
    page.scenario().click_element({"Reasoning"});
    seen.push_back(page.in_app([&](App& app) { return thread.read(app).reasoning_effort; }));
  }
  EXPECT_THAT(seen, ElementsAre(ReasoningEffort::Low, ReasoningEffort::Medium, ReasoningEffort::High, std::nullopt));
}

TEST(NewConversationToggles, FlipTheTransientConversationAndShowIt) {
  InputPage page(new_conversation_input);
  const auto transient = page.in_app([&](App& app) { return page.state().read(app).transient_conversation_entity; });
  page.scenario().click_element({"WebSearch"});
  page.scenario().click_element({"TemporaryConversationButton"});
  page.in_app([&](App& app) {
    EXPECT_TRUE(transient.read(app).is_web_search_enabled);
    EXPECT_TRUE(transient.read(app).is_temporary);
  });
  page.scenario().click_element({"TemporaryConversationButton"});
  EXPECT_FALSE(page.in_app([&](App& app) { return transient.read(app).is_temporary; }));
}

// A stored conversation (id 1) open with `count` threads (ids 1 …) of a
// reasoning model on offer.
void open_conversation(InputPage& page, int count) {
  page.in_app([&](App& app) {
    auto conversation = page.state().read(app).conversation_entity;
    conversation.update(app, [](xmodels::Conversation& open, auto&) { open.id = 1; });
    auto threads = conversation.read(app).thread_vec_entity;
    std::vector<xmodels::Thread> records;
    for (int i = 1; i <= count; ++i) {
      records.push_back(xmodels::Thread{.id = i,
                                        .conversation_id = 1,
                                        .message_vec_entity = zuda::model::VecEntity<xmodels::Message>(app),
                                        .settings = {.provider_id = xstd::SharedString("lm-studio"),
                                                     .model_id = xstd::SharedString("thinker")}});
    }
    threads.replace(std::move(records), app);
    app.notify_entity(conversation.entity_id());
  });
  page.scenario().redraw();
}

// What either input's clicks can change: the draft's transient records and
// the stored open conversation with its one thread.
struct Touched {
  bool draft_web_search = false;
  bool draft_temporary = false;
  std::optional<ReasoningEffort> draft_effort{};
  bool stored_web_search = false;
  bool stored_temporary = false;
  std::optional<ReasoningEffort> stored_effort{};

  friend bool operator==(const Touched&, const Touched&) = default;
};
void PrintTo(const Touched& t, std::ostream* out) {
  const auto effort = [](std::optional<ReasoningEffort> e) { return e ? std::to_string(int(*e)) : "none"; };
  *out << "draft {" << t.draft_web_search << ", " << t.draft_temporary << ", " << effort(t.draft_effort)
       << "} stored {" << t.stored_web_search << ", " << t.stored_temporary << ", " << effort(t.stored_effort) << "}";
}
Touched touched(InputPage& page) {
  return page.in_app([&](App& app) {
    const xai_chat::AIChatWindowState& state = page.state().read(app);
    const xai_chat::TransientConversation& draft = state.transient_conversation_entity.read(app);
    const xmodels::Conversation& stored = state.conversation_entity.read(app);
    return Touched{.draft_web_search = draft.is_web_search_enabled,
                   .draft_temporary = draft.is_temporary,
                   .draft_effort = state.transient_thread_entity.read(app).reasoning_effort,
                   .stored_web_search = stored.is_web_search_enabled,
                   .stored_temporary = stored.is_temporary,
                   .stored_effort = stored.thread_vec_entity.entities(app)[0].read(app).settings.reasoning_effort};
  });
}

// The same clicks on either input, whose thread runs the same model, reach
// that input's own conversation and never the other's; "Reasoning" is
// enabled only for a model that reasons.
TEST(ConversationInputs, EachClickChangesTheInputsOwnConversationOnly) {
  for (const bool draft : {true, false}) {
    for (const bool reasons : {true, false}) {
      SCOPED_TRACE(std::string(draft ? "draft" : "stored") +
                   (reasons ? ", a reasoning model" : ", a model that does not reason"));
      const std::optional<ReasoningEffort> effort = reasons ? std::optional(ReasoningEffort::Low) : std::nullopt;
      const Touched expected = draft ? Touched{.draft_web_search = true, .draft_temporary = true, .draft_effort = effort}
                                     : Touched{.stored_web_search = true, .stored_temporary = true, .stored_effort = effort};
      InputPage page(draft ? new_conversation_input : conversation_input);
      offer(page, "thinker", reasons);
      open_conversation(page, 1);
      page.in_app([&](App& app) {
        page.state().read(app).transient_thread_entity.update(app, [](xmodels::TransientThread& settings, auto& cx) {
          settings.provider_id = xstd::SharedString("lm-studio");
          settings.model_id = xstd::SharedString("thinker");
          cx.notify();
        });
      });
      page.scenario().frame();
      ASSERT_EQ(touched(page), Touched{});

      page.scenario().click_element({"WebSearch"});
      page.scenario().click_element({"TemporaryConversationButton"});
      page.scenario().click_element({"Reasoning"});
      EXPECT_EQ(touched(page), expected);
    }
  }
}

// Send and enter reach the same operation in either input, which refuses
// a text here for its own reason: the draft has no model, no stored
// conversation is open.
TEST(ConversationInputs, SendAndEnterGoWhereTheInputSends) {
  const struct {
    InputPage::MakePage make;
    const char* refusal;
  } cases[] = {{new_conversation_input, "Please select a model"}, {conversation_input, "Unable to find conversation"}};
  for (const auto& c : cases) {
    InputPage page(c.make);
    page.type("Hello");
    page.scenario().click_element({"Send"});
    page.scenario().key_down("enter");
    EXPECT_THAT(page.toasts(), ElementsAre(c.refusal, c.refusal));
    EXPECT_EQ(page.text(), "Hello");
  }
}

TEST(ConversationRow, ModelControlsOnlyWithExactlyOneThread) {
  InputPage page(conversation_input);
  offer(page, "thinker", true);
  const auto set_threads = [&](int count) { open_conversation(page, count); };
  set_threads(1);
  EXPECT_TRUE(shown(page, {"Reasoning"}));
  for (const int count : {2, 3}) {
    set_threads(count);
    EXPECT_FALSE(shown(page, {"Reasoning"})) << count;
    EXPECT_TRUE(shown(page, {"QuickPrompt"})) << count;
    EXPECT_TRUE(shown(page, {"WebSearch"})) << count;
  }
}

TEST(AttachmentChips, RemovingTheMiddleKeepsTheOthersInOrderAndCaptureDoesNothing) {
  InputPage page(new_conversation_input);
  auto list = page.in_app([&](App& app) {
    return page.state().read(app).transient_conversation_entity.read(app).file_path_vec_entity;
  });
  page.in_app([&](App& app) { list.replace({"/tmp/a.txt", "/tmp/b.pdf", "/tmp/c.png"}, app); });
  page.scenario().frame();
  page.scenario().click_element({"ScreenCapture"});
  page.scenario().click_element({"b.pdf", "Delete"});
  const auto attached = page.in_app([&](App& app) {
    std::vector<fs::path> paths;
    for (const auto& path : list.entities(app)) paths.push_back(path.read(app));
    return paths;
  });
  EXPECT_THAT(attached, ElementsAre(fs::path("/tmp/a.txt"), fs::path("/tmp/c.png")));
  EXPECT_THAT(page.toasts(), ElementsAre());

  // A choice answered by the file dialog comes with no input event: the
  // next frame shows it all the same.
  page.in_app([&](App& app) { list.replace({"/tmp/d.txt"}, app); });
  page.scenario().frame();
  EXPECT_TRUE(shown(page, {"d.txt", "Delete"}));
  EXPECT_FALSE(shown(page, {"a.txt", "Delete"}));
}

// "EditThread" opens the settings of the thread the input sends to: the new
// conversation's transient thread, or the open conversation's only thread.
// What is typed into the drawer's system prompt lands in that thread.
TEST(EditThread, OpensTheSettingsDrawerOfTheInputsThread) {
  const auto type_system_prompt = [](InputPage& page) {
    page.scenario().click_element({"EditThread", "EditThread"});
    page.play();
    page.scenario().click_element({"SystemPrompt"});
    page.play();
    headless::testing::InputMethod(page.scenario().native()).replace_text_in_range(std::nullopt, "Be brief.");
    page.scenario().frame();
  };
  {
    InputPage page(new_conversation_input);
    type_system_prompt(page);
    EXPECT_EQ(page.in_app([&](App& app) {
      return page.state().read(app).transient_thread_entity.read(app).system_prompt;
    }),
              xstd::SharedString("Be brief."));
  }
  {
    InputPage page(conversation_input);
    offer(page, "thinker", true);
    open_conversation(page, 1);
    type_system_prompt(page);
    EXPECT_EQ(page.in_app([&](App& app) {
      return page.state()
          .read(app)
          .conversation_entity.read(app)
          .thread_vec_entity.entities(app)[0]
          .read(app)
          .settings.system_prompt;
    }),
              xstd::SharedString("Be brief."));
  }
}

// The conversation page with two threads, whose box the handle between
// their panels spans top to bottom: the threads end the input's height
// above the page's bottom (156 px empty, 260 px at five rows), and while
// the conversation is temporary the banner takes the top of the box, the
// threads below it.
TEST(ConversationPage, TheThreadsEndTheInputsHeightAboveTheBottomAndUnderTheBanner) {
  InputPage page(conversation_page);
  open_conversation(page, 2);
  struct Span {
    float top;
    float bottom;
  };
  const auto threads = [&]() -> Span {
    const auto bounds = page.scenario().element_bounds({zuda::element::ElementId("ResizableHandle", 0)});
    if (!bounds) return {-1.0f, -1.0f};
    return {float(bounds->origin.y), float(bounds->origin.y + bounds->size.height)};
  };
  EXPECT_FLOAT_EQ(threads().top, 0.0f);
  EXPECT_FLOAT_EQ(testing_support::kPageHeight - threads().bottom, 156.0f);

  page.type("1\n2\n3\n4\n5\n6");
  // A text set whole is laid out while its frame is drawn: the frame the
  // display asks for next shows the page at the new height.
  page.scenario().frame();
  EXPECT_FLOAT_EQ(testing_support::kPageHeight - threads().bottom, 260.0f);

  page.in_app([&](App& app) {
    page.state().read(app).conversation_entity.update(app, [](xmodels::Conversation& open, auto& cx) {
      open.is_temporary = true;
      cx.notify();
    });
  });
  page.scenario().frame();
  EXPECT_GT(threads().top, 16.0f) << "the banner's line and padding above the threads";
  EXPECT_FLOAT_EQ(testing_support::kPageHeight - threads().bottom, 260.0f);
}

// The prompt library as stored, in this order.
void store_prompts(InputPage& page, const std::vector<std::pair<const char*, const char*>>& prompts) {
  page.in_app([&](App& app) {
    std::vector<xmodels::Prompt> records;
    std::int64_t id = 1;
    for (const auto& [name, content] : prompts) {
      records.push_back(xmodels::Prompt{
          .id = id++, .name = xstd::SharedString(std::string(name)), .content = xstd::SharedString(std::string(content))});
    }
    auto library = page.app_state().read(app).prompt_vec_entity;
    library.replace(std::move(records), app);
  });
}

TEST(QuickPrompts, ChoosingOneReplacesTheTextAsIfTyped) {
  InputPage page(new_conversation_input);
  store_prompts(page, {{"Summarize", "Summarize this:"}, {"Translate", "Translate to French:"}});
  page.type("draft");
  std::vector<std::string> changes;
  zuda::Subscription watch = page.in_app([&](App& app) {
    return app.on_notify_entity_event<headless::text_input::TextInputEvent>(
        page.text_area(app), [&](const headless::text_input::TextInputEvent& event, App&) {
          if (const auto* changed = std::get_if<headless::text_input::TextInputEvent::Changed>(&event.value)) {
            changes.push_back(changed->text.to_string());
          }
        });
  });
  page.scenario().click_element({"QuickPrompt"});
  page.scenario().click_element({"MenuEntries", 1u});
  EXPECT_EQ(page.text(), "Translate to French:");
  EXPECT_THAT(changes, ElementsAre("Translate to French:"));
}

// The skin restyles the menu's panel at every render; the input's own limits
// still hold: at least 12 rem wide, at most 16 rem tall, however many prompts.
TEST(QuickPrompts, TheMenuKeepsItsWidthAndHeightLimits) {
  InputPage page(new_conversation_input);
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) names.push_back("P" + std::to_string(i));
  std::vector<std::pair<const char*, const char*>> prompts;
  for (const std::string& name : names) prompts.emplace_back(name.c_str(), "text");
  store_prompts(page, prompts);
  page.scenario().click_element({"QuickPrompt"});
  page.scenario().frame();
  const auto entries = page.scenario().element_bounds({"MenuEntries"});
  ASSERT_TRUE(entries);
  EXPECT_LE(entries->size.height.value, 16.0f * 16.0f);
  EXPECT_GE(entries->size.width.value, 12.0f * 16.0f - 2.0f * 8.0f) << "12 rem less the panel's side padding";
}

// The distance from the top row's "Attachment" to the bottom row's "Send"
// in the last drawn frame: the text area's rows lie in between, 26 px each.
float drawn_rows_span(InputPage& page) {
  const auto top = page.scenario().element_bounds({"Attachment"});
  const auto bottom = page.scenario().element_bounds({"Send"});
  if (!top || !bottom) return -1.0f;
  return (bottom->origin.y - top->origin.y).value;
}
std::size_t row_count(InputPage& page) {
  return page.in_app([&](App& app) { return xconversation_input::input_row_count(page.text_area(app), app); });
}

// Typed text that wraps shows its new row in a frame that already gives the
// input its height (an edit lays its text out at once), in both inputs, one
// key and its frame at a time. A text set whole is laid out while its frame
// is drawn and shows at the display's next frame (the pages' tests).
TEST(ConversationInputs, TheInputTakesANewRowsHeightInTheFrameThatShowsIt) {
  for (const auto make : {new_conversation_input, conversation_input}) {
    InputPage page(make);
    const float one_row = drawn_rows_span(page);
    page.focus_input();
    std::size_t rows = 1;
    for (int typed = 0; rows < 3; ++typed) {
      ASSERT_LT(typed, 300) << "the text never took a third row";
      headless::testing::InputMethod(page.scenario().native())
          .replace_text_in_range(std::nullopt, typed % 6 == 5 ? " " : "w");
      page.scenario().frame();
      rows = row_count(page);
      ASSERT_FLOAT_EQ(drawn_rows_span(page), one_row + 26.0f * static_cast<float>(rows - 1)) << "key " << typed;
    }
  }
}

// The new-conversation page, `width` px wide and as tall as the window.
InputPage::MakePage new_conversation_page(float width) {
  return [width](const WindowState& state, const AppStateEntity& app_state, App& app) {
    auto page = new_conversation_section::new_conversation_section_entity(state, app_state, app);
    page.update(app, [&](new_conversation_section::NewConversationSection& section, auto&) {
      section.style.size.width = geometry::Length(geometry::px(width));
      section.style.size.height = geometry::Length(geometry::relative(1.0f));
    });
    return zuda::element::AnyView(std::move(page));
  };
}

// The heading line's box as the last presented frame draws it: the one box
// with only a bottom border.
std::optional<geometry::Bounds<float>> heading_line(InputPage& page) {
  const zuda::scene::Scene& scene = page.scenario().native().presented_scenes().back();
  std::optional<geometry::Bounds<float>> found;
  for (const zuda::scene::Quad& quad : scene.quads()) {
    const auto& border = quad.border_widths;
    if (border.bottom.value == 0.0f || border.top.value != 0.0f || border.left.value != 0.0f ||
        border.right.value != 0.0f) {
      continue;
    }
    found = geometry::Bounds<float>{{quad.bounds.origin.x.value, quad.bounds.origin.y.value},
                                    {quad.bounds.size.width.value, quad.bounds.size.height.value}};
  }
  return found;
}

// The heading and the empty line below it are centred as one column with
// the heading gap between them: the heading line's bottom lies (gap − 1) / 2
// above the page's middle (its 1 px border is the difference between the
// two lines), the gap 172 px with an empty input and 276 px at five rows
// (half a pixel either way for the layout's rounding). However narrow the
// page, the heading stays on one line, wider than the page.
TEST(NewConversationPage, TheHeadingClearsTheInputByItsRowsAndNeverWraps) {
  const float middle = testing_support::kPageHeight / 2.0f;
  InputPage page(new_conversation_page(testing_support::kPageWidth));
  const auto empty = heading_line(page);
  ASSERT_TRUE(empty);
  EXPECT_NEAR(middle - (empty->origin.y + empty->size.height), (172.0f - 1.0f) / 2.0f, 0.5f);

  page.type("1\n2\n3\n4\n5");
  page.scenario().frame();
  const auto five_rows = heading_line(page);
  ASSERT_TRUE(five_rows);
  EXPECT_NEAR(middle - (five_rows->origin.y + five_rows->size.height), (276.0f - 1.0f) / 2.0f, 0.5f);

  constexpr float kNarrow = 240.0f;
  InputPage narrow(new_conversation_page(kNarrow));
  const auto squeezed = heading_line(narrow);
  ASSERT_TRUE(squeezed);
  EXPECT_EQ(squeezed->size.height, empty->size.height);
  EXPECT_GT(squeezed->size.width, kNarrow);
}

// Tab from the text area walks the new-conversation input's controls of tab
// index 10 in paint order: the bottom row, Send, then round to the top row
// and back to the text area after nine stops; the capture button, disabled,
// takes none. Space on the control reached does what a click does, which
// shows where the focus is. The model select, the thread settings and the
// quick prompts (stops 1, 2 and 4) open poppers, which Space on them does not
// show here: they are walked over unchecked.
TEST(ConversationInputs, TabWalksTheControlsInPaintOrder) {
  enum class Control { Reasoning, WebSearch, Send, Temporary, Attachment, TextArea };
  const std::vector<std::pair<int, Control>> stops{{3, Control::Reasoning}, {5, Control::WebSearch},
                                                   {6, Control::Send},      {7, Control::Temporary},
                                                   {8, Control::Attachment}, {9, Control::TextArea}};
  for (const auto& [tabs, control] : stops) {
    InputPage page(new_conversation_input);
    offer(page, "thinker", true);
    const auto [thread, transient] = page.in_app([&](App& app) {
      const xai_chat::AIChatWindowState& state = page.state().read(app);
      return std::pair(state.transient_thread_entity, state.transient_conversation_entity);
    });
    page.in_app([&](App& app) {
      thread.update(app, [](xmodels::TransientThread& settings, auto& cx) {
        settings.provider_id = xstd::SharedString("lm-studio");
        settings.model_id = xstd::SharedString("thinker");
        cx.notify();
      });
    });
    page.focus_input();
    for (int i = 0; i < tabs; ++i) page.scenario().key_down("tab");
    if (control == Control::TextArea) {
      headless::testing::InputMethod(page.scenario().native()).replace_text_in_range(std::nullopt, "x");
    } else {
      page.scenario().key_down("space");
      page.scenario().key_up("space");
    }
    page.play();

    std::vector<Control> acted;
    page.in_app([&](App& app) {
      if (thread.read(app).reasoning_effort) acted.push_back(Control::Reasoning);
      if (transient.read(app).is_web_search_enabled) acted.push_back(Control::WebSearch);
      if (transient.read(app).is_temporary) acted.push_back(Control::Temporary);
      if (page.text_area(app).read(app).state_ref()->text == xstd::SharedString("x")) acted.push_back(Control::TextArea);
    });
    if (page.toasts() == std::vector<std::string>{"Please enter a message"}) acted.push_back(Control::Send);
    if (page.scenario().platform().path_prompts().size() == 1) acted.push_back(Control::Attachment);
    EXPECT_THAT(acted, ElementsAre(control)) << tabs << " tabs";
  }
}

// Enter is the input's send binding wherever the focus is in it: on a
// focused row button it sends, and its release does not click the button.
TEST(ConversationInputs, EnterOnAFocusedRowButtonSendsWithoutClickingIt) {
  InputPage page(new_conversation_input);
  const auto transient = page.in_app([&](App& app) { return page.state().read(app).transient_conversation_entity; });
  page.focus_input();
  // The web-search button: the reasoning button before it is disabled
  // without a model, and takes no stop.
  for (int i = 0; i < 4; ++i) page.scenario().key_down("tab");
  page.scenario().key_down("enter");
  page.scenario().key_up("enter");
  page.play();
  EXPECT_THAT(page.toasts(), ElementsAre("Please enter a message"));
  EXPECT_FALSE(page.in_app([&](App& app) { return transient.read(app).is_web_search_enabled; }));

  page.scenario().key_down("space");
  page.scenario().key_up("space");
  page.play();
  EXPECT_TRUE(page.in_app([&](App& app) { return transient.read(app).is_web_search_enabled; }))
      << "the button itself still clicks";
}

}  // namespace
}  // namespace lomira_ai_chat::ai_chat
