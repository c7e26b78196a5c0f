#pragma once

// The self-updater: asks the release service for the latest release of the
// application on its channel and, when it is newer than what runs, downloads
// its archive, checks its signature by the release key (release_key.h) and
// installs it over the installation in place. It never restarts the
// application: it sets the status to Updated(v), and the interface offers
// the restart, which runs the release installed.
//
//   xupdate::init(state, app.http_client(), app);      // at start-up
//   xupdate::schedule_update(app).detach_and_log_err(); // the chat window
//
// The check loop (schedule_update) ticks at once and then once per interval
// (3600 s on STABLE, 60 s otherwise); the time a check takes does not delay
// the ticks. A tick starts a check unless one is running: the task of the
// running check sits in the manager's update_task slot, which the tick fills
// and the check empties as it ends, both on the main thread. So a download
// slower than the interval never runs twice.
//
// One check:
//   1. the installation (App::app_path) must hold the release marker inside
//      a writable folder, else "app is not running inside a bundle", before
//      anything is sent;
//   2. the release query (https only; see UpdateOptions);
//   3. a release no newer than the baseline - the version installed during
//      this session, else the running one - sets Idle (or keeps Updated);
//      so does one that failed to install less than an hour ago;
//   4. nothing is fetched unless the build has a release key
//      (kNoReleaseKey) and the release states its archive's size (at most
//      ArchiveLimits::max_archive_bytes) and signature;
//   5. Downloading: the archive goes into a fresh private temporary folder
//      ("update" and six characters, 0700), over https and https redirects
//      only, no more than its stated size, and must match the release's
//      "sha256" when it names one;
//   6. its digest must carry the release's signature by the release key;
//   7. Installing: install() (install.h) unpacks, checks and swaps it in;
//   8. Updated(v). The temporary folder goes when the check ends, however
//      it ends.
// A refusal anywhere before 7 leaves the installation as it was.
// A failed check logs "update, error=" and its message and sets Idle (an
// automatic check) or Failed(message) (a manual one).
//
// Main thread only: the manager, the slot and the status; the network and
// the disk work run on the async runtime (xruntime), which must be
// installed.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "http_client/http_client.h"
#include "xsemantic_version/semantic_version.h"
#include "xstd/error.h"
#include "xupdate/install.h"
#include "xupdate/release_key.h"
#include "xupdate/update_state.h"
#include "zuda/entity/entity.h"
#include "zuda/Forward.h"
#include "zuda/future/task.h"
#include "zuda/executor/dispatcher.h"

namespace xupdate {

// The release service of this application.
inline constexpr std::string_view kReleaseService = "https://releases.lomira.app";

struct UpdateOptions {
  // The origin whose "/release" answers the release query.
  std::string release_service = std::string(kReleaseService);
  // One plain-http origin ("http://127.0.0.1:8080") admitted beside https
  // for the query, the download and their redirects: the local test
  // server's. Empty, as in the application: https only (only tests set it:
  // scripts/check-test-switches).
  std::string tests_only_http_origin;
  ArchiveLimits archive_limits;
  // What updates must be signed with; the application's is built in.
  xstd::Result<ReleaseKey> release_key = built_in_release_key();
};

// What one session of the application remembers between checks; main
// thread only.
struct UpdateSession {
  struct FailedRelease {
    xsemantic_version::SemanticVersion version;
    zuda::executor::Instant at;
  };

  // The check in progress.
  std::optional<zuda::future::Task<void>> update_task;
  // The release installed during this session: the baseline of later checks.
  std::optional<xsemantic_version::SemanticVersion> installed;
  // The last release that was downloaded but failed to install; it is tried
  // again no sooner than kRetryFailedRelease after.
  std::optional<FailedRelease> failed;
};

inline constexpr std::chrono::hours kRetryFailedRelease{1};

struct UpdateManager {
  static constexpr std::string_view type_name = "xupdate::UpdateManager";

  // Reads the entity's channel for the interval.
  UpdateManager(zuda::entity::Entity<UpdateState> update_state, std::shared_ptr<http_client::HttpClient> http_client,
                UpdateOptions options, zuda::App& app);

  zuda::entity::Entity<UpdateState> update_state;
  std::shared_ptr<http_client::HttpClient> http_client;
  std::chrono::seconds interval;
  UpdateOptions options;
  std::shared_ptr<UpdateSession> session = std::make_shared<UpdateSession>();
};

// Installs the UpdateManager global, replacing an earlier one.
void init(zuda::entity::Entity<UpdateState> update_state, std::shared_ptr<http_client::HttpClient> http_client,
          zuda::App& app, UpdateOptions options = {});

// The check loop; runs until its task is dropped. Stops the program when
// init has not run.
zuda::future::Task<xstd::Result<void>> schedule_update(zuda::App& app);

}  // namespace xupdate
