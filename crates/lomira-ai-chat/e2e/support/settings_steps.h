#pragma once

// What a user does in the settings window of the in-process program, one
// step each, as support/chat_steps.h does for the chat window.
//
//   const std::optional<zuda::AnyWindowHandle> settings = open_settings(program);
//   ASSERT_TRUE(settings);
//   ASSERT_TRUE(open_ai_providers_page(program, *settings));
//   ASSERT_TRUE(click_open_ai_key_field(program, *settings));

#include <optional>

#include <gtest/gtest.h>

#include "lomira_ui/xsettings/provider_form.h"
#include "support/app_in_process.h"
#include "zuda/Forward.h"

namespace lomira_ai_chat::tests {

// The title bar's "Settings", until the settings window has drawn its first
// frame; none (the test failing) when it does not.
std::optional<zuda::AnyWindowHandle> open_settings(AppInProcess& program);

// Its "AI Providers" tab, until the OpenAI entry is drawn.
::testing::AssertionResult open_ai_providers_page(AppInProcess& program, zuda::AnyWindowHandle settings);

// A click into the OpenAI entry's API key field.
::testing::AssertionResult click_open_ai_key_field(AppInProcess& program, zuda::AnyWindowHandle settings);

// The OpenAI entry of the AI providers page.
std::optional<lomira_ui::xsettings::ProviderForm> open_ai_form(zuda::AppManager& manager,
                                                               zuda::AnyWindowHandle settings);

}  // namespace lomira_ai_chat::tests
