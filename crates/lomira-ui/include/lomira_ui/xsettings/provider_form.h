#pragma once

// ProviderForm: one provider's entry on the settings window's "AI Providers"
// page, and what its two buttons do.
//
// An entry holds the provider's instructions (Markdown, 0.875 rem), one text
// field and a status. The key field (every provider whose key is
// configurable) is masked and starts empty: a stored key is never loaded
// into it. The base field (the local servers) starts with the current base.
//
//   ┌ OpenAI ─────────────────────────────────────────────┐
//   │ instructions                                        │
//   │ [************                                     ] │
//   │                                 ✓  [Save] [Reset]   │
//   └─────────────────────────────────────────────────────┘
//
// While the provider holds a key, the key field is disabled, unmasked and
// says "Your API key is securely stored in your keychain."; once the key is
// gone it is enabled, masked and empty again (refresh_api_key_field, every
// frame).
//
// Save, each part on the main thread, the checks on the async runtime:
//   base   check the text (an http or https URL with a host) on a copy of
//          the provider → set the base (notify) → the copy asks its server
//          for its models → set them (notify)
//   key    skipped while the field is disabled (it shows the sentence, not
//          a key) → check the text (not blank) → write it to the keychain
//          under the provider's base → set it on the provider (notify) and
//          forget the field's undo history
// Reset:
//   base   the default base back on the provider (notify) and in the field
//   key    the provider's key and the field emptied (notify), then the
//          keychain item deleted
//
// Success shows the check mark for 3 s (compute_async_status). A failure
// shows none: it is logged and its first line goes to the window's toaster;
// a base or key that failed its check or its write is not applied. A key
// is never logged: the lines name the provider's base.

#include <optional>
#include <string_view>

#include "ai/provider/provider_entity.h"
#include "headless/async_status/async_status.h"
#include "lomira_ui/components/text_input.h"
#include "lomira_ui/components/toast.h"
#include "lomira_ui/rich_text/rich_text.h"
#include "zuda/Forward.h"
#include "zuda/components/div.h"
#include "zuda/entity/entity.h"
#include "zuda/future/future.h"

namespace lomira_ui::xsettings {

inline constexpr std::string_view kStoredApiKeyText = "Your API key is securely stored in your keychain.";

struct ProviderForm {
  ai::provider::ProviderEntity provider;
  zuda::entity::Entity<rich_text::RichText> instructions;
  zuda::entity::Entity<headless::async_status::AsyncStatus> status;
  std::optional<zuda::entity::Entity<components::TextField>> api_base_field;
  std::optional<zuda::entity::Entity<components::TextField>> api_key_field;
};

// The entry of `provider`; none when neither its key nor its base is
// configurable.
std::optional<ProviderForm> provider_form(ai::provider::ProviderEntity provider, zuda::window::Window& window,
                                          zuda::app::App& app);

// Puts the key field in step with whether the provider holds a key.
void refresh_api_key_field(const ProviderForm& form, zuda::app::App& app);

// The entry's subsection: name, instructions, field, then Reset, Save and,
// while the status is Done, the green check mark, from the right. Failures
// go to `toaster`.
zuda::components::Div subsection_provider(const ProviderForm& form,
                                          zuda::entity::Entity<components::Toaster> toaster, zuda::app::App& app);

// The click handlers' work.
void save_provider_form(const ProviderForm& form, zuda::entity::Entity<components::Toaster> toaster,
                        zuda::app::App& app);
void reset_provider_form(const ProviderForm& form, zuda::entity::Entity<components::Toaster> toaster,
                         zuda::app::App& app);

// Done now, Idle 3 s later on the background timer. Overlapping runs are
// not ordered: the first to end leaves the status Idle.
zuda::future::Future<void> compute_async_status(zuda::entity::Entity<headless::async_status::AsyncStatus> status,
                                                zuda::WeakApp app);

}  // namespace lomira_ui::xsettings
