/*
 * Runs one provider's settings form: its fields, its Save and Reset buttons and the work behind
 * them. provider_form makes the entities once; subsection_provider builds elements from them. A
 * click spawns detached coroutines, which send checks and model requests to the runtime and come
 * back through WeakApp::update to change the provider, the status or the toaster. The status goes
 * from Pending to Done for a moment, then to Idle; report_failure takes it straight to Idle. The
 * provider entity holds the values in force and the fields only text, so a value refused by its
 * check never reaches the provider.
 */
#include "lomira_ui/xsettings/provider_form.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "geometry/length.h"
#include "geometry/rems.h"
#include "lomira_ui/components/button.h"
#include "lomira_ui/xkeychain/api_key.h"
#include "lomira_ui/xsettings/layout.h"
#include "lomira_ui/xtheme/theme.h"
#include "radix_themes/xtheme/color.h"
#include "tabler_icons/icon_element.h"
#include "xlog/result_ext.h"
#include "xlog/xlog.h"
#include "xruntime/spawn_runtime.h"
#include "xstd/co_try.h"
#include "xstd/uri.h"
#include "xstd/white_space.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/app/weak_app.h"
#include "zuda/future/task.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/window/window.h"

namespace lomira_ui::xsettings {
namespace {

using ai::provider::Provider;
using components::TextField;
using components::Toaster;
using headless::async_status::AsyncStatus;
using zuda::App;
using zuda::components::Div;
using zuda::entity::Entity;
using zuda::future::Future;

constexpr std::string_view kProviderFormLogTarget = "lomira_ui::xsettings::ai_providers_section::xsubsection";
// How long compute_async_status leaves Done up; a coroutine that awaits it lives at least as long.
constexpr std::chrono::seconds kDoneShownFor(3);
// The toast of a key the provider took but the keychain refused.
constexpr fmt::format_string<std::string> kKeyNotStored =
    "The API key works now, but it could not be stored in the keychain and will not be kept after the program "
    "closes: {}";

// An address as the log may show it.
std::string loggable(std::string_view url) {
  // Text that does not parse is replaced by a fixed phrase, so whatever was typed into the base
  // field by mistake is not echoed in the log.
  auto uri = xstd::Uri::parse(url);
  return uri ? uri->loggable() : std::string("(not a URL)");
}

void set_status(const Entity<AsyncStatus>& status, AsyncStatus value, App& app) {
  // The assignment alone would tell no observer; notify() does. The value is captured by copy, the
  // rest comes in as arguments.
  status.update(app, [value](AsyncStatus& current, zuda::Context<AsyncStatus>& cx) {
    current = value;
    cx.notify();
  });
}

Entity<TextField> new_field(std::string_view placeholder, zuda::window::Window& window, App& app) {
  Entity<TextField> field = components::text_field_entity(window, app);
  field.update(app, [&](TextField& f, auto&) {
    f.state_ref_mut()->placeholder = xstd::SharedString(std::string(placeholder));
  });
  return field;
}

// What was typed into the key field stays in no undo step.
void forget_typing(const ProviderForm& form, App& app) {
  form.api_key_field->update(app, [&](TextField& field, auto&) {
    field.state_ref_mut()->history.clear();
  });
}

// ---- Failures ----

void show_toast(const Entity<Toaster>& toaster, std::string message, App& app) {
  toaster.update(app, [&](Toaster& shown, zuda::Context<Toaster>& cx) {
    // The toast gets its text before it is added, so the toaster receives it complete.
    Entity<components::Toast> toast = components::toast_entity(app);
    toast.update(app, [&](components::Toast& t, auto&) { t.set_message_(std::move(message)); });
    shown.add_toast_entity(std::move(toast), cx);
  });
}

// Logs `error`, shows its first line and takes the status back to Idle:
// no check mark for what did not happen.
void report_failure(const xstd::Error& error, const Entity<AsyncStatus>& status, const Entity<Toaster>& toaster,
                    const zuda::WeakApp& app) {
  // The log gets the full report, the toast only the first line of the message. This is a plain
  // function, not a coroutine, so its reference parameters need to live only until it returns.
  XLOG_ERROR_T(kProviderFormLogTarget, "{}", error.report());
  const std::string& message = error.message();
  xlog::log_on_error(app.update([&](zuda::AppManager& manager) {
    set_status(status, AsyncStatus::Idle, manager.app());
    // For "refused\nat host", find gives 7 and the toast reads "refused". Without a line break
    // find gives npos, and substr then takes the whole message.
    show_toast(toaster, message.substr(0, message.find('\n')), manager.app());
  }));
}

// ---- The checks, on the runtime, each on its own copy of the provider ----

Future<xstd::Result<void>> check_api_base(Provider provider, xstd::SharedString api_base) {
  // Parameters are taken by value because the coroutine runs on the runtime after the caller has
  // moved on; references could dangle by then.
  XLOG_DEBUG_T(kProviderFormLogTarget, "validate_api_base");
  co_return provider.validate_api_base(std::move(api_base));
}

Future<xstd::Result<void>> check_api_key(Provider provider, xstd::SharedString api_key) {
  XLOG_DEBUG_T(kProviderFormLogTarget, "validate_api_key");
  co_return provider.validate_api_key(api_key);
}

// Wraps a provider that is already at hand as a future, the form in which refresh_models takes it.
Future<xstd::Result<Provider>> ready(Provider provider) { co_return provider; }

// Tells three outcomes apart: an error, no list at all, and a list. An empty list is still a list
// and reads "Ok(0 models)", not "Ok(None)".
std::string describe(const xstd::Result<std::optional<std::vector<ai::api::Model>>>& models) {
  if (!models) return fmt::format("Err({})", models.error().message());
  if (!*models) return "Ok(None)";
  return fmt::format("Ok({} models)", (*models)->size());
}

// ---- Save ----

using ModelList = xstd::Result<std::optional<std::vector<ai::api::Model>>>;

// The model list of `provider`, asked on the runtime: none when its models
// are not fetched.
Future<ModelList> request_models(Provider provider, zuda::WeakApp app) {
  // The update only starts the request and hands back its task. The waiting happens below, outside
  // the update, so the app is not held while the service answers.
  auto requesting = app.update([&](zuda::AppManager& manager) {
    return xruntime::spawn_runtime(manager.app(), ai::provider::refresh_models(ready(std::move(provider))));
  });
  // A failed update ends the coroutine here with its error, which the caller sees as a failed
  // model list. Past this line there is a task to await.
  XCO_TRY(requesting);
  ModelList models = co_await std::move(*requesting);
  XLOG_DEBUG_T(kProviderFormLogTarget, "request_models={}", describe(models));
  co_return models;
}

// Fetches the provider's model list again, as it now stands, and stores
// what arrives; a failure is shown.
Future<void> refresh_stored_models(ProviderForm form, Entity<Toaster> toaster, zuda::WeakApp app) {
  auto copy = ai::provider::provider_copy(app, form.provider);
  if (!copy) co_return xlog::log_error_with_caller(xlog::Location::current(), copy.error().report());
  auto requesting = request_models(std::move(*copy), app);
  ModelList models = co_await std::move(requesting);
  // The error may come from the service or from reaching the app; both arrive in the same result
  // and are reported alike.
  if (!models) co_return report_failure(models.error(), form.status, toaster, app);
  // No list was fetched for this provider, so the stored models stay as they are.
  if (!*models) co_return;
  auto saved = app.update([&](zuda::AppManager& manager) {
    ai::provider::save_models(manager.app(), form.provider, std::move(**models));
  });
  if (!saved) xlog::log_error_with_caller(xlog::Location::current(), saved.error().report());
}

// Checks the address, asks for the models through a copy that carries it, and only then stores the
// base and the models in the shared provider. An error from either the check or the request goes
// to report_failure and leaves the provider unchanged. Parameters are held by value, since the
// coroutine outlives the click that started it.
Future<void> save_api_base(ProviderForm form, xstd::SharedString api_base, Entity<Toaster> toaster,
                           zuda::WeakApp app) {
  auto checking = app.update([&](zuda::AppManager& manager) {
    App& main = manager.app();
    set_status(form.status, AsyncStatus::Pending, main);
    // The provider is copied here, inside the update, because the check on the runtime has no
    // access to the app's entities.
    return xruntime::spawn_runtime(main, check_api_base(ai::provider::provider_copy(main, form.provider), api_base));
  });
  // Without the app there is no status to set and no toaster to show a message in, so this failure
  // is only logged.
  if (!checking) co_return xlog::log_error_with_caller(xlog::Location::current(), checking.error().report());
  xstd::Result<void> checked = co_await std::move(*checking);
  XLOG_DEBUG_T(kProviderFormLogTarget, "set_api_base, api_base={}", loggable(api_base));
  if (!checked) co_return report_failure(checked.error(), form.status, toaster, app);

  // The new address is tried before it is kept: one where nothing answers
  // is refused with the connection's error, and the provider keeps its own.
  auto candidate = ai::provider::provider_copy(app, form.provider);
  // The copy is taken after the check, not before it, so it includes what changed while the check
  // ran, such as a key saved by the other task of the same click.
  if (!candidate) co_return xlog::log_error_with_caller(xlog::Location::current(), candidate.error().report());
  // Only the copy learns the address here; form.provider keeps its old base until the update
  // below.
  candidate->set_api_base_(api_base);
  auto requesting = request_models(std::move(*candidate), app);
  ModelList models = co_await std::move(requesting);
  if (!models) co_return report_failure(models.error(), form.status, toaster, app);
  // Two steps, so that observers learn of the base, then of its models.
  auto based = app.update([&](zuda::AppManager& manager) {
    // The qualified name calls the provider's own function, not the coroutine of the same name
    // that this code is in.
    ai::provider::save_api_base(manager.app(), form.provider, api_base);
  });
  if (!based) co_return xlog::log_error_with_caller(xlog::Location::current(), based.error().report());
  // Without a list the new base is kept all the same, and the models stored so far are left alone.
  if (*models) {
    auto saved = app.update([&](zuda::AppManager& manager) {
      ai::provider::save_models(manager.app(), form.provider, std::move(**models));
    });
    if (!saved) co_return xlog::log_error_with_caller(xlog::Location::current(), saved.error().report());
  }
  co_await compute_async_status(std::move(form.status), std::move(app));
}

// Checks the key on a copy, gives it to the provider, writes it to the keychain, then fetches the
// models again. Only a failed check stops the key from being used: a keychain error is logged and
// shown, and the remaining steps still run.
Future<void> save_api_key(ProviderForm form, xstd::SharedString api_key, Entity<Toaster> toaster, zuda::WeakApp app) {
  auto checking = app.update([&](zuda::AppManager& manager) {
    App& main = manager.app();
    set_status(form.status, AsyncStatus::Pending, main);
    return xruntime::spawn_runtime(main, check_api_key(ai::provider::provider_copy(main, form.provider), api_key));
  });
  if (!checking) co_return xlog::log_error_with_caller(xlog::Location::current(), checking.error().report());
  xstd::Result<void> checked = co_await std::move(*checking);
  // Returning here leaves the typed key in its field, where it can be corrected and saved again.
  if (!checked) co_return report_failure(checked.error(), form.status, toaster, app);

  // The provider first: the key works from now on, whatever the keychain
  // makes of it.
  auto writing = app.update([&](zuda::AppManager& manager) {
    App& main = manager.app();
    // The keychain entry goes under the base the provider has at this moment, not the text in the
    // base field. A base still being checked by the other task of the same click does not count
    // yet.
    const xstd::SharedString url = form.provider.read(main).api_base();
    XLOG_DEBUG_T(kProviderFormLogTarget, "set_api_key, api_base={}", loggable(url));
    ai::provider::save_api_key(main, form.provider, api_key);
    forget_typing(form, main);
    // Returns the running keychain write as a task, awaited outside the update.
    return xkeychain::create_api_key(url, api_key, main);
  });
  if (!writing) co_return xlog::log_error_with_caller(xlog::Location::current(), writing.error().report());
  xstd::Result<void> written = co_await std::move(*writing);
  // No return in this branch: the provider already holds the key, so the model list is still worth
  // fetching.
  if (!written) {
    XLOG_ERROR_T(kProviderFormLogTarget, "{}", written.error().report());
    const std::string& reason = written.error().message();
    xlog::log_on_error(app.update([&](zuda::AppManager& manager) {
      show_toast(toaster, fmt::format(kKeyNotStored, reason.substr(0, reason.find('\n'))), manager.app());
    }));
  }
  XLOG_DEBUG_T(kProviderFormLogTarget, "save");
  // A provider whose list needs the key fills its picker now.
  auto refreshing = refresh_stored_models(form, toaster, app);
  co_await std::move(refreshing);
  co_await compute_async_status(std::move(form.status), std::move(app));
}

// ---- Reset ----

Future<void> delete_stored_key(ProviderForm form, zuda::future::Task<xstd::Result<void>> deleting,
                               Entity<Toaster> toaster, zuda::WeakApp app) {
  // The deletion was already started by reset_provider_form; this coroutine only waits for its
  // result and shows it.
  xstd::Result<void> deleted = co_await std::move(deleting);
  if (!deleted) co_return report_failure(deleted.error(), form.status, toaster, app);
  co_await compute_async_status(std::move(form.status), std::move(app));
}

// The reset base may serve other models, so the list is fetched again from the provider as it
// stands after the reset.
Future<void> refresh_after_reset(ProviderForm form, Entity<Toaster> toaster, zuda::WeakApp app) {
  auto refreshing = refresh_stored_models(form, toaster, app);
  co_await std::move(refreshing);
  co_await compute_async_status(std::move(form.status), std::move(app));
}

}  // namespace

std::optional<ProviderForm> provider_form(ai::provider::ProviderEntity provider, zuda::window::Window& window,
                                          App& app) {
  // Copied out: making entities below may move the provider's state.
  const Provider current = provider.read(app);
  // With nothing to configure there is no form, and the section leaves the provider out. A
  // returned form therefore has at least one of the two fields.
  if (!current.is_api_key_configurable() && !current.is_api_base_configurable()) return std::nullopt;

  std::optional<Entity<TextField>> api_base_field;
  if (current.is_api_base_configurable()) {
    api_base_field = new_field("API base", window, app);
    api_base_field->update(app, [&](TextField& field, auto&) { field.set_text_(current.api_base(), app); });
  }
  std::optional<Entity<TextField>> api_key_field;
  if (current.is_api_key_configurable()) {
    api_key_field = new_field("API key", window, app);
    // Masked from the start: refresh_api_key_field returns before it touches the mask when the
    // field's disabled flag already agrees with the provider.
    api_key_field->update(app, [&](TextField& field, auto&) { field.state_ref_mut()->masked = true; });
  }

  auto instructions = app.new_entity<rich_text::RichText>(
      [&](auto&) { return rich_text::RichText(current.instructions(), window, app); });
  instructions.update(app, [](rich_text::RichText& text, auto&) {
    // Shared and immutable, since the callback is kept by the text and run later, after this
    // function has returned. It captures nothing, so nothing can dangle.
    text.on_root_style_(std::make_shared<const zuda::style::StyleCallback::element_type>(
        [](zuda::style::StyleRefinement& style) {
          style.text.emplace().font_size = geometry::AbsoluteLength(geometry::Rems(0.875f));
        }));
  });

  return ProviderForm{
      .provider = std::move(provider),
      .instructions = std::move(instructions),
      .status = headless::async_status::async_status_entity(app),
      .api_base_field = std::move(api_base_field),
      .api_key_field = std::move(api_key_field),
  };
}

// Brings the key field in line with the provider. When a key has appeared, the field is disabled,
// unmasked and given the stored-key sentence; when the key has gone, it is enabled, masked and
// emptied. The section calls this on every render, so it must do nothing while the two agree.
void refresh_api_key_field(const ProviderForm& form, App& app) {
  if (!form.api_key_field) return;
  const bool has_key = form.provider.read(app).api_key().has_value();
  form.api_key_field->update(app, [&](TextField& field, auto&) {
    bool locked = false;
    {
      auto state = field.state_ref_mut();
      // The disabled flag doubles as the record of what was last shown. Without this return each
      // frame would set the text anew and wipe a key while it is being typed.
      if (state->disabled == has_key) return;
      state->disabled = has_key;
      // The sentence is no secret; a key being typed is.
      state->masked = !has_key;
      // Carries the new state out of the block, so that the handle on the field's state is gone
      // before set_text_ works on the same field.
      locked = has_key;
    }
    // The sentence goes when the key does: Save must never take it for one.
    field.set_text_(locked ? xstd::SharedString(std::string(kStoredApiKeyText)) : xstd::SharedString(), app);
  });
}

// Starts up to two independent tasks, one for the base and one for the key, and returns at once.
// Neither waits for the other, so their steps may interleave; both write to the same status. Field
// texts are read here, so later typing does not change what is being saved.
void save_provider_form(const ProviderForm& form, Entity<Toaster> toaster, App& app) {
  if (form.api_base_field) {
    xstd::SharedString api_base = form.api_base_field->read(app).state_ref()->text;
    // The form and the toaster are captured by copy, because the task outlives this call. The
    // lambda is mutable so that it can move its copies on into the coroutine.
    app.spawn([form, api_base = std::move(api_base), toaster](zuda::WeakApp weak) mutable {
         return save_api_base(std::move(form), std::move(api_base), std::move(toaster), std::move(weak));
       })
        .detach();
  }
  // A disabled key field shows the stored-key sentence, not a key.
  if (form.api_key_field && !form.api_key_field->read(app).state_ref()->disabled) {
    // A pasted key often brings a space or a line break that every service refuses.
    xstd::SharedString api_key(xstd::trim_white_space(form.api_key_field->read(app).state_ref()->text.view()));
    // For " abc\n" the key is "abc". An empty or blank field is not skipped: the check is given
    // the empty text.
    app.spawn([form, api_key = std::move(api_key), toaster](zuda::WeakApp weak) mutable {
         return save_api_key(std::move(form), std::move(api_key), std::move(toaster), std::move(weak));
       })
        .detach();
  }
}

void reset_provider_form(const ProviderForm& form, Entity<Toaster> toaster, App& app) {
  XLOG_DEBUG_T(kProviderFormLogTarget, "reset");
  // Set here, in the click itself, so the status changes before any task gets to run.
  set_status(form.status, AsyncStatus::Pending, app);
  if (form.api_base_field) {
    const xstd::SharedString api_base = ai::provider::reset_api_base(app, form.provider);
    // Observers (the configuration's record of the base) learn of it now.
    form.provider.update(app, [](Provider&, zuda::Context<Provider>& cx) { cx.notify(); });
    // Unlike the key field, the base field is not brought in line on render, so the reset address
    // has to be written into it here.
    form.api_base_field->update(app, [&](TextField& field, auto&) { field.set_text_(api_base, app); });
    app.spawn([form, toaster](zuda::WeakApp weak) mutable {
         return refresh_after_reset(std::move(form), std::move(toaster), std::move(weak));
       })
        .detach();
  }
  if (form.api_key_field) {
    const xstd::SharedString url = ai::provider::delete_api_key(app, form.provider);
    // Clears the text right away; the lock goes when refresh_api_key_field next finds the provider
    // without a key.
    form.api_key_field->update(app, [&](TextField& field, auto&) { field.set_text_(xstd::SharedString(), app); });
    forget_typing(form, app);
    XLOG_DEBUG_T(kProviderFormLogTarget, "delete_api_key, api_base={}", loggable(url));
    // The keychain deletion starts while the capture is being made; the spawned coroutine takes
    // over its task to wait for the outcome.
    app.spawn([form, deleting = xkeychain::delete_api_key(url, app), toaster](zuda::WeakApp weak) mutable {
         return delete_stored_key(std::move(form), std::move(deleting), std::move(toaster), std::move(weak));
       })
        .detach();
  }
}

// Shows Done for three seconds, then Idle. Callers await it as their last step, so it delays
// nothing but their own end.
Future<void> compute_async_status(Entity<AsyncStatus> status, zuda::WeakApp app) {
  // Captures the parameters by reference, which holds across the wait because they live in the
  // coroutine's frame.
  const auto show = [&](AsyncStatus value) {
    xlog::log_on_error(app.update([&](zuda::AppManager& manager) { set_status(status, value, manager.app()); }));
  };
  show(AsyncStatus::Done);
  co_await app.background_executor().timer(kDoneShownFor);
  show(AsyncStatus::Idle);
}

// Builds one provider's entry from the form: the name as heading, then a block with the
// instructions, the fields the form has, and the buttons. It runs on each render of the section
// and makes only elements; what has to persist is in the form's entities.
Div subsection_provider(const ProviderForm& form, Entity<Toaster> toaster, App& app) {
  const xtheme::Theme& theme = app.global<xtheme::Theme>();
  const xstd::SharedString name = form.provider.read(app).name();
  // Only Done changes the picture; Pending and Idle look the same here.
  const bool done = form.status.read(app) == AsyncStatus::Done;

  Div instructions = zuda::components::div();
  instructions.style().text.emplace().font_size = geometry::AbsoluteLength(geometry::Rems(0.875f));
  Div description = subsection_description(theme).child(std::move(instructions).child(form.instructions));
  // Children appear in the order they are added: instructions, base, key, buttons.
  if (form.api_base_field) description.child_(*form.api_base_field);
  if (form.api_key_field) description.child_(*form.api_key_field);

  // Packed to the right in reading order (the check mark, Save, Reset), so
  // that Tab goes through them as they are read.
  Div buttons = zuda::components::div();
  {
    zuda::style::StyleRefinement& style = buttons.style();
    style.display = zuda::style::Display::Flex;
    style.flex_direction = zuda::style::FlexDirection::Row;
    style.justify_content = zuda::style::AlignContent::FlexEnd;
    // Index 1 is the second step of the scale, the same distance that subsection() puts between
    // its children.
    style.gap.width = style.gap.height = geometry::DefiniteLength(theme.space_scale()[1]);
  }
  if (done) {
    Div check = zuda::components::div();
    check.style().display = zuda::style::Display::Flex;
    check.style().align_items = zuda::style::AlignItems::Center;
    check.style().text.emplace().color =
        theme.radix_theme().theme_polychromy().color_scale(radix_themes::xtheme::ColorVariant::Green).scale.step(10);
    buttons.child_(std::move(check).child(tabler_icons::Icon::Check));
  }
  buttons.child_(components::button_stateful(xstd::SharedString::from_static("Save"))
                     .on_click([form, toaster](const zuda::mouse::ClickEvent&, zuda::window::Window&, App& app) {
                       save_provider_form(form, toaster, app);
                     })
                     .child(xstd::SharedString::from_static("Save")));
  buttons.child_(components::button_stateful(xstd::SharedString::from_static("Rest"))
                     .on_click([form, toaster](const zuda::mouse::ClickEvent&, zuda::window::Window&, App& app) {
                       reset_provider_form(form, toaster, app);
                     })
                     .child(xstd::SharedString::from_static("Reset")));
  description.child_(std::move(buttons));

  Div entry = subsection(theme)
                  .child(subsection_name().child(name))
                  .child(std::move(description));
  // The id is taken from the name, so two providers of the same name would get equal ids.
  entry.interactivity().element_id = zuda::element::ElementId(name);
  return entry;
}

}  // namespace lomira_ui::xsettings
