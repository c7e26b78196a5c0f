/*
 * Looks for newer releases at an interval and installs them over the application's own folder,
 * with the progress shown in the UpdateState entity. schedule_update starts a loop whose ticks
 * each start a check unless one is still running. A check queries the service, compares versions,
 * downloads the archive, verifies its signature and installs it. Copies of UpdateManager share one
 * session, which holds the running check, the version installed so far and the last release that
 * failed. init has to come before schedule_update.
 */
#include "xupdate/update_manager.h"

#include <stdlib.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "check.h"
#include "download.h"
#include "xlog/result_ext.h"
#include "xlog/xlog.h"
#include "xruntime/runtime.h"
#include "xruntime/spawn_runtime.h"
#include "xstd/co_try.h"
#include "xstd/shared_string.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"

namespace xupdate {
namespace {

namespace fs = std::filesystem;
using zuda::future::Future;
using SemanticVersion = xsemantic_version::SemanticVersion;

constexpr std::string_view kUpdateManagerLogTarget = "xupdate::update_manager";
constexpr std::string_view kOs = "linux";
constexpr std::string_view kArch = "x86_64";

// Stable builds ask once an hour, the other channels once a minute.
std::chrono::seconds interval_for(xapp::AppChannel channel) {
  return xapp::is_stable(channel) ? std::chrono::seconds(3600) : std::chrono::seconds(60);
}

// A private folder of one download in the system's temporary folder,
// removed with everything in it when the value goes.
class UpdateDir {
 public:
  static xstd::Result<UpdateDir> create() {
    std::error_code error;
    const fs::path temp = fs::temp_directory_path(error);
    if (error) return xstd::fail("finding the temporary folder: {}", error.message());
    // mkdtemp writes the real name over the six X's in this very string, so `pattern` is the
    // folder's path afterwards. The folder is created with access for its owner only.
    std::string pattern = (temp / "updateXXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      return xstd::fail("creating {}: {}", xstd::debug_quoted(pattern),
                        std::error_code(errno, std::generic_category()).message());
    }
    return UpdateDir(fs::path(pattern));
  }
  // An empty path marks a value that owns no folder. A moved-from path is not guaranteed to be
  // empty, so the exchange empties it; otherwise the destructor of the old value could remove the
  // folder the new one still uses.
  UpdateDir(UpdateDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  UpdateDir& operator=(UpdateDir&&) = delete;
  ~UpdateDir() {
    if (!path_.empty()) (void)remove_tree(path_);
  }
  const fs::path& path() const { return path_; }

 private:
  explicit UpdateDir(fs::path path) : path_(std::move(path)) {}
  fs::path path_;
};

// Copied out of the entity in one read, since the check goes on across awaits during which the
// entity may change.
struct Snapshot {
  xstd::SharedString app_id;
  xstd::SharedString app_name;
  xapp::AppChannel app_channel;
  SemanticVersion app_version;
};

// Sets the status and notifies, through the weak handle.
xstd::Result<void> set_status(const zuda::WeakApp& app, const zuda::entity::Entity<UpdateState>& state,
                              UpdateStatus status) {
  return app.update_entity(state, [&](UpdateState& update_state, zuda::Context<UpdateState>& cx) {
    update_state.update_status = std::move(status);
    cx.notify();
  });
}

// Runs `future` on the application's runtime and awaits it.
template <typename T>
Future<xstd::Result<T>> on_runtime(zuda::WeakApp app, Future<xstd::Result<T>> future) {
  // The app is borrowed just long enough to start the work; the await comes after, with only the
  // weak handle held.
  auto task = app.update([&](zuda::AppManager& manager) { return xruntime::spawn_runtime(manager.app(), std::move(future)); });
  XCO_TRY(task);
  co_return co_await std::move(*task);
}

// Moves the synchronous install off the runtime's workers, which it would block while it unpacks.
// It has to run on the runtime itself, or try_current finds no handle; download_and_install
// therefore passes it through on_runtime. The arguments are taken by value because the coroutine
// may outlive the caller's own.
Future<xstd::Result<void>> install_on_blocking_thread(fs::path app_path, fs::path archive, SemanticVersion version,
                                                      ArchiveLimits limits) {
  const auto runtime = xruntime::Handle::try_current();
  if (!runtime) co_return xstd::fail("background task failed");
  auto installing = runtime->spawn_blocking(
      [app_path = std::move(app_path), archive = std::move(archive), version = std::move(version), limits] {
        return install(app_path, archive, version, limits);
      });
  // Two results lie in each other: the outer says whether the blocking task ran to its end, the
  // inner is what install returned.
  auto done = co_await std::move(installing);
  XCO_TRY(done);
  co_return std::move(*done);
}

// What a release must state of its archive before anything is fetched.
struct SignedArchive {
  std::uint64_t size;
  std::vector<std::uint8_t> signature;
};

// Refuses a release by its record alone, before anything is downloaded. A size equal to the limit
// passes: with a limit of 1000 bytes, 1000 is accepted and 1001 is not.
xstd::Result<SignedArchive> signed_archive(const Release& release, const ArchiveLimits& limits) {
  const std::string version = release.app_version.to_string();
  if (!release.signature) return xstd::fail("update {} is not signed", version);
  if (!release.size) return xstd::fail("update {} states no archive size", version);
  if (*release.size > limits.max_archive_bytes) {
    return xstd::fail("update {} states an archive of {} bytes, more than the {} an update may have", version,
                      *release.size, limits.max_archive_bytes);
  }
  return SignedArchive{*release.size, *release.signature};
}

// Steps 4 to 8 of a check: download, verify and install `release`.
Future<xstd::Result<void>> download_and_install(zuda::WeakApp app, UpdateManager manager, Release release,
                                                std::string app_name, fs::path app_path) {
  const std::string version = release.app_version.to_string();
  // Without a release key the update ends here, before the status changes to Downloading.
  XCO_TRY(manager.options.release_key);
  const ReleaseKey key = *manager.options.release_key;
  auto archive_record = signed_archive(release, manager.options.archive_limits);
  XCO_TRY(archive_record);

  XLOG_DEBUG_T(kUpdateManagerLogTarget, "downloading, release_app_version={}", version);
  if (auto set = set_status(app, manager.update_state, Downloading{}); !set) co_return set;

  // Has to live until the install is over, since the archive lies in this folder. Whichever
  // co_return ends the coroutine, the folder goes with it.
  auto update_dir = UpdateDir::create();
  XCO_TRY(update_dir);
  const fs::path archive = update_dir->path() / (app_name + ".tar.gz");
  auto downloading = detail::request_update_file(manager.http_client, release, archive_record->size, archive,
                                                 manager.options.tests_only_http_origin);
  auto downloaded = co_await on_runtime(app, std::move(downloading));
  XCO_TRY(downloaded);
  // Nothing is unpacked before this check has passed. On a mismatch the status is still
  // Downloading; run_check replaces it when the failure reaches it.
  if (!key.verifies(*downloaded, archive_record->signature)) {
    co_return xstd::fail("update {} is not signed by the release key", version);
  }

  XLOG_DEBUG_T(kUpdateManagerLogTarget, "installing, release_app_version={}", version);
  if (auto set = set_status(app, manager.update_state, Installing{}); !set) co_return set;
  auto installing = install_on_blocking_thread(std::move(app_path), archive, release.app_version,
                                               manager.options.archive_limits);
  auto installed = co_await on_runtime(app, std::move(installing));
  if (!installed) co_return installed;

  XLOG_DEBUG_T(kUpdateManagerLogTarget, "updated, release_app_version={}", version);
  // Recorded in the session because the entity's app_version stays that of the running program;
  // the next check takes this one as its baseline.
  manager.session->installed = release.app_version;
  co_return set_status(app, manager.update_state, Updated{release.app_version});
}

// After a check that found nothing to install: Updated with the release
// installed this session (notified only when it was not shown), else Idle.
void settle(const zuda::WeakApp& app, const UpdateManager& manager) {
  const std::optional<SemanticVersion> installed = manager.session->installed;
  xlog::log_on_error(app.update_entity(manager.update_state, [&](UpdateState& state, zuda::Context<UpdateState>& cx) {
    if (installed) {
      const UpdateStatus updated = Updated{*installed};
      if (state.update_status == updated) return;
      state.update_status = updated;
    } else {
      state.update_status = Idle{};
    }
    cx.notify();
  }));
}

// Runs the check of `kind`, then empties the slot and reports a failure.
Future<void> run_check(zuda::WeakApp app, UpdateManager manager, UpdateCheck kind) {
  // The slot is emptied only after the check has ended, so a tick that comes in between finds it
  // full and starts nothing.
  auto checking = detail::update(app, manager);
  xstd::Result<void> result = co_await std::move(checking);
  // The slot holds this very task: detached, it runs on to its end.
  if (manager.session->update_task) std::move(*std::exchange(manager.session->update_task, std::nullopt)).detach();
  // On success the status is already right: settle or download_and_install has set it.
  if (result) co_return;
  (void)app.update_entity(manager.update_state, [&](UpdateState& state, zuda::Context<UpdateState>& cx) {
    const std::string& message = result.error().message();
    XLOG_ERROR_T(kUpdateManagerLogTarget, "update, error={}", message);
    // Only a Manual check shows its failure. An Automatic one leaves it in the log and goes back
    // to Idle.
    if (kind == UpdateCheck::Manual) {
      state.update_status = Failed{message};
    } else {
      state.update_status = Idle{};
    }
    cx.notify();
  });
}

// The first check starts at once, the wait comes after it. The interval runs from tick to tick and
// not from the end of a check, so a check that takes longer makes the next tick do nothing. A tick
// that fails is logged and the loop goes on; it has no end of its own.
Future<xstd::Result<void>> check_loop(zuda::WeakApp app, UpdateManager manager) {
  for (;;) {
    auto ticked = app.update([&](zuda::AppManager& app_manager) {
      detail::tick(app_manager.app(), manager, UpdateCheck::Automatic);
    });
    if (!ticked) xlog::log_on_error(std::move(ticked));
    auto timer = app.background_executor().timer(manager.interval);
    co_await std::move(timer);
  }
}

}  // namespace

namespace detail {

// Allows one check at a time. A tick that finds the slot full is dropped, not queued, and that
// holds for a Manual one too.
void tick(zuda::App& app, const UpdateManager& manager, UpdateCheck kind) {
  if (manager.session->update_task) return;
  XLOG_DEBUG_T(kUpdateManagerLogTarget, "update_check={}", debug_name(kind));
  // The manager is captured by value, as the task outlives this call. The lambda is no coroutine
  // itself: run_check gets its own copies and does not depend on the captures.
  manager.session->update_task =
      app.spawn([manager, kind](zuda::WeakApp weak) { return run_check(std::move(weak), manager, kind); });
}

// One whole check. Success means either that there was nothing to install or that the install went
// through; the status tells which. Only a failure of download_and_install is remembered in the
// session and holds back the same version for a while. Failures before it, such as a query that
// got no answer, leave no record, so the next tick tries again in full.
Future<xstd::Result<void>> update(zuda::WeakApp app, UpdateManager manager) {
  auto snapshot = app.read_entity(manager.update_state, [](const UpdateState& state, zuda::Context<UpdateState>&) {
    return Snapshot{state.app_id, state.app_name, state.app_channel, state.app_version};
  });
  XCO_TRY(snapshot);
  auto app_path = app.update([](zuda::AppManager& app_manager) { return app_manager.app().app_path(); });
  XCO_TRY(app_path);
  // The first test covers reaching the app, this one whether the app knows its own path.
  XCO_TRY(*app_path);
  // Comes before the query, so a copy that cannot be replaced sends no request.
  if (auto installable = check_installable(**app_path); !installable) co_return installable;

  // An installed update counts before the running version. With 1.0.0 running and 1.1.0 installed
  // this session, an answer of 1.1.0 is not newer, so settle keeps showing Updated instead of
  // installing it again.
  const SemanticVersion baseline = manager.session->installed.value_or(snapshot->app_version);
  const std::string url = release_query_url(manager.options.release_service, snapshot->app_id,
                                            xapp::to_string(snapshot->app_channel), kOs, kArch);
  auto querying = request_release(manager.http_client, url, manager.options.tests_only_http_origin);
  auto release = co_await on_runtime(app, std::move(querying));
  XCO_TRY(release);

  // Equal and older versions both end here, so the service cannot cause a downgrade.
  if (!(baseline < release->app_version)) {
    XLOG_DEBUG_T(kUpdateManagerLogTarget, "app latest, app_version={}, release_app_version={}", baseline,
                 release->app_version);
    settle(app, manager);
    co_return xstd::Result<void>();
  }
  const zuda::executor::Instant now = app.background_executor().dispatcher()->now();
  // Holds back only the version that failed, and only for kRetryFailedRelease; another newer
  // version is tried at once. Both times come from the dispatcher's clock, so they can be
  // subtracted.
  if (const auto& failed = manager.session->failed;
      failed && failed->version == release->app_version && now - failed->at < kRetryFailedRelease) {
    XLOG_DEBUG_T(kUpdateManagerLogTarget, "release failed to install lately, release_app_version={}",
                 release->app_version);
    settle(app, manager);
    co_return xstd::Result<void>();
  }

  if (auto checked = check_update_url(release->url, manager.options.tests_only_http_origin); !checked) co_return checked;
  // Copied now, because the release is moved away in the next statement and a failure still has to
  // name its version.
  const SemanticVersion version = release->app_version;
  auto updating = download_and_install(app, manager, std::move(*release), snapshot->app_name.to_string(),
                                       std::move(**app_path));
  auto updated = co_await std::move(updating);
  if (!updated) {
    manager.session->failed = UpdateSession::FailedRelease{version, app.background_executor().dispatcher()->now()};
  }
  co_return updated;
}

}  // namespace detail

UpdateManager::UpdateManager(zuda::entity::Entity<UpdateState> update_state,
                             std::shared_ptr<http_client::HttpClient> http_client, UpdateOptions options,
                             zuda::App& app)
    : update_state(std::move(update_state)),
      http_client(std::move(http_client)),
      interval(app.read_entity(this->update_state, [](const UpdateState& state, zuda::Context<UpdateState>&) {
        return interval_for(state.app_channel);
      })),
      options(std::move(options)) {}

void init(zuda::entity::Entity<UpdateState> update_state, std::shared_ptr<http_client::HttpClient> http_client,
          zuda::App& app, UpdateOptions options) {
  XLOG_DEBUG_T("xupdate::init", "xupdate::init");
  app.set_global(UpdateManager(std::move(update_state), std::move(http_client), std::move(options), app));
}

// Reads the global that init sets. The loop works on its own copy, so a manager set later does not
// reach a loop already started.
zuda::future::Task<xstd::Result<void>> schedule_update(zuda::App& app) {
  UpdateManager manager = app.global<UpdateManager>();
  return app.spawn([manager = std::move(manager)](zuda::WeakApp weak) { return check_loop(std::move(weak), manager); });
}

}  // namespace xupdate
