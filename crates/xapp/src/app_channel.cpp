/*
 * Converts a release channel to its display text and back, and supplies this build's release
 * record.
 */
#include "xapp/app_channel.h"
#include "xapp/app_release.h"

namespace xapp {

std::string_view to_string(AppChannel channel) { return channel == AppChannel::Stable ? "STABLE" : "BETA"; }

std::optional<AppChannel> parse_app_channel(std::string_view text) {
  for (const AppChannel channel : {AppChannel::Stable, AppChannel::Beta}) {
    // Comparing with to_string keeps both directions in step: a changed text changes what is
    // parsed, too.
    if (text == to_string(channel)) return channel;
  }
  return std::nullopt;
}

bool is_stable(AppChannel channel) { return channel == AppChannel::Stable; }

AppRelease AppRelease::current() {
  return AppRelease{
      .name = "Lomira AI Chat",
      .version = "0.10.3",
      .description = "An AI chat app that feels instant.",
      .channel = *parse_app_channel("STABLE"),
  };
}

}  // namespace xapp
