#pragma once

// The release channel the application was built for. It names the channel in
// the About box and in the release query, and sets how often the updater
// asks for a newer release.

#include <optional>
#include <string_view>

namespace xapp {

enum class AppChannel { Stable, Beta };

// "STABLE" or "BETA": the display text, which parses back to the channel.
std::string_view to_string(AppChannel channel);
// Exactly "STABLE" or "BETA"; any other text, in any other letter case, is
// no channel.
std::optional<AppChannel> parse_app_channel(std::string_view text);
bool is_stable(AppChannel channel);

}  // namespace xapp
