// The settings window's "AI Providers" page as a user drives it: keys typed
// and saved into a real Secret Service (each test runs in a private session
// with a keyring of its own), a local server's base checked against a
// model server on this machine, Reset, and every failure shown as one.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../settings/settings_support.h"
#include "ai/provider/provider.h"
#include "ai/provider/provider_entity.h"
#include "headless/async_status/async_status.h"
#include "headless/testing/text_input.h"
#include "http_client/testing/reply.h"
#include "http_client/testing/test_server.h"
#include "lomira_ui/components/text_input.h"
#include "lomira_ui/components/toast.h"
#include "lomira_ui/xsettings/ai_providers_section.h"
#include "stream_http_client/stream_http_client.h"
#include "xkeychain/keychain.h"
#include "xlog/testing/log_capture.h"
#include "zuda/app/weak_app.h"
#include "zuda/future/future.h"
#include "zuda_secret/testing/secret_service_session.h"

namespace lomira_ai_chat::settings::tests {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::Pair;
using headless::async_status::AsyncStatus;
using http_client::testing::Reply;
using http_client::testing::TestServer;
using lomira_ui::components::TextField;
using lomira_ui::xsettings::ProviderForm;
using zuda::App;

// The tests search the captured log for this exact text to prove that the key never reaches it, so
// it must stay distinctive enough not to turn up in a message by chance.
constexpr std::string_view kKey = "sk-SECRET-0123456789";
constexpr std::string_view kStoredSentence = "Your API key is securely stored in your keychain.";

// What a text field holds and shows.
struct FieldState {
  std::string text;
  std::string placeholder;
  bool disabled = false;
  bool masked = false;
  // Size of the undo stack. It has to be zero once a key is saved, or undo would bring the typed
  // key back into the field.
  std::size_t undo_records = 0;
};

// The task is taken by value, so the coroutine frame owns it for as long as the read runs. `out`
// is only a pointer: the optional behind it is filled when the read ends, and stored() keeps it
// alive by waiting for exactly that.
zuda::future::Future<void> await_into(zuda::future::Task<xstd::Result<std::optional<zuda::platform::Credentials>>> read,
                                      std::optional<xstd::Result<std::optional<zuda::platform::Credentials>>>* out) {
  *out = co_await std::move(read);
}

// On real time: the secret store answers on a thread of its own, whose work
// the loop does not see, so it cannot tell when the page has settled.
struct ProviderKeys : SettingsApp {
  // The client makes real requests, which the tests' own TestServer answers; a request may take up
  // to 30 seconds.
  ProviderKeys()
      : SettingsApp(std::make_shared<stream_http_client::StreamHttpClient>(
                        stream_http_client::StreamHttpClient::new_from_timeout(std::chrono::seconds(30))),
                    testing::ChatApp::Time::Real) {}

  // The page open, its credentials served by the session's Secret Service.
  void open_page() {
    // The store and the keychain global are set up before the settings window opens, so that the
    // page finds them from the start. The name given to init() is also what the tests append after
    // '#' when they look an item up with items_of(); the two must change together.
    zuda_secret::testing::use_secret_service(*f.platform);
    f.update([](App& app) { ::xkeychain::init("lomira-ai-chat", app); });
    open_settings();
    // Tall enough to show every entry without scrolling.
    native().simulate_resize({geometry::px(800.0f), geometry::px(3000.0f)}, 1.0f);
    click({"AI Providers"});
    window_view = view();
  }

  // view() is called before the update starts, not inside it. The forms come back by value but
  // hold handles, so a form fetched once goes on showing the current provider, status and fields
  // after a save or reset.
  std::vector<ProviderForm> forms() {
    const zuda::Entity<SettingsWindow> window = view();
    return f.update([&](App& app) {
      return window.read(app).content.read(app).ai_providers_section.read(app).provider_forms();
    });
  }
  // Names are compared exactly. An unknown name is recorded as a failure but does not stop the
  // test: the first entry is returned, so later failures in the same test may be about the wrong
  // provider.
  ProviderForm form(std::string_view name) {
    for (ProviderForm& form : forms()) {
      if (f.update([&](App& app) { return form.provider.read(app).name() == name; })) return form;
    }
    ADD_FAILURE() << "no entry for " << name;
    return forms().front();
  }
  // Copies everything out within one update, so the result is a snapshot: call it again after a
  // save, a reset or typing to see the change.
  FieldState field(const zuda::Entity<TextField>& field) {
    return f.update([&](App& app) {
      auto state = field.read(app).state_ref();
      return FieldState{std::string(state->text), std::string(state->placeholder), state->disabled, state->masked,
                        state->history.undo_stack().size()};
    });
  }
  // Each reads in an update of its own; the App& forms serve serve_until's
  // conditions, which run inside one.
  static AsyncStatus status(const ProviderForm& form, App& app) { return form.status.read(app); }
  AsyncStatus status(const ProviderForm& form) {
    return f.update([&](App& app) { return status(form, app); });
  }
  // The key the provider holds in memory, or nullopt without one. What the keyring holds is a
  // separate matter, read by stored(); the two differ when the store refuses a write.
  static std::optional<std::string> key(const ProviderForm& form, App& app) {
    const auto& key = form.provider.read(app).api_key();
    return key ? std::optional(std::string(*key)) : std::nullopt;
  }
  std::optional<std::string> key(const ProviderForm& form) {
    return f.update([&](App& app) { return key(form, app); });
  }
  // The base currently in use, which is also the URL the provider's key is stored under; stored()
  // and items_of() are called with it.
  std::string base(const ProviderForm& form) {
    return f.update([&](App& app) { return std::string(form.provider.read(app).api_base()); });
  }
  // Needs open_page() to have run, since it reads window_view. Messages keep the toaster's order,
  // and the tests take the last one as the newest.
  std::vector<std::string> toasts(App& app) {
    std::vector<std::string> messages;
    const auto toaster = window_view->read(app).state.toaster;
    for (const auto& toast : toaster.read(app).toast_entities().entities(app)) {
      messages.emplace_back(toast.read(app).state_ref()->message);
    }
    return messages;
  }
  std::vector<std::string> toasts() {
    return f.update([&](App& app) { return toasts(app); });
  }

  // Focuses `field` and types `text` into it, as the input method does.
  void type_into(const zuda::Entity<TextField>& field, std::string_view text) {
    in_window([&](zuda::Window& window, App& app) { window.focus(field.read(app).state_ref()->focus_handle); });
    redraw();
    // A failed ASSERT leaves only this helper, not the test that called it; the test then goes on
    // with whatever the field holds.
    ASSERT_TRUE(headless::testing::InputMethod(native()).replace_text_in_range(std::nullopt, std::string(text)));
    redraw();
  }
  // A click on the Save or Reset button of the entry of provider `name`.
  void press(std::string_view name, std::string_view button) {
    // The path is the provider's name followed by the button's, because every entry has buttons of
    // the same names.
    click({zuda::element::ElementId(std::string(name)), zuda::element::ElementId(std::string(button))});
  }
  // This only clicks. The saving goes on while the loop is served, so a test has to wait for the
  // key, the status or a toast before it checks the outcome.
  void save(std::string_view name) { press(name, "Save"); }
  void reset(std::string_view name) { press(name, "Rest"); }

  // The secret stored under `url`, if any, as the keychain reads it.
  std::optional<std::string> stored(std::string_view url) {
    // Three layers: the outer optional is empty until the read has ended, the Result tells whether
    // it failed, and the inner optional whether there was an item.
    std::optional<xstd::Result<std::optional<zuda::platform::Credentials>>> read;
    f.update([&](App& app) {
      // The read is started inside the update that spawns it, from the same keychain global that
      // open_page() set up.
      app.spawn([task = app.global<::xkeychain::Keychain>().read(app, xstd::SharedString(std::string(url))),
                 out = &read](zuda::WeakApp) mutable { return await_into(std::move(task), out); })
          .detach();
    });
    EXPECT_TRUE(f.serve_until([&](App&) { return read.has_value(); }));
    // An unfinished read, a failed one and a missing item all give nullopt; only the first also
    // records a failure, in the line above. To prove that an item is gone, tests ask items_of() as
    // well.
    if (!read || !*read || !**read) return std::nullopt;
    const auto& password = (**read)->password;
    return std::string(password.begin(), password.end());
  }

  // Each message ends with a newline, so a search for one line of text cannot match across two
  // messages.
  std::string log_text() const {
    std::string text;
    for (const std::string& message : capture.messages()) text += message + "\n";
    return text;
  }

  void expect_key_kept_for_the_run_only(std::string_view name);

  // Lives as long as the fixture, so it covers opening the page as well as the save itself.
  xlog::testing::LogCapture capture;
  // Empty until open_page() sets it. It is kept because toasts(App&) runs inside an update and
  // takes the window from here instead of calling view().
  std::optional<zuda::Entity<SettingsWindow>> window_view;
};

TEST_F(ProviderKeys, ElevenEntriesInProviderOrderWithMaskedEmptyKeyFieldsAndTheLocalServersBases) {
  open_page();
  std::vector<std::string> names;
  for (const ProviderForm& form : forms()) {
    names.push_back(f.update([&](App& app) { return std::string(form.provider.read(app).name()); }));
    // The name decides which single field an entry must have: these two have a base field and no
    // key field, the others a key field and no base field.
    if (names.back() == "LM Studio" || names.back() == "Ollama") {
      ASSERT_FALSE(form.api_key_field);
      ASSERT_TRUE(form.api_base_field);
      const FieldState base_field = field(*form.api_base_field);
      EXPECT_EQ(base_field.text, base(form)) << names.back();
      EXPECT_EQ(base_field.placeholder, "API base");
      continue;
    }
    ASSERT_FALSE(form.api_base_field) << names.back();
    ASSERT_TRUE(form.api_key_field) << names.back();
    const FieldState key_field = field(*form.api_key_field);
    EXPECT_EQ(key_field.text, "");
    EXPECT_EQ(key_field.placeholder, "API key");
    EXPECT_TRUE(key_field.masked);
    EXPECT_FALSE(key_field.disabled);
  }
  // ElementsAre checks order and number together, so adding, removing or moving a provider has to
  // be followed here.
  EXPECT_THAT(names, ElementsAre("OpenAI", "Hugging Face", "Stability", "OpenRouter", "Anthropic", "GoogleAI",
                                 "PublicAI.co/SwissAI", "xAI", "Vercel", "LM Studio", "Ollama"));
  EXPECT_TRUE(bounds({"Ollama", "Rest"})) << "the last entry is drawn with its buttons";
}

TEST_F(ProviderKeys, ASavedKeyIsStoredForBearerThenShownOnlyAsStoredAndNeverLogged) {
  open_page();
  const ProviderForm open_ai = form("OpenAI");
  type_into(*open_ai.api_key_field, kKey);
  // Typing must have left something to undo, or the later check for zero undo records would prove
  // nothing.
  ASSERT_GT(field(*open_ai.api_key_field).undo_records, 0u);
  save("OpenAI");
  // No separate wait for the write follows: reading the item back below relies on it being in the
  // store by the time the provider has its key.
  ASSERT_TRUE(f.serve_until([&](App& app) { return key(open_ai, app).has_value(); }));

  const std::string url = base(open_ai);
  EXPECT_EQ(stored(url), std::string(kKey));
  // Looks at the keyring's own item rather than through the keychain, to check its full name and
  // the account it is filed under.
  const auto items = zuda_secret::testing::items_of(url + "#lomira-ai-chat");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_THAT(items[0].attributes, Contains(Pair("account", "Bearer")));
  EXPECT_EQ(key(open_ai), std::string(kKey));
  EXPECT_EQ(status(open_ai), AsyncStatus::Done) << "the check mark shows";

  redraw();
  const FieldState shown = field(*open_ai.api_key_field);
  EXPECT_EQ(shown.text, kStoredSentence);
  EXPECT_TRUE(shown.disabled);
  EXPECT_FALSE(shown.masked) << "the sentence is readable";
  EXPECT_EQ(shown.undo_records, 0u) << "undo cannot bring the key back";

  // The field now holds the sentence instead of a key. A Save that took the field's text as it is
  // would overwrite the stored key with that sentence.
  save("OpenAI");
  EXPECT_EQ(status(open_ai), AsyncStatus::Done) << "nothing started";
  EXPECT_EQ(stored(url), std::string(kKey)) << "the sentence is not stored as the key";
  EXPECT_THAT(toasts(), IsEmpty());
  // Finding the save's own log line shows that the capture sees this code's messages; without it,
  // the absence of the key in the next check would mean little.
  EXPECT_THAT(log_text(), HasSubstr("set_api_key, api_base=https://api.openai.com"));
  EXPECT_THAT(log_text(), Not(HasSubstr(kKey)));
}

TEST_F(ProviderKeys, ResetOnAStoredKeyDeletesTheItemClearsTheProviderAndEnablesAnEmptyField) {
  open_page();
  const ProviderForm anthropic = form("Anthropic");
  type_into(*anthropic.api_key_field, kKey);
  save("Anthropic");
  ASSERT_TRUE(f.serve_until([&](App& app) { return key(anthropic, app).has_value(); }));
  redraw();

  reset("Anthropic");
  const std::string url = base(anthropic);
  // Waits for the keyring itself to lose the item; the provider must have dropped its key by then,
  // as that is checked without another wait.
  ASSERT_TRUE(f.serve_until([&](App&) { return zuda_secret::testing::items_of(url + "#lomira-ai-chat").empty(); }));
  EXPECT_EQ(key(anthropic), std::nullopt);
  EXPECT_EQ(stored(url), std::nullopt);
  redraw();
  const FieldState shown = field(*anthropic.api_key_field);
  EXPECT_EQ(shown.text, "");
  EXPECT_FALSE(shown.disabled);
  EXPECT_TRUE(shown.masked);
  EXPECT_THAT(toasts(), IsEmpty());
}

TEST_F(ProviderKeys, ABlankKeyIsRefusedWithAToastAndNothingStored) {
  open_page();
  const ProviderForm x_ai = form("xAI");
  for (const std::string_view blank : {"", "   "}) {
    // In the empty case nothing is typed, so Save meets an untouched field; in the second the
    // field holds three spaces.
    if (!blank.empty()) type_into(*x_ai.api_key_field, blank);
    // The first round's toast may still be showing in the second, so the wait is for one more than
    // before; waiting for any toast would end at once on the old one.
    const std::size_t before = toasts().size();
    save("xAI");
    ASSERT_TRUE(f.serve_until([&](App& app) { return toasts(app).size() > before; })) << "'" << blank << "'";
    EXPECT_EQ(toasts().back(), "Please enter an API key");
    EXPECT_EQ(status(x_ai), AsyncStatus::Idle) << "no check mark";
    EXPECT_EQ(key(x_ai), std::nullopt);
    EXPECT_THAT(zuda_secret::testing::items_of(base(x_ai) + "#lomira-ai-chat"), IsEmpty());
  }
}

// Saves kKey for `name` into a store that refuses the write: the key works
// for this run, and the toast says it will not be kept.
void ProviderKeys::expect_key_kept_for_the_run_only(std::string_view name) {
  // `this->` is needed because the local variable of the same name hides the member function in
  // its own initializer.
  const ProviderForm form = this->form(name);
  type_into(*form.api_key_field, kKey);
  save(name);
  ASSERT_TRUE(f.serve_until([&](App& app) { return !toasts(app).empty(); }));
  // Only the start is compared, because the text after the colon is the store's reason, and the
  // callers make the store fail in different ways.
  EXPECT_THAT(toasts(), ElementsAre(::testing::StartsWith(
                            "The API key works now, but it could not be stored in the keychain and will not be kept "
                            "after the program closes: ")));
  EXPECT_EQ(key(form), std::string(kKey)) << "the provider has the key";
  // Done is waited for rather than checked at once, since it may come later than the toast.
  ASSERT_TRUE(f.serve_until([&](App& app) { return status(form, app) == AsyncStatus::Done; }));
  redraw();
  EXPECT_TRUE(field(*form.api_key_field).disabled) << "its models are usable now";
  EXPECT_THAT(log_text(), Not(HasSubstr(kKey)));
}

TEST_F(ProviderKeys, AKeyALockedKeyringRefusesWorksForTheRunWithAToast) {
  open_page();
  // Locked only after the page is open, so that it is the save, not the opening, that meets the
  // locked keyring.
  zuda_secret::testing::lock_default_collection();
  expect_key_kept_for_the_run_only("Vercel");
  EXPECT_THAT(zuda_secret::testing::items_of(base(form("Vercel")) + "#lomira-ai-chat"), IsEmpty());
}

TEST_F(ProviderKeys, AKeyWithNoSecretStoreToTakeItWorksForTheRunWithAToast) {
  // No service answers on this bus.
  ASSERT_EQ(setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/lomira-bus", 1), 0);
  // The address has to be replaced before this call, which sets up the secret store. With no
  // service on the bus there is also no keyring to look into afterwards, so the test ends with the
  // shared checks.
  open_page();
  expect_key_kept_for_the_run_only("Vercel");
}

TEST_F(ProviderKeys, AKeyIsUsedAndStoredWithoutTheWhiteSpaceAroundIt) {
  open_page();
  const ProviderForm open_router = form("OpenRouter");
  // Two spaces go before the key, a space and a tab after it. Both checks below compare with the
  // bare key, so trimming it for only one of the two uses, in memory or in the store, would fail.
  type_into(*open_router.api_key_field, "  " + std::string(kKey) + " \t");
  save("OpenRouter");
  ASSERT_TRUE(f.serve_until([&](App& app) { return key(open_router, app).has_value(); }));
  EXPECT_EQ(key(open_router), std::string(kKey));
  EXPECT_EQ(stored(base(open_router)), std::string(kKey));
}

TEST_F(ProviderKeys, SavingAKeyFetchesTheModelListOfAProviderWhoseListNeedsIt) {
  TestServer server;
  server.route("GET", "/v1/models",
               Reply::json(200, R"({"object":"list","data":[{"id":"swiss-ai/apertus-8b","object":"model",)"
                                R"("created":1750000000,"owned_by":"swiss-ai"}]})"));
  open_page();
  const ProviderForm public_ai = form("PublicAI.co/SwissAI");
  // This entry has no base field to type into, so the base is set directly. It is the server's
  // bare address; the provider adds the path of the route above. It has to be in place before the
  // save, which sends the request.
  f.update([&](App& app) {
    ai::provider::save_api_base(app, public_ai.provider, xstd::SharedString(server.url("")));
  });
  type_into(*public_ai.api_key_field, kKey);
  save("PublicAI.co/SwissAI");
  // Waits for Done, not just for the key, because the model list that the save fetches is checked
  // next.
  ASSERT_TRUE(f.serve_until([&](App& app) { return status(public_ai, app) == AsyncStatus::Done; }));
  const auto ids = f.update([&](App& app) {
    std::vector<std::string> listed;
    for (const auto& model : public_ai.provider.read(app).models()) listed.emplace_back(model.id());
    return listed;
  });
  EXPECT_THAT(ids, Contains("swiss-ai/apertus-8b"));
  // Exactly one request is expected. The ASSERT also guards the access to the first request on the
  // next line.
  ASSERT_EQ(server.request_count(), 1u);
  EXPECT_EQ(server.requests()[0].header("authorization"), "Bearer " + std::string(kKey));
  EXPECT_THAT(toasts(), IsEmpty());
}

TEST_F(ProviderKeys, ABaseThatIsNoHttpUrlWithAHostIsRefusedWithAToastAndNoRequest) {
  TestServer server;
  open_page();
  const ProviderForm lm_studio = form("LM Studio");
  const std::string before = base(lm_studio);
  // Each value breaks something else: the first has no scheme, so "localhost" stands where one
  // would be; the second has a host but a scheme other than HTTP; the third lacks the colon after
  // "http".
  for (const std::string_view bad : {"localhost:1234", "ftp://h", "http//h"}) {
    f.update([&](App& app) {
      // Sets the whole text in place of the default base, without going through focus and typed
      // input.
      lm_studio.api_base_field->update(app, [&](TextField& field, auto&) {
        field.set_text_(xstd::SharedString(std::string(bad)), app);
      });
    });
    // Toasts from earlier rounds may still be there, so the wait is for the count to grow.
    const std::size_t shown = toasts().size();
    save("LM Studio");
    ASSERT_TRUE(f.serve_until([&](App& app) { return toasts(app).size() > shown; })) << bad;
    EXPECT_EQ(toasts().back(), "API base should be a valid URL") << bad;
    EXPECT_EQ(base(lm_studio), before) << bad;
    EXPECT_EQ(status(lm_studio), AsyncStatus::Idle) << bad;
  }
  EXPECT_EQ(server.request_count(), 0u);
}

TEST_F(ProviderKeys, AnAddressWhereNothingListensIsRefusedWithTheConnectionErrorAndTheBaseKept) {
  std::string silent;
  {
    // Started only to learn an address. The server is gone at the end of this block, so nothing
    // should be listening on its port when the save tries it.
    TestServer gone;
    silent = gone.url("");
  }
  open_page();
  const ProviderForm lm_studio = form("LM Studio");
  const std::string before = base(lm_studio);
  f.update([&](App& app) {
    lm_studio.api_base_field->update(app, [&](TextField& field, auto&) {
      field.set_text_(xstd::SharedString(silent), app);
    });
  });
  save("LM Studio");
  ASSERT_TRUE(f.serve_until([&](App& app) { return !toasts(app).empty(); }));
  // The first letter is left out so that both "Connect" and "connect" match.
  EXPECT_THAT(toasts().back(), HasSubstr("onnect")) << "the connection's error";
  EXPECT_EQ(base(lm_studio), before);
  EXPECT_EQ(status(lm_studio), AsyncStatus::Idle);
  // A base that could not be reached must not get into the settings file either, or the next start
  // would use it.
  EXPECT_THAT(written(), Not(HasSubstr(silent)));
}

TEST_F(ProviderKeys, AValidLocalBaseIsAppliedWithItsModelsAndReachesTheFileAndResetRestoresTheDefault) {
  TestServer server;
  server.route("GET", "/api/v0/models",
               Reply::json(200, R"({"object":"list","data":[{"id":"qwen-local","object":"model","type":"llm",)"
                                R"("publisher":"local","arch":"qwen","compatibility_type":"gguf",)"
                                R"("quantization":"Q4_K_M","state":"loaded","max_context_length":8192}]})"));
  open_page();
  const ProviderForm lm_studio = form("LM Studio");
  // Taken before the save, as this is what Reset has to bring back at the end.
  const std::string default_base = base(lm_studio);
  const std::string served = server.url("");

  // What each notification of the provider showed: its base and first model.
  std::vector<std::pair<std::string, std::string>> notified;
  // Declared after `notified`, which the callback refers to, so the subscription is destroyed
  // first and no notification can reach a vector that is gone.
  const auto observing = f.update([&](App& app) {
    return app.on_notify_entity(lm_studio.provider, [&, provider = lm_studio.provider](zuda::AppManager& manager) {
      const ai::provider::Provider& now = provider.read(manager.app());
      const auto models = now.models();
      // The list may be empty when the provider notifies, and front() on an empty list is
      // undefined, so an empty name stands for no model.
      notified.emplace_back(std::string(now.api_base()), models.empty() ? "" : std::string(models.front().id()));
      return true;
    });
  });
  f.update([&](App& app) {
    lm_studio.api_base_field->update(app, [&](TextField& field, auto&) {
      field.set_text_(xstd::SharedString(served), app);
    });
  });
  save("LM Studio");
  ASSERT_TRUE(f.serve_until([&](App& app) { return status(lm_studio, app) == AsyncStatus::Done; }));
  // Exactly two notifications are expected, the base and then the models; a third, or both merged
  // into one, is a failure. It is an ASSERT because both are indexed below.
  ASSERT_EQ(notified.size(), 2u);
  EXPECT_EQ(notified[0].first, served) << "the base first";
  // Models listed before the save may still be there at this point, so the check is only that the
  // new one is not.
  EXPECT_NE(notified[0].second, "qwen-local");
  EXPECT_EQ(notified[1], std::pair(served, std::string("qwen-local"))) << "then its models";
  // One request both checks that the address answers and brings the model list.
  EXPECT_EQ(server.request_count(), 1u);
  EXPECT_THAT(written(), HasSubstr(served));
  EXPECT_THAT(toasts(), IsEmpty());

  reset("LM Studio");
  // Nothing is waited for after the click: unlike a save, resetting a base needs no answer from a
  // server or the keyring.
  EXPECT_EQ(base(lm_studio), default_base);
  EXPECT_EQ(field(*lm_studio.api_base_field).text, default_base);
  EXPECT_THAT(written(), Not(HasSubstr(served))) << "the file follows the reset";
}

}  // namespace
}  // namespace lomira_ai_chat::settings::tests
