// The chat window as a whole, over a real database, driven as a user
// would: what it shows when it opens and loads, the title bar through a new
// conversation, the sidebar's search and clicks, and an entry's menu
// (star, rename, delete).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "chat_window_support.h"
#include "headless/testing/text_input.h"
#include "headless/text_area/text_area.h"
#include "lomira_ai_chat/chat_db/conversation.h"
#include "lomira_ai_chat/chat_app/app_config_state_json.h"
#include "lomira_ai_chat/chat_db/main_db.h"
#include "operations_support.h"
#include "http_client/testing/reply.h"
#include "lomira_ai_chat/xai_chat/message_operations.h"
#include "lomira_ai_chat/xai_chat/toaster.h"
#include "lomira_ui/xapp/app_config.h"
#include "lomira_ui/xsyntax/syntax_theme_state.h"
#include "lomira_ui/xtheme/theme.h"
#include "lomira_ui/xtheme/theme_state.h"
#include "xkeychain/keychain.h"
#include "xlog/testing/log_capture.h"
#include "xsystem/xtext/text_cursor.h"
#include "xsystem/xtheme/theme_mode.h"
#include "xupdate/update_state.h"
#include "zuda/future/task.h"
#include "zuda/platform/credentials.h"
#include "zuda/scene/scene.h"

namespace lomira_ai_chat::ai_chat {
namespace {

using testing_support::ChatWindowScene;
using tests::execute;
using tests::reads;
using tests::run;
using zuda::App;

// A control's id as a path element.
zuda::element::ElementId named(const char* id) { return zuda::element::ElementId(std::string(id)); }

#define ENTRY(id) {zuda::element::ElementId(std::string("ConversationPreviewButton-") + #id), std::size_t{id}}

// Conversations an earlier run stored: `names` in order (ids 1, 2, ...),
// an empty name for an unnamed one; then one left temporary.
ChatWindowScene::Seed stored(std::vector<std::string> names, bool with_temporary = false) {
  return [names = std::move(names), with_temporary](testing::ChatApp& f) {
    std::vector<std::string> statements;
    for (const std::string& name : names) {
      statements.push_back(name.empty() ? "INSERT INTO conversations DEFAULT VALUES"
                                        : "INSERT INTO conversations (name) VALUES ('" + name + "')");
    }
    if (with_temporary) statements.push_back("INSERT INTO conversations (name, is_temporary) VALUES ('Scratch', TRUE)");
    run(f, execute(std::move(statements)));
  };
}

// API keys an earlier run left in the credential store, under each
// provider's default API base.
ChatWindowScene::Seed stored_keys(std::vector<std::pair<ai::provider::Member, std::string>> keys) {
  return [keys = std::move(keys)](testing::ChatApp& f) {
    const xkeychain::Keychain keychain(ChatWindowScene::kKeychainPrefix);
    for (const auto& [member, key] : keys) {
      (void)f.platform->write_credentials(keychain.item_key(ai::provider::descriptor(member).default_api_base),
                                          "Bearer", std::vector<std::uint8_t>(key.begin(), key.end()));
    }
  };
}

// The sidebar slides open (250 ms) with both entries in it.
void open_sidebar(ChatWindowScene& w) {
  w.click({"Sidebar"});
  ASSERT_TRUE(w.serve_until([&] {
    return w.shown(ENTRY(1)) && w.shown(ENTRY(2)) &&
           w.bounds(ENTRY(2))->size.width.value >= 260.0f;
  }));
}

// LM Studio's local server offering its one model, "local-model".
void offer_the_local_model(ChatWindowScene& w) {
  w.server.route("GET", "/api/v0/models",
                 http_client::testing::Reply::json(
                     200, R"({"object":"list","data":[{"id":"local-model","object":"model","type":"llm",)"
                          R"("publisher":"local","arch":"llama","compatibility_type":"gguf","quantization":"Q4_K_M",)"
                          R"("state":"loaded","max_context_length":8192}]})"));
}

// One event of a streamed chat completion carrying `text`.
std::string completion_piece(std::string_view text) {
  return fmt::format(
      R"(data: {{"id":"c1","object":"chat.completion.chunk","created":1,"model":"local","choices":[{{"index":0,"delta":{{"content":"{}"}},"finish_reason":null}}]}})"
      "\n\n",
      text);
}

// Once LM Studio's models are fetched from the local server, starts a
// conversation with its "local-model" and sends "Hello" from the input.
void send_hello_to_the_local_model(ChatWindowScene& w) {
  ASSERT_TRUE(w.serve_until([&] {
    return w.f.update([&](App& app) {
      for (const auto& offered : *w.app_state->read(app).provider_model_vec_entity.read(app)) {
        if (offered.model().id() == "local-model") return true;
      }
      return false;
    });
  })) << "LM Studio's models fetched from the local server";
  w.f.update([&](App& app) {
    w.state->read(app).transient_thread_entity.update(app, [](xmodels::TransientThread& thread, auto&) {
      thread.provider_id = xstd::SharedString("lm-studio");
      thread.model_id = xstd::SharedString("local-model");
    });
  });

  w.click({"Start Conversation"});
  ASSERT_TRUE(w.shown({"NewConversationSection"}));
  w.in_window([&](zuda::window::Window& window, App& app) {
    window.focus(w.state->read(app).conversation_input_text_area.read(app).focus_handle());
    return 0;
  });
  w.settle();
  ASSERT_TRUE(headless::testing::InputMethod(w.native()).replace_text_in_range(std::nullopt, "Hello"));
  w.key("enter");
}

// The sidebar entry of conversation `id`.

TEST(ChatWindow, OpensOnTheWelcomePageAndLoadsWhatTheDatabaseHolds) {
  ChatWindowScene w(stored({"Kept"}, true));
  EXPECT_TRUE(w.shown({"WelcomeSection"}));
  const auto start = w.bounds({"Start Conversation"});
  ASSERT_TRUE(start.has_value());
  EXPECT_TRUE(w.shown({"Open Settings"}));
  for (const char* id : {"MessageBookmarkButton", "Settings", "NewConversation", "Sidebar"}) EXPECT_TRUE(w.shown({named(id)})) << id;
  for (const char* id : {"CreateThread", "DeleteConversation", "CreateConversationAndThreads"}) {
    EXPECT_FALSE(w.shown({named(id)})) << id;
  }
  // The sidebar opens closed; the stored conversation is listed in it.
  ASSERT_TRUE(w.serve_until([&] {
    return w.f.update([&](App& app) {
      return w.state->read(app).conversation_preview_vec_entity.entities(app).size() == 1 &&
             !w.app_state->read(app).prompt_vec_entity.entities(app).empty();
    });
  }));
  ASSERT_TRUE(w.f.serve_until_stored(reads("SELECT name FROM conversations", {"Kept"})))
      << "the temporary conversation of the earlier run is gone";
}

TEST(ChatWindow, OpeningGivesEveryProviderTheKeyStoredForIt) {
  ChatWindowScene w(stored_keys({{ai::provider::Member::OpenAI, "sk-open"}, {ai::provider::Member::Anthropic, "sk-ant"}}));
  const auto keys = [&] {
    return w.f.update([&](App& app) {
      std::map<ai::provider::Member, std::string> found;
      for (const auto& provider : w.app_state->read(app).provider_vec_entity.entities(app)) {
        const auto& key = provider.read(app).api_key();
        if (key) found.emplace(provider.read(app).member(), std::string(key->view()));
      }
      return found;
    });
  };
  const std::map<ai::provider::Member, std::string> expected{{ai::provider::Member::OpenAI, "sk-open"},
                                                             {ai::provider::Member::Anthropic, "sk-ant"}};
  ASSERT_TRUE(w.serve_until([&] { return keys() == expected; })) << "the providers without a stored key have none";
}

// A keyring that cannot be reached, as without a session bus.
class UnreachableKeyring final : public zuda::platform::CredentialBackend {
 public:
  static constexpr std::string_view kReason = "reading password failed: Cannot autolaunch D-Bus without X11 $DISPLAY";

  zuda::future::Task<xstd::Result<void>> write_credentials(std::string, std::string,
                                                           std::vector<std::uint8_t>) override {
    return zuda::future::Task<xstd::Result<void>>::ready(std::unexpected(xstd::Error("not reached")));
  }
  zuda::future::Task<xstd::Result<std::optional<zuda::platform::Credentials>>> read_credentials(std::string) override {
    return zuda::future::Task<xstd::Result<std::optional<zuda::platform::Credentials>>>::ready(
        std::unexpected(xstd::Error(std::string(kReason))));
  }
  zuda::future::Task<xstd::Result<void>> delete_credentials(std::string) override {
    return zuda::future::Task<xstd::Result<void>>::ready(std::unexpected(xstd::Error("not reached")));
  }
};

TEST(ChatWindow, AKeyringThatCannotBeReachedIsReportedInOneLine) {
  const xlog::testing::LogCapture log;
  const auto keyring_errors = [&] {
    std::vector<std::string> errors = log.messages(xlog::Level::Error);
    std::erase_if(errors, [](const std::string& error) { return !error.contains("password"); });
    return errors;
  };
  ChatWindowScene w(
      [](testing::ChatApp& f) { f.platform->set_credential_backend(std::make_unique<UnreachableKeyring>()); });
  ASSERT_TRUE(w.serve_until([&] { return !keyring_errors().empty(); }));
  const std::size_t providers =
      w.f.update([&](App& app) { return w.app_state->read(app).provider_vec_entity.entities(app).size(); });
  w.settle();
  EXPECT_THAT(keyring_errors(), ::testing::ElementsAre(fmt::format(
                                    "could not read the API keys of {0} of {0} providers from the keyring: {1}",
                                    providers, UnreachableKeyring::kReason)));
  const auto toasts = w.f.update([&](App& app) {
    std::vector<std::string> shown;
    for (const auto& toast : w.state->read(app).toaster.read(app).toast_entities().entities(app)) {
      shown.push_back(std::string(toast.read(app).state_ref()->message.view()));
    }
    return shown;
  });
  EXPECT_THAT(toasts, ::testing::ElementsAre(fmt::format(
                          "The API keys of {0} of {0} providers could not be read from the keyring: {1}", providers,
                          UnreachableKeyring::kReason)))
      << "the user learns why the models stay disabled";
}

TEST(ChatWindow, AnInstalledUpdateOffersTheRestartOncePerNotificationOfTheUpdater) {
  ChatWindowScene w;
  const auto report = [&](xupdate::UpdateStatus status) {
    w.f.update([&](App& app) {
      w.app_state->read(app).update_state_entity.update(
          app, [&](xupdate::UpdateState& updater, zuda::Context<xupdate::UpdateState>& cx) {
            updater.update_status = status;
            cx.notify();
          });
    });
  };
  const auto messages = [&] {
    return w.f.update([&](App& app) {
      std::vector<std::string> shown;
      for (const auto& toast : w.state->read(app).toaster.read(app).toast_entities().entities(app)) {
        shown.push_back(std::string(toast.read(app).state_ref()->message.view()));
      }
      return shown;
    });
  };
  report(xupdate::Downloading{});
  report(xupdate::Installing{});
  report(xupdate::Failed{"no network"});
  EXPECT_THAT(messages(), ::testing::IsEmpty());

  const xupdate::Updated installed{*xsemantic_version::SemanticVersion::parse("1.2.3")};
  report(installed);
  report(installed);
  EXPECT_THAT(messages(), ::testing::ElementsAre("Click to update to v1.2.3", "Click to update to v1.2.3"));
  w.draw();
  EXPECT_TRUE(w.shown({"Toast"})) << "drawn";
}

TEST(ChatWindow, TheTitleBarsSettingsAndTheWelcomePagesLinkOpenTheOneSettingsWindow) {
  ChatWindowScene w;
  const auto settings_window = [&] {
    return w.f.update([&](App& app) { return w.app_state->read(app).settings_window_handle; });
  };
  w.click({"Settings"});
  ASSERT_TRUE(w.serve_until([&] { return settings_window().has_value(); }));
  const auto opened = settings_window();
  w.click({"Open Settings"});
  EXPECT_EQ(settings_window(), opened);
}

TEST(ChatWindow, TheTitleBarFollowsANewConversationUntilItIsStoredAndCtrlNStartsAnother) {
  ChatWindowScene w;
  w.click({"NewConversation"});
  EXPECT_EQ(w.content_tab(), xai_chat::AIChatContentTab::NewConversation);
  ASSERT_TRUE(w.shown({"CreateConversationAndThreads"}));
  w.click({"CreateConversationAndThreads"});
  // The stored conversation opens first, then its page: the two may be a
  // turn apart.
  ASSERT_TRUE(w.serve_until([&] {
    return w.shown({"CreateThread"}) && w.shown({"DeleteConversation"}) &&
           w.content_tab() == xai_chat::AIChatContentTab::Conversation;
  }));
  EXPECT_FALSE(w.shown({"CreateConversationAndThreads"}));
  ASSERT_TRUE(w.f.serve_until_stored(reads("SELECT count(*) FROM threads", {"2"})));

  // ctrl-n wherever the focus is: here in the sidebar's search field.
  xlog::testing::LogCapture capture;
  w.focus_search();
  w.key("ctrl-n");
  EXPECT_EQ(w.content_tab(), xai_chat::AIChatContentTab::NewConversation);
  EXPECT_TRUE(w.shown({"CreateConversationAndThreads"}));
  EXPECT_FALSE(w.shown({"CreateThread"}));
  EXPECT_THAT(capture.messages(xlog::Level::Info), ::testing::Contains(::testing::HasSubstr("new conversation")));
}

// With nothing focused the keys go to the window's root alone: right after
// opening, and once the focused control is gone (the pressed
// "CreateConversationAndThreads" gives way to the conversation's buttons).
TEST(ChatWindow, CtrlNStartsANewConversationAlsoWithNothingFocused) {
  ChatWindowScene w;
  const auto press_ctrl_n_unfocused = [&](const char* when) {
    SCOPED_TRACE(when);
    ASSERT_NE(w.content_tab(), xai_chat::AIChatContentTab::NewConversation);
    const bool focus_drawn = w.in_window([](zuda::window::Window& window, App&) {
      const auto focused = window.focused();
      return focused && window.rendered_frame().dispatch_tree.focusable_node(*focused).has_value();
    });
    ASSERT_FALSE(focus_drawn) << "no focused element in the frame";
    w.key("ctrl-n");
    ASSERT_EQ(w.content_tab(), xai_chat::AIChatContentTab::NewConversation);
    EXPECT_TRUE(w.shown({"CreateConversationAndThreads"}));
  };

  press_ctrl_n_unfocused("right after opening");
  ASSERT_FALSE(HasFatalFailure());
  w.click({"CreateConversationAndThreads"});
  ASSERT_TRUE(w.serve_until([&] {
    return w.shown({"CreateThread"}) && w.content_tab() == xai_chat::AIChatContentTab::Conversation;
  }));
  press_ctrl_n_unfocused("after a click on a button the bar then takes away");
}

// From the welcome page to a streamed reply, as a user goes: the local
// server's model chosen, "Start Conversation", a message typed and Enter.
TEST(ChatWindow, AMessageTypedOnTheNewConversationPageIsSentAndTheReplyShows) {
  ChatWindowScene w;
  using http_client::testing::Reply;
  offer_the_local_model(w);
  w.server.route(
      "POST", "/v1/chat/completions",
      Reply::event_stream(
          {R"(data: {"id":"c1","object":"chat.completion.chunk","created":1,"model":"local","choices":[{"index":0,"delta":{"content":"Hi there"},"finish_reason":null}]})"
           "\n\n",
           "data: [DONE]\n\n"}));
  ASSERT_NO_FATAL_FAILURE(send_hello_to_the_local_model(w));

  ASSERT_TRUE(w.serve_until([&] { return w.content_tab() == xai_chat::AIChatContentTab::Conversation; }));
  ASSERT_TRUE(w.f.serve_until_stored(
      reads("SELECT role || ':' || content FROM messages ORDER BY id", {"User:\"Hello\"", "Assistant:\"Hi there\""})));
  EXPECT_FALSE(w.shown({"NewConversationSection"}));
}

TEST(ChatWindow, TheSidebarSearchesAndAClickShowsTheConversationOnceItHasLoaded) {
  // From before the window opens: deleting the temporary conversations logs
  // once its read is back, which may be well after the click that started it.
  xlog::testing::LogCapture capture;
  const auto logged = [&](std::string_view text) {
    return std::ranges::count_if(capture.messages(xlog::Level::Debug),
                                 [&](const std::string& message) { return message.find(text) != std::string::npos; });
  };
  ChatWindowScene w(stored({"Alpha", "Beta"}));
  open_sidebar(w);

  w.focus_search();
  ASSERT_TRUE(headless::testing::InputMethod(w.native()).replace_text_in_range(std::nullopt, "alp"));
  w.draw();
  EXPECT_TRUE(w.shown(ENTRY(1)));
  EXPECT_FALSE(w.shown(ENTRY(2)));

  w.click(ENTRY(1));
  // The page switches once the conversation has loaded; the title bar's
  // buttons for it may be drawn a turn later.
  ASSERT_TRUE(w.serve_until([&] { return w.content_tab() == xai_chat::AIChatContentTab::Conversation; }));
  EXPECT_TRUE(w.serve_until([&] { return w.shown({"CreateThread"}); }));
  // The opening's deletion and the first click's have read their ids (the
  // store's line) and logged what they deleted (the engine's, with "=").
  ASSERT_TRUE(w.serve_until([&] { return logged("temporary_conversation_ids=") == 2; }));
  const auto deletion_lines = logged("temporary_conversation_ids");
  w.click(ENTRY(1));
  w.settle();
  EXPECT_EQ(logged("conversation_preview.id=1"), 2);
  EXPECT_EQ(logged("temporary_conversation_ids"), deletion_lines) << "the open conversation's own entry only logs";
}

TEST(ChatWindow, AnEntrysMenuStarsRenamesAndDeletes) {
  ChatWindowScene w(stored({"Alpha", ""}));
  open_sidebar(w);
  EXPECT_LT(w.bounds(ENTRY(2))->origin.y, w.bounds(ENTRY(1))->origin.y) << "newest first";

  // Star the older one: it moves first at once, and the flag is stored.
  w.click(ENTRY(1), zuda::mouse::MouseButton::Right);
  w.click({"MenuEntries", 0u});
  w.draw();
  EXPECT_LT(w.bounds(ENTRY(1))->origin.y, w.bounds(ENTRY(2))->origin.y);
  ASSERT_TRUE(w.f.serve_until_stored(reads("SELECT is_pinned FROM conversations WHERE id = 1", {"1"})));

  // Rename the unnamed one, saving the empty field: an empty name, stored.
  w.click(ENTRY(2), zuda::mouse::MouseButton::Right);
  w.click({"EditConversationDrawerRoot", 1u});
  ASSERT_TRUE(w.serve_until([&] { return w.shown({"Save"}); }));
  w.click({"Save"});
  EXPECT_EQ(w.f.update([&](App& app) {
    return w.state->read(app).conversation_preview_vec_entity.entity_object(app, [](const auto& p) { return p.id == 2; })->name;
  }), std::optional(xstd::SharedString("")));
  ASSERT_TRUE(w.f.serve_until_stored(reads("SELECT quote(name) FROM conversations WHERE id = 2", {"''"})));

  ASSERT_TRUE(w.serve_until([&] { return !w.shown({"PopperBackdrop"}); })) << "the drawer has closed";

  // Delete the first while the welcome page shows: the new-conversation
  // page comes up all the same, and the conversation is gone.
  w.click(ENTRY(1), zuda::mouse::MouseButton::Right);
  w.click({"DeleteConversationDialogRoot", 2u});
  ASSERT_TRUE(w.serve_until([&] { return w.shown({"Delete"}); }));
  w.click({"Delete"});
  EXPECT_EQ(w.content_tab(), xai_chat::AIChatContentTab::NewConversation);
  ASSERT_TRUE(w.serve_until([&] { return !w.shown(ENTRY(1)); }));
  ASSERT_TRUE(w.f.serve_until_stored(reads("SELECT id FROM conversations", {"2"})));
}

TEST(ChatWindow, TheBookmarkButtonOpensTheDrawerOfTheBookmarksReadAtOpening) {
  ChatWindowScene w([](testing::ChatApp& f) {
    run(f, execute({R"(INSERT INTO "conversations" ("name") VALUES ('Kept'))",
                    R"(INSERT INTO "threads" ("conversation_id") VALUES (1))",
                    R"(INSERT INTO "messages" ("thread_id", "role", "content", "is_pinned") VALUES (1, 'User', '"Remember this"', TRUE))"}));
  });
  ASSERT_TRUE(w.serve_until([&] {
    return w.f.update([&](App& app) { return w.state->read(app).bookmarked_message_vec_entity.entities(app).size() == 1; });
  }));
  w.draw();
  w.click({"MessageBookmarkButton"});
  ASSERT_TRUE(w.serve_until([&] { return w.shown({zuda::element::ElementId(std::size_t{1}), named("DeleteBookmarkedMessage")}); }))
      << "the stored bookmark's card";
}

TEST(ChatWindow, TheBookmarksOfTheTemporaryConversationsDeletedAtOpeningStayOutOfTheDrawer) {
  ChatWindowScene w([](testing::ChatApp& f) {
    run(f, execute({R"(INSERT INTO "conversations" ("name") VALUES ('Kept'))",
                    R"(INSERT INTO "threads" ("conversation_id") VALUES (1))",
                    // Many long bookmarks: reading them outlasts the deletion.
                    R"(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) )"
                    R"(INSERT INTO "messages" ("thread_id", "role", "content", "is_pinned") )"
                    R"(SELECT 1, 'User', '"' || hex(zeroblob(10000)) || '"', TRUE FROM n)",
                    R"(INSERT INTO "conversations" ("name", "is_temporary") VALUES ('Scratch', TRUE))",
                    R"(INSERT INTO "threads" ("conversation_id") VALUES (2))",
                    R"(INSERT INTO "messages" ("thread_id", "role", "content", "is_pinned") )"
                    R"(VALUES (2, 'User', '"Temporary pin"', TRUE))"}));
  });
  const auto bookmarked_threads = [&] {
    return w.f.update([&](App& app) {
      std::vector<std::int64_t> threads;
      for (const auto& message : w.state->read(app).bookmarked_message_vec_entity.entities(app)) {
        threads.push_back(message.read(app).thread_id);
      }
      return threads;
    });
  };
  ASSERT_TRUE(w.f.serve_until_stored(reads("SELECT count(*) FROM messages WHERE is_pinned", {"600"})));
  ASSERT_TRUE(w.serve_until([&] { return !bookmarked_threads().empty(); }));
  const auto threads = bookmarked_threads();
  EXPECT_EQ(std::ranges::count(threads, 2), 0) << "the deleted conversation's bookmark came back";
  EXPECT_EQ(threads.size(), 600u);
}

TEST(ChatWindow, ALongSidebarScrollsToItsOldestEntryAndDrawsOnlyWhatIsInView) {
  std::vector<std::string> names;
  for (int i = 1; i <= 60; ++i) names.push_back("Conversation " + std::to_string(i));
  ChatWindowScene w(stored(names));
  w.click({"Sidebar"});
  ASSERT_TRUE(w.serve_until([&] { return w.shown(ENTRY(60)) && w.bounds(ENTRY(60))->size.width.value >= 260.0f; }));
  EXPECT_FALSE(w.shown(ENTRY(1))) << "out of view, not drawn";

  const auto list = *w.bounds({"ConversationPreviews"});
  const geometry::Point<geometry::Pixels> over_list{list.origin.x + list.size.width * 0.5f,
                                                    list.origin.y + list.size.height * 0.5f};
  ASSERT_TRUE(w.serve_until([&] {
    (void)w.native().simulate_input(zuda::mouse::ScrollWheelEvent{
        .position = over_list,
        .delta = zuda::mouse::ScrollDelta(geometry::Point<float>{0.0f, -10.0f}),
        .modifiers = {},
        .touch_phase = zuda::mouse::TouchPhase::Moved});
    return w.shown(ENTRY(1));
  }));
  w.draw();
  const auto oldest = *w.bounds(ENTRY(1));
  EXPECT_LE((oldest.origin.y + oldest.size.height).value, (list.origin.y + list.size.height).value)
      << "the oldest entry ends inside the list";
  EXPECT_FALSE(w.shown(ENTRY(60)));
}

// A window dragged across the screen reports every step; the file ends
// with where it came to rest.
TEST(ChatWindow, ABurstOfBoundsChangesLeavesTheLastBoundsAndDisplayInTheConfigurationFile) {
  ChatWindowScene w;
  for (int step = 1; step <= 200; ++step) {
    w.native().simulate_moved({geometry::px(float(step)), geometry::px(float(2 * step))});
  }
  const auto [size, display] = w.in_window([](zuda::window::Window& window, App&) {
    return std::pair(window.window_bounds().bounds().size, window.display_id());
  });
  ASSERT_TRUE(display.has_value());
  const auto writer = w.f.update([&](App& app) { return w.app_state->read(app).app_config_writer; });
  w.f.wait(w.f.update([&](App& app) { return writer.idle(app); }));

  const auto saved = lomira_ui::xapp::read_app_config_state<chat_app::AppConfigState>(chat_app::kAppId);
  ASSERT_TRUE(saved.has_value()) << saved.error().report();
  EXPECT_EQ(saved->ai_chat_window_bounds,
            zuda::windowing::WindowBounds::windowed({{geometry::px(200.0f), geometry::px(400.0f)}, size}));
  EXPECT_EQ(saved->ai_chat_window_display_id, display);
}

// An error names a long path: the toast shows the whole message, growing
// with it rather than cutting it at three lines, and its copy button puts
// the whole text on the clipboard.
TEST(ChatWindow, AToastShowsItsWholeMessageAndCopiesIt) {
  ChatWindowScene w;
  const auto message = [](int words) {
    std::string text = "The disk is full: nothing more can be stored in \"/home/someone/.local/share/Lomira-AI-Chat/db";
    for (int word = 0; word < words; ++word) text += "/folder" + std::to_string(word);
    return text + "/main.sqlite\"";
  };
  const auto height_of_toast = [&](int words) {
    w.f.update([&](App& app) {
      w.state->read(app).toaster.update(app, [&](xai_chat::Toaster& toaster, zuda::Context<xai_chat::Toaster>& cx) {
        xai_chat::xtoaster(toaster, xstd::SharedString(message(words)), cx);
      });
    });
    EXPECT_TRUE(w.serve_until([&] { return w.shown({"ToastMessage"}); }));
    return w.bounds({"ToastMessage"})->size.height.value;
  };
  const float longer = height_of_toast(12);
  w.click({"CopyToast"});
  EXPECT_EQ(w.f.update([](App& app) { return app.read_from_clipboard()->text(); }), message(12));
  w.click({"CloseButton", "CloseButton"});
  EXPECT_TRUE(w.serve_until([&] { return !w.shown({"ToastMessage"}); }));
  const float shorter = height_of_toast(3);
  EXPECT_GT(longer, shorter) << "the box grows with its message";
}

// The sidebar's width reaches the file when the user changes it, with no
// other change to carry it.
TEST(ChatWindow, TheSidebarWidthTheUserSetsReachesTheConfigurationFile) {
  ChatWindowScene w;
  w.f.update([&](App& app) {
    w.state->read(app).sidebar_width.update(app, [](geometry::Pixels& width, zuda::Context<geometry::Pixels>& cx) {
      width = geometry::px(312.0f);
      cx.notify();
    });
  });
  const auto writer = w.f.update([&](App& app) { return w.app_state->read(app).app_config_writer; });
  w.f.wait(w.f.update([&](App& app) { return writer.idle(app); }));

  const auto saved = lomira_ui::xapp::read_app_config_state<chat_app::AppConfigState>(chat_app::kAppId);
  ASSERT_TRUE(saved.has_value()) << saved.error().report();
  EXPECT_EQ(saved->ai_chat_sidebar_width, 312.0f);
}

// The system's appearance turns the window and the code themes only when
// the user left the choice to the system.
TEST(ChatWindow, TheSystemAppearanceIsFollowedUnlessTheUserChoseAMode) {
  using xsystem::xtheme::AppThemeMode;
  using xsystem::xtheme::ThemeMode;
  using zuda::windowing::WindowAppearance;
  struct Case {
    AppThemeMode chosen;
    WindowAppearance system;
    ThemeMode shown;
  };
  const Case cases[] = {
      {AppThemeMode::System, WindowAppearance::Dark, ThemeMode::Dark},
      {AppThemeMode::Light, WindowAppearance::Dark, ThemeMode::Light},
      {AppThemeMode::Dark, WindowAppearance::Light, ThemeMode::Dark},
      {AppThemeMode::System, WindowAppearance::Light, ThemeMode::Light},
  };
  ChatWindowScene w;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "chosen " << int(c.chosen) << ", system " << int(c.system));
    w.f.update([&](App& app) {
      w.app_state->read(app).theme_state_entity.update(app, [&](lomira_ui::xtheme::ThemeState& theme, auto&) {
        theme.set_app_theme_mode_(c.chosen);
      });
    });
    w.native().simulate_appearance_change(c.system);
    w.settle();
    w.f.update([&](App& app) {
      const chat_app::AppState& state = w.app_state->read(app);
      EXPECT_EQ(state.theme_state_entity.read(app).theme_mode(), c.shown);
      EXPECT_EQ(app.global<lomira_ui::xtheme::Theme>().radix_theme().theme_mode(), c.shown) << "the window's colours";
      EXPECT_EQ(state.syntax_theme_state_entity.read(app).theme_mode(), c.shown) << "the code themes";
    });
  }
}

TEST(ChatWindow, ClosingTheSettingsWindowLeavesTheChatWindowRecorded) {
  ChatWindowScene w;
  w.click({"Settings"});
  std::optional<zuda::AnyWindowHandle> settings;
  ASSERT_TRUE(w.serve_until([&] {
    settings = w.f.update([&](App& app) { return w.app_state->read(app).settings_window_handle; });
    return settings.has_value();
  }));
  w.f.platform->window(*settings)->simulate_close();
  ASSERT_TRUE(w.serve_until([&] {
    return !w.f.update([&](App& app) { return w.app_state->read(app).settings_window_handle; });
  }));
  EXPECT_EQ(w.f.update([&](App& app) { return w.app_state->read(app).ai_chat_window_handle; }), w.handle);
}

// The views of each type the window rendered while `capture` listened,
// from the framework's trace line for each view it renders.
int renders_of(const xlog::testing::LogCapture& capture, std::string_view view) {
  const std::string line = fmt::format("render view={} id=", view);
  return static_cast<int>(std::ranges::count_if(capture.records(), [&](const xlog::testing::CapturedRecord& record) {
    return record.target == "zuda::element::any_view" && record.message.starts_with(line);
  }));
}

// Serves the window until a frame is drawn without `view` rendering (an
// animation of it has ended), leaving `capture` empty.
bool serve_until_a_frame_without(ChatWindowScene& w, xlog::testing::LogCapture& capture, std::string_view view) {
  bool drawn = false;
  const bool done = w.serve_until([&] {
    const bool without = std::exchange(drawn, true) && renders_of(capture, view) == 0;
    capture.clear();
    return without;
  });
  capture.clear();
  return done;
}

// A stored conversation of one thread whose reply is many paragraphs long.
void store_a_long_conversation(testing::ChatApp& f) {
  std::string reply;
  for (int paragraph = 1; paragraph <= 40; ++paragraph) {
    reply += fmt::format("Paragraph {} of the reply, with enough words in it to wrap over a few lines of the lane.\\n\\n",
                         paragraph);
  }
  run(f, execute({"INSERT INTO conversations (name) VALUES ('Long')",
                  "INSERT INTO threads (conversation_id, provider_id, model_id) VALUES (1, 'lm-studio', 'm')",
                  "INSERT INTO messages (thread_id, role, content) VALUES (1, 'User', '\"Tell me\"')",
                  "INSERT INTO messages (thread_id, role, content) VALUES (1, 'Assistant', '\"" + reply + "\"')"}));
}

// Opens that conversation from the sidebar and focuses its input; returns
// the input's caret.
std::optional<zuda::Entity<xsystem::xtext::TextCursor>> open_with_the_input_focused(ChatWindowScene& w) {
  w.click({"Sidebar"});
  if (!w.serve_until([&] { return w.shown(ENTRY(1)) && w.bounds(ENTRY(1))->size.width.value >= 260.0f; })) {
    return std::nullopt;
  }
  w.click(ENTRY(1));
  if (!w.serve_until([&] {
        return w.content_tab() == xai_chat::AIChatContentTab::Conversation && w.shown({"RegenerateMessage"}) &&
               w.shown({"CreateThread"});
      })) {
    return std::nullopt;
  }
  const auto cursor = w.in_window([&](zuda::window::Window& window, App& app) {
    const auto input = w.state->read(app).conversation_input_text_area;
    window.focus(input.read(app).focus_handle());
    return input.read(app).text_cursor_entity();
  });
  w.settle();
  return cursor;
}

// The conversation opened with its input focused. A phase of the caret's
// blink (its entity notified) renders the input's text area alone: neither
// the window's root nor any view between it and the text area renders, and
// the title bar, the sidebar, the rest of the input, the threads and the
// messages replay. What the title bar reads
// of the window itself changes only with the window, and each such change
// renders it again.
TEST(ChatWindow, ACaretBlinkRendersTheInputAloneAndTheTitleBarFollowsTheWindow) {
  constexpr std::string_view kRoot = "lomira_ai_chat::ai_chat::ai_chat_window::AIChatWindow";
  constexpr std::string_view kTitleBar = "lomira_ai_chat::ai_chat::ai_chat_title_bar::ai_chat_title_bar::AIChatTitleBar";
  constexpr std::string_view kSidebar = "lomira_ai_chat::ai_chat::ai_chat_sidebar::ai_chat_sidebar::AIChatSidebar";
  constexpr std::string_view kThreads = "lomira_ai_chat::ai_chat::threads_section::threads_section::ThreadsSection";
  constexpr std::string_view kThread = "lomira_ai_chat::ai_chat::thread_section::thread_section::ThreadSection";
  constexpr std::string_view kMessage = "lomira_ai_chat::ai_chat::messages_section::message_view::MessageView";
  constexpr std::string_view kInput = "lomira_ai_chat::ai_chat::conversation_input_section::ConversationInputSection";
  constexpr std::string_view kTextArea = "headless::components::text_area::text_area::TextArea";
  ChatWindowScene w(store_a_long_conversation);
  const std::optional<zuda::Entity<xsystem::xtext::TextCursor>> opened = open_with_the_input_focused(w);
  ASSERT_TRUE(opened);
  const zuda::Entity<xsystem::xtext::TextCursor> cursor = *opened;
  // The input's slide to the bottom has ended once a frame draws without
  // the root, the border's fading in above it once one draws without the
  // input.
  xlog::testing::LogCapture capture;
  ASSERT_TRUE(serve_until_a_frame_without(w, capture, kRoot));
  ASSERT_TRUE(serve_until_a_frame_without(w, capture, kInput));

  for (int phase = 0; phase < 2; ++phase) {
    w.f.update([&](App& app) {
      cursor.update(app, [](xsystem::xtext::TextCursor&, zuda::Context<xsystem::xtext::TextCursor>& cx) { cx.notify(); });
    });
    w.draw();
  }
  EXPECT_GE(renders_of(capture, kTextArea), 2) << "the caret's text area drew each phase, as a cached leaf of its own";
  for (const std::string_view replayed : {kRoot, kTitleBar, kSidebar, kInput, kThreads, kThread, kMessage}) {
    EXPECT_EQ(renders_of(capture, replayed), 0) << replayed;
  }

  const geometry::Size<geometry::Pixels> size = w.native().content_size();
  const struct {
    std::string_view label;
    std::function<void(zuda::testing::TestWindow&)> change;
  } changes[] = {
      {"deactivated", [](zuda::testing::TestWindow& native) { native.simulate_active_status_change(false); }},
      {"activated", [](zuda::testing::TestWindow& native) { native.simulate_active_status_change(true); }},
      {"maximized where it stood",
       [](zuda::testing::TestWindow& native) {
         native.set_maximized(true);
         native.simulate_moved({});
       }},
      {"restored",
       [](zuda::testing::TestWindow& native) {
         native.set_maximized(false);
         native.simulate_moved({});
       }},
      {"moved to a display of twice the scale",
       [size](zuda::testing::TestWindow& native) { native.simulate_resize(size, 2.0f); }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.label);
    capture.clear();
    c.change(w.native());
    EXPECT_TRUE(w.serve_until([&] { return renders_of(capture, kTitleBar) > 0; }));
  }
}

// The lists a finished scene hands the renderer, to compare two frames.
struct SceneLists {
  std::vector<zuda::scene::Shadow> shadows;
  std::vector<zuda::scene::Quad> quads;
  std::vector<zuda::scene::Underline> underlines;
  std::vector<zuda::scene::MonochromeSprite> monochrome_sprites;
  std::vector<zuda::scene::PolychromeSprite> polychrome_sprites;
  std::size_t paths = 0;
  std::size_t surfaces = 0;

  friend bool operator==(const SceneLists&, const SceneLists&) = default;
};

SceneLists lists_of(const zuda::scene::Scene& scene) {
  const auto copy = []<typename Record>(std::span<const Record> list) { return std::vector<Record>(list.begin(), list.end()); };
  return {.shadows = copy(scene.shadows()),
          .quads = copy(scene.quads()),
          .underlines = copy(scene.underlines()),
          .monochrome_sprites = copy(scene.monochrome_sprites()),
          .polychrome_sprites = copy(scene.polychrome_sprites()),
          .paths = scene.paths().size(),
          .surfaces = scene.surfaces().size()};
}

// A phase of the caret's blink draws the text area again and replays the rest
// of the long conversation from the frame before: the renderer is handed
// the records a whole frame of the same state draws, in the same order.
TEST(ChatWindow, ACaretBlinkFrameHandsTheRendererWhatAWholeFrameDoes) {
  constexpr std::string_view kRoot = "lomira_ai_chat::ai_chat::ai_chat_window::AIChatWindow";
  constexpr std::string_view kInput = "lomira_ai_chat::ai_chat::conversation_input_section::ConversationInputSection";
  ChatWindowScene w(store_a_long_conversation);
  const std::optional<zuda::Entity<xsystem::xtext::TextCursor>> opened = open_with_the_input_focused(w);
  ASSERT_TRUE(opened);
  const zuda::Entity<xsystem::xtext::TextCursor> cursor = *opened;
  xlog::testing::LogCapture capture;
  ASSERT_TRUE(serve_until_a_frame_without(w, capture, kRoot));
  // The border above the input has faded in once a frame draws without the input.
  ASSERT_TRUE(serve_until_a_frame_without(w, capture, kInput));
  const auto drawn = [&] {
    return w.in_window([](zuda::window::Window& window, App&) { return lists_of(window.rendered_frame().scene); });
  };

  for (int phase = 0; phase < 2; ++phase) {
    SCOPED_TRACE(phase);
    capture.clear();
    w.f.update([&](App& app) {
      cursor.update(app, [](xsystem::xtext::TextCursor&, zuda::Context<xsystem::xtext::TextCursor>& cx) { cx.notify(); });
    });
    w.draw();
    ASSERT_EQ(renders_of(capture, kRoot), 0) << "the blink replayed the window around the input";
    ASSERT_EQ(renders_of(capture, kInput), 0) << "the blink replayed the input around its text area";
    const SceneLists blink = drawn();

    w.in_window([](zuda::window::Window& window, App&) {
      window.refresh();
      return 0;
    });
    w.draw();
    ASSERT_GE(renders_of(capture, kRoot), 1) << "the whole window drew again";
    const SceneLists whole = drawn();
    ASSERT_FALSE(whole.monochrome_sprites.empty()) << "the conversation's text is drawn";
    EXPECT_EQ(blink.quads.size(), whole.quads.size());
    EXPECT_EQ(blink.monochrome_sprites.size(), whole.monochrome_sprites.size());
    EXPECT_TRUE(blink == whole);
  }
}

// A key typed into the input of the long conversation: the input's views
// render (its text changed), nothing else does; the threads, the messages,
// the title bar and the sidebar replay.
TEST(ChatWindow, AKeyTypedRendersTheInputAlone) {
  constexpr std::string_view kRoot = "lomira_ai_chat::ai_chat::ai_chat_window::AIChatWindow";
  constexpr std::string_view kTitleBar = "lomira_ai_chat::ai_chat::ai_chat_title_bar::ai_chat_title_bar::AIChatTitleBar";
  constexpr std::string_view kSidebar = "lomira_ai_chat::ai_chat::ai_chat_sidebar::ai_chat_sidebar::AIChatSidebar";
  constexpr std::string_view kPage =
      "lomira_ai_chat::ai_chat::conversation_section::conversation_section::ConversationSection";
  constexpr std::string_view kThreads = "lomira_ai_chat::ai_chat::threads_section::threads_section::ThreadsSection";
  constexpr std::string_view kThread = "lomira_ai_chat::ai_chat::thread_section::thread_section::ThreadSection";
  constexpr std::string_view kMessage = "lomira_ai_chat::ai_chat::messages_section::message_view::MessageView";
  constexpr std::string_view kTextArea = "headless::components::text_area::text_area::TextArea";
  ChatWindowScene w(store_a_long_conversation);
  ASSERT_TRUE(open_with_the_input_focused(w));
  xlog::testing::LogCapture capture;
  ASSERT_TRUE(serve_until_a_frame_without(w, capture, kRoot));

  // As the platform hands a key that types: its text with its press.
  const auto a = zuda::keyboard::Keystroke::parse("a");
  ASSERT_TRUE(a);
  (void)w.native().simulate_input(zuda::keyboard::KeyDownEvent{.keystroke = *a, .text = "a"});
  (void)w.native().simulate_input(zuda::keyboard::KeyUpEvent{.keystroke = *a});
  w.settle();
  const std::string typed = w.f.update([&](App& app) {
    return w.state->read(app).conversation_input_text_area.read(app).state()->borrow()->text.to_string();
  });
  ASSERT_EQ(typed, "a");
  EXPECT_GE(renders_of(capture, kTextArea), 1) << "the input drew the key";
  for (const std::string_view replayed : {kRoot, kTitleBar, kSidebar, kPage, kThreads, kThread, kMessage}) {
    EXPECT_EQ(renders_of(capture, replayed), 0) << replayed;
  }
}

// A reply streaming into a new conversation, held between its pieces. A
// piece changes its message alone: the message's view draws again, and the
// input below it, which reads the thread's settings, replays; so do the
// title bar and the sidebar.
TEST(ChatWindow, AStreamedPieceRendersItsMessageAndNotTheInput) {
  constexpr std::string_view kTitleBar = "lomira_ai_chat::ai_chat::ai_chat_title_bar::ai_chat_title_bar::AIChatTitleBar";
  constexpr std::string_view kSidebar = "lomira_ai_chat::ai_chat::ai_chat_sidebar::ai_chat_sidebar::AIChatSidebar";
  constexpr std::string_view kMessage = "lomira_ai_chat::ai_chat::messages_section::message_view::MessageView";
  constexpr std::string_view kInput = "lomira_ai_chat::ai_chat::conversation_input_section::ConversationInputSection";
  using http_client::testing::Gate;
  using http_client::testing::Reply;
  ChatWindowScene w;
  offer_the_local_model(w);
  Gate second_piece;
  Gate end;
  w.server.route("POST", "/v1/chat/completions",
                 Reply::stream(200, "text/event-stream")
                     .chunk(completion_piece("Hi"))
                     .hold_until(second_piece)
                     .chunk(completion_piece(" there"))
                     .hold_until(end)
                     .chunk("data: [DONE]\n\n"));
  const struct OpenAtTheEnd {
    Gate second_piece, end;
    ~OpenAtTheEnd() {
      second_piece.open();
      end.open();
    }
  } open_at_the_end{second_piece, end};
  // The reply stays under way, held at the gates: the program settles
  // without it.
  const auto held = w.f.loop.hold_runtime();
  ASSERT_NO_FATAL_FAILURE(send_hello_to_the_local_model(w));
  const auto reply_is = [&](std::string_view text) {
    return w.f.update([&](App& app) {
      const auto reply = w.state->read(app).message_entity(1, 2, app);
      if (!reply) return false;
      const auto& content = reply->read(app).content;
      return content && content->text() == text;
    });
  };
  ASSERT_TRUE(w.serve_until([&] { return reply_is("Hi"); }));
  // Nothing focused: no caret blinks while the piece comes.
  w.in_window([&](zuda::window::Window& window, App&) {
    window.blur();
    return 0;
  });
  // The input has moved to the bottom of the page once a frame draws
  // without it.
  xlog::testing::LogCapture capture;
  ASSERT_TRUE(serve_until_a_frame_without(w, capture, kInput));

  second_piece.open();
  ASSERT_TRUE(w.serve_until([&] { return reply_is("Hi there"); }));
  w.draw();
  EXPECT_GE(renders_of(capture, kMessage), 1) << "the message shows its piece";
  EXPECT_EQ(renders_of(capture, kInput), 0);
  EXPECT_EQ(renders_of(capture, kTitleBar), 0);
  EXPECT_EQ(renders_of(capture, kSidebar), 0);
}

// A reply whose pieces come faster than the window draws: pieces that
// arrive while the window owes a frame wait, and the next frame's turn merges
// them together, each once and in order. How the stream ends after them
// decides what the row keeps.
enum class HeldPiecesEnd { Done, BrokenOff, Stopped };
struct HeldPieces {
  const char* name;
  HeldPiecesEnd end;
  friend void PrintTo(const HeldPieces& held, std::ostream* out) { *out << held.name; }
};

class PiecesFasterThanFrames : public ::testing::TestWithParam<HeldPieces> {};

TEST_P(PiecesFasterThanFrames, WaitForTheNextFrameAndLoseNothing) {
  using http_client::testing::Gate;
  using http_client::testing::Reply;
  ChatWindowScene w;
  offer_the_local_model(w);
  // "p0", then " p1" at the first gate, then the rest at the second, all at once.
  std::vector<std::string> rest;
  std::string whole = "p0 p1";
  for (int i = 2; i < 12; ++i) {
    const std::string text = fmt::format(" p{}", i);
    rest.push_back(completion_piece(text));
    whole += text;
  }
  Gate first, second;
  auto reply = Reply::stream(200, "text/event-stream")
                   .chunk(completion_piece("p0"))
                   .hold_until(first)
                   .chunk(completion_piece(" p1"))
                   .hold_until(second)
                   .chunks(rest);
  w.server.route("POST", "/v1/chat/completions",
                 GetParam().end == HeldPiecesEnd::BrokenOff ? std::move(reply).break_off()
                                                             : std::move(reply).chunk("data: [DONE]\n\n"));
  const struct OpenAtTheEnd {
    Gate first, second;
    ~OpenAtTheEnd() {
      first.open();
      second.open();
    }
  } open_at_the_end{first, second};
  const auto text_in = [&](App& app) -> std::string {
    const auto reply = w.state->read(app).message_entity(1, 2, app);
    if (!reply || !reply->read(app).content) return {};
    return std::string(reply->read(app).content->text());
  };
  const auto text = [&] { return w.f.update(text_in); };
  const auto status = [&] {
    return w.f.update([&](App& app) { return w.state->read(app).message_entity(1, 2, app)->read(app).async_status; });
  };

  const auto held = w.f.loop.hold_runtime();
  ASSERT_NO_FATAL_FAILURE(send_hello_to_the_local_model(w));
  ASSERT_TRUE(w.serve_until([&] { return text() == "p0"; }));
  w.draw();  // the window now shows the message
  // Merged without a frame drawn since (the scene's serve_until draws).
  first.open();
  ASSERT_TRUE(w.f.serve_until([&](App& app) { return text_in(app) == "p0 p1"; }));

  // Everything else is read, the stream's end with it, while the window owes
  // the frame that shows " p1": nothing more is merged. (The clock stays
  // where it is: no wait for a frame is cut short by its bound.)
  xlog::testing::LogCapture capture;
  second.open();
  ASSERT_TRUE(capture.wait_for_message("stream_read items=", testing::ChatApp::kBound));
  ASSERT_TRUE(w.f.settle());
  EXPECT_EQ(text(), "p0 p1");

  switch (GetParam().end) {
    case HeldPiecesEnd::Done:
    case HeldPiecesEnd::BrokenOff: {
      // The frame's turn merges all that waited, in one batch; the end or the
      // break stores it.
      w.draw();
      ASSERT_TRUE(w.f.settle());
      EXPECT_EQ(text(), whole);
      EXPECT_TRUE(w.serve_until([&] { return status() == xmodels::AsyncStatus::Completed; }));
      EXPECT_TRUE(w.f.serve_until_stored(reads("SELECT content FROM messages WHERE id = 2", {"\"" + whole + "\""})));
      break;
    }
    case HeldPiecesEnd::Stopped:
      // A stop keeps what the message shows; what waited is not merged.
      w.f.update([&](App& app) { xai_chat::stop_generation(1, 2, *w.state, app); });
      w.draw();
      ASSERT_TRUE(w.f.settle());
      EXPECT_EQ(text(), "p0 p1");
      EXPECT_EQ(status(), xmodels::AsyncStatus::Ready);
      EXPECT_TRUE(w.f.serve_until_stored(reads("SELECT content FROM messages WHERE id = 2", {"\"p0 p1\""})));
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(ChatWindow, PiecesFasterThanFrames,
                         ::testing::Values(HeldPieces{"the_stream_ends", HeldPiecesEnd::Done},
                                           HeldPieces{"the_connection_breaks", HeldPiecesEnd::BrokenOff},
                                           HeldPieces{"the_reply_is_stopped", HeldPiecesEnd::Stopped}),
                         [](const auto& info) { return std::string(info.param.name); });

// Replies an earlier run stored, nested deeper than anything reads: each
// opens, draws and closes (another conversation opened in its place), and
// opens again. One case to a process: the database opens once per process.
struct DeepReply {
  const char* name;
  std::string_view marker;
  std::size_t levels;
  friend void PrintTo(const DeepReply& reply, std::ostream* out) { *out << reply.name; }
};

class AReplyNestedTensOfThousandsOfLevelsDeep : public ::testing::TestWithParam<DeepReply> {};

TEST_P(AReplyNestedTensOfThousandsOfLevelsDeep, OpensDrawsAndOpensAgain) {
  std::string reply;
  for (std::size_t i = 0; i < GetParam().levels; ++i) reply += GetParam().marker;
  reply += "the innermost words";
  ChatWindowScene w([&](testing::ChatApp& f) {
    run(f, execute({"INSERT INTO conversations (name) VALUES ('Deep')",
                    "INSERT INTO conversations (name) VALUES ('Shallow')",
                    "INSERT INTO threads (conversation_id, provider_id, model_id) VALUES (1, 'lm-studio', 'm')",
                    "INSERT INTO threads (conversation_id, provider_id, model_id) VALUES (2, 'lm-studio', 'm')",
                    "INSERT INTO messages (thread_id, role, content) VALUES (1, 'User', '\"Nest\"')",
                    "INSERT INTO messages (thread_id, role, content) VALUES (1, 'Assistant', '\"" + reply + "\"')",
                    "INSERT INTO messages (thread_id, role, content) VALUES (2, 'User', '\"Hi\"')"}));
  });
  open_sidebar(w);
  for (const std::size_t opening : {1, 2}) {
    w.click(ENTRY(1));
    // The reply is laid out and drawn: its actions, which follow its text, show.
    ASSERT_TRUE(w.serve_until([&] {
      return w.content_tab() == xai_chat::AIChatContentTab::Conversation && w.shown({"RegenerateMessage"});
    })) << "opening " << opening;
    for (int frame = 0; frame < 3; ++frame) w.draw();
    w.click(ENTRY(2));
    ASSERT_TRUE(w.serve_until([&] { return !w.shown({"RegenerateMessage"}); })) << "closing " << opening;
  }
}

INSTANTIATE_TEST_SUITE_P(ChatWindow, AReplyNestedTensOfThousandsOfLevelsDeep,
                         ::testing::Values(DeepReply{"TenThousandLists", "- ", 10'000},
                                           DeepReply{"HundredThousandLists", "- ", 100'000},
                                           DeepReply{"HundredThousandQuotes", "> ", 100'000}),
                         [](const ::testing::TestParamInfo<DeepReply>& info) { return std::string(info.param.name); });

// A stored conversation whose one thread runs a model that reasons (LM
// Studio publishes it): in the conversation's input, clicks on the
// reasoning button in a row, each writing the whole thread in its write
// lane, leave its row with the effort of the last click: three clicks
// "THREE", a fourth none.
TEST(ChatWindow, QuickReasoningClicksLeaveTheStoredThreadWithTheLastEffort) {
  ChatWindowScene w([](testing::ChatApp& f) {
    run(f, execute({"INSERT INTO conversations (name) VALUES ('Alpha')",
                    "INSERT INTO threads (conversation_id, provider_id, model_id) "
                    "VALUES (1, 'lm-studio', 'openai/gpt-oss-20b')"}));
  });
  using http_client::testing::Reply;
  w.server.route("GET", "/api/v0/models",
                 Reply::json(200, R"({"object":"list","data":[{"id":"openai/gpt-oss-20b","object":"model","type":"llm",)"
                                  R"("publisher":"openai","arch":"gpt-oss","compatibility_type":"gguf",)"
                                  R"("quantization":"MXFP4","state":"loaded","max_context_length":8192}]})"));
  w.click({"Sidebar"});
  ASSERT_TRUE(w.serve_until([&] { return w.shown(ENTRY(1)) && w.bounds(ENTRY(1))->size.width.value >= 260.0f; }));
  w.click(ENTRY(1));
  ASSERT_TRUE(w.serve_until([&] { return w.content_tab() == xai_chat::AIChatContentTab::Conversation; }));
  ASSERT_TRUE(w.serve_until([&] {
    return w.f.update([&](App& app) {
      for (const auto& offered : *w.app_state->read(app).provider_model_vec_entity.read(app)) {
        if (offered.model().id() == "openai/gpt-oss-20b") return true;
      }
      return false;
    });
  })) << "LM Studio's models fetched from the local server";
  // The row holds the reasoning button once the conversation's one thread has loaded.
  ASSERT_TRUE(w.serve_until([&] { return w.shown({"Reasoning"}); }));

  const std::string effort = "SELECT ifnull(reasoning_effort, 'none') FROM threads";
  for (int i = 0; i < 3; ++i) w.click({"Reasoning"});
  EXPECT_TRUE(w.f.serve_until_stored(reads(effort, {"THREE"})));
  w.click({"Reasoning"});
  EXPECT_TRUE(w.f.serve_until_stored(reads(effort, {"none"})));
}

}  // namespace
}  // namespace lomira_ai_chat::ai_chat
