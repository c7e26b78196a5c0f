#pragma once

// The application's release record: its name, version and channel. init()
// stores it as the AppRelease global; the About box and the updater read it.

#include "xapp/app_channel.h"
#include "xstd/shared_string.h"

namespace xapp {

struct AppRelease {
  static constexpr std::string_view type_name = "xapp::AppRelease";

  xstd::SharedString name;
  xstd::SharedString version;  // major.minor.patch
  xstd::SharedString description;
  AppChannel channel = AppChannel::Stable;

  // This build's record.
  static AppRelease current();

  bool operator==(const AppRelease&) const = default;
};

}  // namespace xapp
