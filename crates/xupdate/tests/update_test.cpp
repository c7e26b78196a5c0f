/*
 * Runs whole update checks on a temporary installation against a local HTTP server, then looks at
 * the notified statuses, the log, the requests received and the files left on disk. UpdateFixture
 * holds all of these: its constructor writes the installation, builds the archives and calls init,
 * after which a test routes /release and an archive. tick_until starts a check through
 * detail::tick and stops at a chosen status, so errors are read from the log, while check awaits
 * detail::update and hands back its result. The schedule test at the end does without the fixture
 * and moves a simulated clock instead.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "check.h"
#include "http_client/noop_http_client.h"
#include "http_client/testing/test_server.h"
#include "stream_http_client/stream_http_client.h"
#include "support.h"
#include "xdirs/testing/temp_dir.h"
#include "xlog/testing/fresh_process.h"
#include "xlog/testing/log_capture.h"
#include "xlog/testing/resident_peak.h"
#include "xruntime/testing/loop_app.h"
#include "xupdate/update_manager.h"
#include "zuda/app/app_manager.h"
#include "zuda/asset/asset_manager.h"
#include "zuda/testing/test_platform.h"

namespace xupdate {
namespace {

using namespace tests;
using namespace std::chrono_literals;
using http_client::testing::Gate;
using http_client::testing::Reply;
using http_client::testing::TestServer;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using zuda::App;
using zuda::WeakApp;
using zuda::future::Future;

constexpr std::string_view kAppId = "3f1c2a4e-0000-4000-8000-000000000001";
constexpr std::size_t kUpdateMiB = std::size_t{1} << 20;

// A release record; the fields left out are not written.
struct Record {
  std::string version;
  std::string url;
  std::optional<std::uint64_t> size = {};
  std::optional<std::string> sha256 = {};
  std::optional<std::string> signature = {};

  std::string json() const {
    // Doubled braces are fmt's way to write one. Values go in unescaped, so they must hold no
    // quote or backslash. Version 1.2.3, url "u" and size 5 give
    // {"appVersion":"1.2.3","url":"u","size":5}.
    std::string json = fmt::format(R"({{"appVersion":"{}","url":"{}")", version, url);
    if (size) json += fmt::format(R"(,"size":{})", *size);
    if (sha256) json += fmt::format(R"(,"sha256":"{}")", *sha256);
    if (signature) json += fmt::format(R"(,"signature":"{}")", *signature);
    return json + "}";
  }
};

std::string release_json(std::string_view version, std::string_view url, std::optional<std::string> sha256) {
  return Record{std::string(version), std::string(url), {}, std::move(sha256)}.json();
}

// Compares whole messages: one that merely contains the text doesn't count.
std::size_t count_of(const std::vector<std::string>& messages, std::string_view message) {
  return static_cast<std::size_t>(std::ranges::count(messages, std::string(message)));
}

// Decides whether init is given the test's public key or the error kNoReleaseKey in its place.
enum class Build { WithReleaseKey, WithoutReleaseKey };

// An application installed at a temporary folder, with the updater pointed
// at a local release service and a release key made for the test.
struct UpdateFixture : xruntime::testing::LoopApp {
  xdirs::testing::TempDir temp;
  TestServer server;
  TestKeyPair release_key;
  // This path and `tmp` are computed from `temp`, so `temp` must stay declared before them.
  fs::path app_path = temp.path() / "install" / "lomira";
  fs::path tmp = temp.path() / "tmp";
  std::string archive;        // the release archive the service serves
  std::string older_archive;  // the archive of release 1.1.0
  // Optional because the entity can be made only inside `update`, in the constructor body. As a
  // member of the derived struct it is destroyed before the LoopApp base.
  std::optional<zuda::Entity<UpdateState>> state;
  std::optional<zuda::subscription::Subscription> observing;
  std::vector<std::string> statuses;  // each status notified, in order
  // Asked after each notified status; true stops the loop. When it is empty, no status stops the
  // loop, which check depends on.
  std::function<bool(const UpdateStatus&)> stop_at;

  // Member initializers run before the constructor body, so this reads the value before setenv
  // replaces it. It is kept as a copy because setenv may invalidate the pointer from getenv.
  std::optional<std::string> saved_tmpdir = ::getenv("TMPDIR") ? std::optional<std::string>(::getenv("TMPDIR")) : std::nullopt;

  explicit UpdateFixture(Build build = Build::WithReleaseKey) {
    make_installation(app_path);
    fs::create_directories(tmp);
    // Update folders go into the test's own temporary folder.
    ::setenv("TMPDIR", tmp.c_str(), 1);
    platform->set_app_path(app_path);
    // Both archives are written directly under `temp`, outside the install and tmp folders, so the
    // folder listings in expect_untouched don't show them.
    write_tar_gz(temp.path() / "release.tar.gz", release_members("1.2.3"));
    archive = read_file(temp.path() / "release.tar.gz");
    write_tar_gz(temp.path() / "older.tar.gz", release_members("1.1.0"));
    older_archive = read_file(temp.path() / "older.tar.gz");

    state = update([&](App& app) {
      auto state = update_state_entity(app, xstd::SharedString(kAppId), "Lomira AI Chat", xapp::AppChannel::Stable,
                                       xsemantic_version::SemanticVersion(1, 0, 0));
      auto client = std::make_shared<stream_http_client::StreamHttpClient>(
          stream_http_client::StreamHttpClient::new_from_timeout(30s));
      // The server is both the release service and the one admitted http origin, so its archives
      // may be fetched over plain http while those of another test server are refused.
      init(state, client, app,
           UpdateOptions{.release_service = server.url(""),
                         .tests_only_http_origin = server.url(""),
                         .archive_limits = {},
                         .release_key = build == Build::WithReleaseKey ? ReleaseKey::from_pem(release_key.public_pem())
                                                                       : xstd::fail(std::string(kNoReleaseKey))});
      return state;
    });
    // Each notification is recorded, even when the status is the same as before, so tests can
    // count a repeated Idle. The callback captures `this`, so the fixture must stay at one
    // address.
    observing = update([&](App& app) {
      return app.on_notify_entity(*state, [this](zuda::AppManager& manager) {
        const UpdateStatus status = state->read(manager.app()).update_status;
        statuses.push_back(debug_text(status));
        if (stop_at && stop_at(status)) loop.stop();
        return true;
      });
    });
  }

  // TMPDIR belongs to the whole process: left as it is, later tests would inherit a path inside
  // this fixture's folder. A variable that was unset before is removed again, not set to an empty
  // text.
  ~UpdateFixture() {
    if (saved_tmpdir) {
      ::setenv("TMPDIR", saved_tmpdir->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

  // The record of `archive` at `url`, signed with the test's release key.
  Record signed_record(std::string_view version, const std::string& signed_archive, std::string url) const {
    // Size and signature both come from `signed_archive`, so the record is consistent whichever
    // version it names. Tests that want a mismatch change one field afterwards.
    return Record{std::string(version), std::move(url), signed_archive.size(), {},
                  release_key.sign_archive(signed_archive)};
  }
  // Signs `archive`, whose marker names 1.2.3, even when `version` is another one.
  Record signed_record(std::string_view version) const {
    return signed_record(version, archive, server.url("/lomira.tar.gz"));
  }

  // The archive, with its signed record and `sha256`.
  void serve(std::string_view version, std::optional<std::string> sha256) {
    // Size and signature stay right whatever `sha256` is, so a wrong digest is the one thing that
    // can fail.
    Record record = signed_record(version);
    record.sha256 = std::move(sha256);
    server.route("GET", "/release", Reply::json(200, record.json()));
    server.route("GET", "/lomira.tar.gz", Reply::text(200, archive, "application/gzip"));
  }

  // One tick of the loop; serves the main thread until a notified status
  // passes `until`.
  void tick_until(std::function<bool(const UpdateStatus&)> until) {
    // Set before the tick, so that the first status is already tested. A status that `until`
    // accepts must come, since nothing else here stops the loop.
    stop_at = std::move(until);
    update([](App& app) { detail::tick(app, app.global<UpdateManager>(), UpdateCheck::Automatic); });
    loop.run();
  }

  // A static coroutine with parameters instead of a capturing lambda: parameters are kept in the
  // coroutine's frame across the wait, while a lambda's captures would be gone once the lambda is.
  // `result` and `loop` are plain pointers, valid because check stays in loop.run until this has
  // finished.
  static Future<void> run_update(WeakApp app, UpdateManager manager, std::optional<xstd::Result<void>>* result,
                                 zuda::platform::LinuxDispatcher* loop) {
    auto checking = detail::update(std::move(app), std::move(manager));
    *result = co_await std::move(checking);
    // Stopping comes last, after the result is stored, because check dereferences the result as
    // soon as the loop returns.
    loop->stop();
  }

  // One check, awaited to its end.
  xstd::Result<void> check() {
    // A condition left by an earlier tick_until would stop the loop at a status, before run_update
    // has stored the result, and the dereference below would meet an empty optional.
    stop_at = nullptr;
    std::optional<xstd::Result<void>> result;
    update([&](App& app) {
      app.spawn([&, manager = app.global<UpdateManager>()](WeakApp weak) {
           return run_update(std::move(weak), manager, &result, &loop);
         }).detach();
    });
    loop.run();
    return std::move(*result);
  }

  std::size_t requests_for(std::string_view path) const {
    const auto requests = server.requests();
    return static_cast<std::size_t>(std::ranges::count_if(requests, [&](const auto& r) { return r.path() == path; }));
  }

  // Program and marker must still be those of 1.0.0. The listing beside the installation would
  // show a leftover staging folder or old copy. It needs the marker in place, so a test that
  // removes the marker can't use it.
  void expect_untouched() {
    EXPECT_EQ(read_file(app_path / kExecutableName), kOldProgram);
    EXPECT_EQ(read_file(app_path / kReleaseMarker), "1.0.0\n");
    EXPECT_THAT(names_in(app_path.parent_path()), ElementsAre("lomira"));
    EXPECT_THAT(names_in(tmp), IsEmpty()) << "the update folder is gone";
  }
};

// Downloading and Installing are passed through; a check rests at one of these three. A failed
// automatic check ends at Idle, as one that finds nothing newer does, so tests tell the two apart
// by the log.
bool is_final(const UpdateStatus& status) {
  return std::holds_alternative<Idle>(status) || std::holds_alternative<Updated>(status) ||
         std::holds_alternative<Failed>(status);
}

TEST(UpdateCheck, InstallsANewerReleaseThatMatchesItsDigest) {
  UpdateFixture f;
  f.serve("1.2.3", sha256_hex(f.archive));
  f.tick_until(is_final);

  EXPECT_THAT(f.statuses, ElementsAre("Downloading", "Installing", "Updated(1.2.3)"));
  EXPECT_EQ(read_file(f.app_path / kExecutableName), kNewProgram);
  EXPECT_EQ(read_file(f.app_path / "share/notes.txt"), "new notes");
  EXPECT_FALSE(fs::exists(f.app_path / "old-only.txt"));
  EXPECT_THAT(names_in(f.app_path.parent_path()), ElementsAre("lomira")) << "no staging folder or old copy";
  EXPECT_THAT(names_in(f.tmp), IsEmpty()) << "no update folder";
  // The version query comes before the archive request, and its target carries the id and channel
  // given in the constructor.
  EXPECT_EQ(f.server.requests().front().target,
            "/release?app_id=3f1c2a4e-0000-4000-8000-000000000001&app_channel=STABLE&os=linux&arch=x86_64");

  // The installed release is the baseline now: finding it again changes
  // nothing and downloads nothing.
  ASSERT_TRUE(f.check().has_value());
  EXPECT_EQ(f.statuses.size(), 3u) << "no notification";
  EXPECT_EQ(f.requests_for("/lomira.tar.gz"), 1u);
}

TEST(UpdateCheck, AWrongDigestInstallsNothing) {
  xlog::testing::LogCapture capture;
  UpdateFixture f;
  // The digest is well formed, so the record parses and the download starts. The mismatch shows
  // once the bytes are there, hence Downloading before Idle.
  f.serve("1.2.3", std::string(64, '0'));
  f.tick_until(is_final);

  EXPECT_THAT(f.statuses, ElementsAre("Downloading", "Idle"));
  EXPECT_EQ(count_of(capture.messages(xlog::Level::Error), "update, error=update checksum mismatch"), 1u);
  f.expect_untouched();
}

// Each case departs from a good release in one respect and names the exact error expected.
// `downloads` tells when the refusal comes: 0 where the build or the record is enough to decide, 1
// where the archive's bytes are needed.
TEST(UpdateCheck, OnlyAnArchiveSignedByTheReleaseKeyIsInstalled) {
  struct Case {
    std::string label;
    Build build;
    // Routes the release and its archive.
    std::function<void(UpdateFixture&)> serve;
    std::function<std::string(const UpdateFixture&)> message;
    std::size_t downloads;
  };
  // Returns a function because no fixture exists while the table is built; the record is made when
  // the case runs. `record` is captured by value, as the returned function outlives this call.
  const auto record_served = [](std::function<Record(const UpdateFixture&)> record) {
    return [record](UpdateFixture& f) {
      f.server.route("GET", "/release", Reply::json(200, record(f).json()));
      f.server.route("GET", "/lomira.tar.gz", Reply::text(200, f.archive, "application/gzip"));
    };
  };
  const auto message = [](std::string text) { return [text](const UpdateFixture&) { return text; }; };
  const std::vector<Case> cases = {
      {"a build without a release key", Build::WithoutReleaseKey, [](UpdateFixture& f) { f.serve("1.2.3", {}); },
       message(std::string(kNoReleaseKey)), 0},
      {"no signature", Build::WithReleaseKey, record_served([](const UpdateFixture& f) {
         Record record = f.signed_record("1.2.3");
         record.signature.reset();
         return record;
       }),
       message("update 1.2.3 is not signed"), 0},
      {"no size", Build::WithReleaseKey, record_served([](const UpdateFixture& f) {
         Record record = f.signed_record("1.2.3");
         record.size.reset();
         return record;
       }),
       message("update 1.2.3 states no archive size"), 0},
      {"signed with another key", Build::WithReleaseKey, record_served([](const UpdateFixture& f) {
         Record record = f.signed_record("1.2.3");
         // A signature of the right form over the right bytes, but by a key made on the spot, so
         // it fails on the key alone.
         record.signature = TestKeyPair().sign_archive(f.archive);
         return record;
       }),
       message("update 1.2.3 is not signed by the release key"), 1},
      {"an archive altered after it was signed", Build::WithReleaseKey,
       [](UpdateFixture& f) {
         f.server.route("GET", "/release", Reply::json(200, f.signed_record("1.2.3").json()));
         std::string altered = f.archive;
         // Flipping one bit in the middle keeps the length equal to the stated size, so the size
         // check passes and the signature must catch the change.
         altered[altered.size() / 2] ^= 1;
         f.server.route("GET", "/lomira.tar.gz", Reply::text(200, altered, "application/gzip"));
       },
       message("update 1.2.3 is not signed by the release key"), 1},
      {"the record of 1.2.3 with the signature of 1.1.0's archive", Build::WithReleaseKey,
       record_served([](const UpdateFixture& f) {
         Record record = f.signed_record("1.2.3");
         // Made by the release key itself, but over other bytes: a genuine signature can't be
         // moved to another archive.
         record.signature = f.release_key.sign_archive(f.older_archive);
         return record;
       }),
       message("update 1.2.3 is not signed by the release key"), 1},
      {"the record of 1.2.3 for 1.1.0's signed archive", Build::WithReleaseKey,
       [](UpdateFixture& f) {
         // Size and signature fit the older archive, so both pass, and the refusal comes from the
         // marker inside, which names 1.1.0. The expected count is 0 although an archive is
         // fetched, because the loop below counts requests for /lomira.tar.gz and this one is at
         // /older.tar.gz.
         f.server.route("GET", "/release",
                        Reply::json(200, f.signed_record("1.2.3", f.older_archive, f.server.url("/older.tar.gz")).json()));
         f.server.route("GET", "/older.tar.gz", Reply::text(200, f.older_archive, "application/gzip"));
       },
       message("update archive holds no installable release: lomira-release does not name version 1.2.3"), 0},
      {"an archive larger than an update may have", Build::WithReleaseKey, record_served([](const UpdateFixture& f) {
         Record record = f.signed_record("1.2.3");
         // 2 << 30 is 2147483648, twice the limit of 1073741824. The stated size is enough for the
         // refusal, so nothing is downloaded.
         record.size = std::uint64_t{2} << 30;
         return record;
       }),
       message("update 1.2.3 states an archive of 2147483648 bytes, more than the 1073741824 an update may have"), 0},
      {"an archive shorter than its record states", Build::WithReleaseKey, record_served([](const UpdateFixture& f) {
         Record record = f.signed_record("1.2.3");
         // The server sends one byte less than this, so the shortfall shows when the body ends.
         record.size = f.archive.size() + 1;
         return record;
       }),
       [](const UpdateFixture& f) {
         return fmt::format("the update archive is shorter than the {} bytes its release record states",
                            f.archive.size() + 1);
       },
       1},
  };
  for (const Case& c : cases) {
    // A new capture and fixture for each case, so the count of 1 below can't include an earlier
    // case's message.
    xlog::testing::LogCapture capture;
    UpdateFixture f(c.build);
    c.serve(f);
    f.tick_until(is_final);
    EXPECT_EQ(f.statuses.back(), "Idle") << c.label;
    const std::string error = "update, error=" + c.message(f);
    EXPECT_EQ(count_of(capture.messages(xlog::Level::Error), error), 1u) << c.label << ": " << error;
    EXPECT_EQ(f.requests_for("/lomira.tar.gz"), c.downloads) << c.label;
    f.expect_untouched();
  }
}

TEST(UpdateCheck, AnEndlessReleaseRecordIsReadNoFurtherThanItsLimit) {
  // Peak memory belongs to the whole process, so a new one keeps other tests out of the
  // measurement. The reply is 256 MiB of spaces, which JSON allows before a value, so a parser
  // alone would find no reason to stop. Growth below 32 MiB plus the allowance shows that the body
  // was neither read to its end nor held in memory.
  EXPECT_IN_FRESH_PROCESS({
    UpdateFixture f;
    f.server.route("GET", "/release", Reply::stream(200, "application/json").repeat(std::string(kUpdateMiB, ' '), 256));
    const xlog::testing::ResidentPeak peak;
    const auto checked = f.check();
    EXPECT_LT(peak.growth(), 32 * kUpdateMiB + xlog::testing::kQuarantineAllowance);
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error().message(), "the release record is larger than 16 KiB");
    f.expect_untouched();
  });
}

TEST(UpdateCheck, AnArchiveIsDownloadedNoFurtherThanTheSizeItsRecordStates) {
  // The body starts with the complete, correctly signed archive and goes on with 256 MiB of
  // filler. The first bytes are all as expected, so the length is what must end the download.
  EXPECT_IN_FRESH_PROCESS({
    UpdateFixture f;
    f.server.route("GET", "/release", Reply::json(200, f.signed_record("1.2.3").json()));
    f.server.route("GET", "/lomira.tar.gz",
                   Reply::stream(200, "application/gzip").chunk(f.archive).repeat(std::string(kUpdateMiB, 'x'), 256));
    const xlog::testing::ResidentPeak peak;
    const auto checked = f.check();
    EXPECT_LT(peak.growth(), 32 * kUpdateMiB + xlog::testing::kQuarantineAllowance);
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error().message(),
              fmt::format("the update archive is larger than the {} bytes its release record states", f.archive.size()));
    f.expect_untouched();
  });
}

TEST(UpdateCheck, AReleaseThatIsNotNewerOnlyNotifiesIdle) {
  UpdateFixture f;
  // The same version as the installed one, so equal counts as not newer. A downloadable archive is
  // on offer, which gives the count of 0 requests its meaning.
  f.serve("1.0.0", sha256_hex(f.archive));
  ASSERT_TRUE(f.check().has_value());
  EXPECT_THAT(f.statuses, ElementsAre("Idle"));
  EXPECT_EQ(f.requests_for("/lomira.tar.gz"), 0u);
  f.expect_untouched();
}

// `requests` counts everything the server received: 1 when the check ends at the release record, 2
// when it went on to ask for the archive.
TEST(UpdateCheck, FailuresEndTheCheckAndLeaveTheInstallationAsItWas) {
  struct Case {
    std::string label;
    std::function<void(UpdateFixture&)> serve;
    std::function<std::string(const UpdateFixture&)> message;
    std::size_t requests;
  };
  // A second server at another loopback address, so its URLs are plain http outside the admitted
  // origin. Two lambdas in the table hold it by reference, so it is declared before them.
  TestServer elsewhere("127.0.0.2");
  const std::vector<Case> cases = {
      {"no release", [](UpdateFixture& f) { f.server.route("GET", "/release", Reply::text(404, "")); },
       [](const UpdateFixture&) { return std::string(R"(request release, body="")"); }, 1},
      {"a version with a v",
       [](UpdateFixture& f) {
         f.server.route("GET", "/release", Reply::json(200, R"({"appVersion":"v1.2.3","url":"https://x"})"));
       },
       [](const UpdateFixture&) {
         return std::string(R"(deserialize release, body="{\"appVersion\":\"v1.2.3\",\"url\":\"https://x\"}")");
       },
       1},
      {"a refused download",
       [](UpdateFixture& f) {
         f.server.route("GET", "/release", Reply::json(200, f.signed_record("1.2.3").json()));
         f.server.route("GET", "/lomira.tar.gz", Reply::text(403, "forbidden"));
       },
       [](const UpdateFixture&) { return std::string("Failed to download update file, app_version=1.2.3"); }, 2},
      {"a plain-http archive elsewhere",
       [&](UpdateFixture& f) {
         // This record has neither size nor signature, yet the error is about the URL, so the URL
         // is judged before those two are missed.
         f.server.route("GET", "/release", Reply::json(200, release_json("1.2.3", elsewhere.url("/a.tar.gz"), {})));
       },
       [&](const UpdateFixture&) { return "update URL is not https: " + elsewhere.url("/a.tar.gz"); }, 1},
  };
  for (const Case& c : cases) {
    UpdateFixture f;
    c.serve(f);
    const auto checked = f.check();
    ASSERT_FALSE(checked.has_value()) << c.label;
    EXPECT_EQ(checked.error().message(), c.message(f)) << c.label;
    EXPECT_EQ(f.server.request_count(), c.requests) << c.label;
    f.expect_untouched();
  }
  EXPECT_EQ(elsewhere.request_count(), 0u);
}

TEST(UpdateCheck, ARedirectToAPlainHttpOriginIsNotFollowed) {
  TestServer elsewhere("127.0.0.2");
  // The target would answer with success, so a redirect that was followed would show in its
  // request count.
  elsewhere.route("GET", "/a.tar.gz", Reply::text(200, "x"));
  UpdateFixture f;
  // The record's own URL is on the admitted server and passes; the check has to be applied again
  // to the place the redirect names.
  f.server.route("GET", "/release", Reply::json(200, f.signed_record("1.2.3", f.archive, f.server.url("/moved")).json()));
  f.server.route("GET", "/moved", Reply::redirect(elsewhere.url("/a.tar.gz")));
  const auto checked = f.check();
  ASSERT_FALSE(checked.has_value());
  EXPECT_THAT(checked.error().message(), ::testing::HasSubstr("update URL is not https"));
  EXPECT_EQ(elsewhere.request_count(), 0u);
  f.expect_untouched();
}

TEST(UpdateCheck, WithoutTheReleaseMarkerNothingIsSent) {
  UpdateFixture f;
  f.serve("1.2.3", sha256_hex(f.archive));
  // Without its marker the folder isn't taken for an installed release, and the check ends before
  // it asks the service, hence the count of 0.
  fs::remove(f.app_path / kReleaseMarker);
  const auto checked = f.check();
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error().message(), "app is not running inside a bundle");
  EXPECT_EQ(f.server.request_count(), 0u);
}

TEST(UpdateCheck, ATickDuringASlowDownloadStartsNoSecondCheck) {
  xlog::testing::LogCapture capture;
  UpdateFixture f;
  Gate download;
  f.server.route("GET", "/release", Reply::json(200, f.signed_record("1.2.3").json()));
  // Holding back the reply's head keeps the first check in Downloading for as long as the test
  // needs.
  f.server.route("GET", "/lomira.tar.gz", Reply::text(200, f.archive, "application/gzip").hold_head_until(download));

  f.tick_until([](const UpdateStatus& status) { return std::holds_alternative<Downloading>(status); });
  // The status is notified on this side of the connection; waiting for the second request makes
  // sure the download has reached the server before the next tick.
  ASSERT_TRUE(f.server.wait_for_requests(2));
  f.update([](App& app) { detail::tick(app, app.global<UpdateManager>(), UpdateCheck::Automatic); });
  download.open();
  // The condition from tick_until accepts Downloading alone, so without a new one the loop would
  // run on past Updated.
  f.stop_at = is_final;
  f.loop.run();

  // The message is logged when a check starts, so a count of 1 after two ticks means the second
  // tick started none.
  EXPECT_EQ(count_of(capture.messages(), "update_check=Automatic"), 1u);
  EXPECT_THAT(f.statuses, ElementsAre("Downloading", "Installing", "Updated(1.2.3)"));
  EXPECT_EQ(f.server.request_count(), 2u);
}

TEST(UpdateCheck, AReleaseThatFailedIsNotDownloadedAgainWithinTheHour) {
  UpdateFixture f;
  f.serve("1.2.3", std::string(64, '0'));
  f.tick_until(is_final);
  ASSERT_THAT(f.statuses, ElementsAre("Downloading", "Idle"));

  // The service now sends the right digest, but the version that failed isn't tried again: check
  // returns success, notifies a second Idle without Downloading, and the archive count stays at 1.
  f.serve("1.2.3", sha256_hex(f.archive));
  ASSERT_TRUE(f.check().has_value());
  EXPECT_THAT(f.statuses, ElementsAre("Downloading", "Idle", "Idle"));
  EXPECT_EQ(f.requests_for("/lomira.tar.gz"), 1u);
  f.expect_untouched();
}

TEST(UpdateCheck, AFailedCheckAfterAnUpdateKeepsTheInstalledBaseline) {
  UpdateFixture f;
  f.serve("1.2.3", sha256_hex(f.archive));
  f.tick_until(is_final);
  // The failed query moves the status from Updated to Idle, so the status no longer says which
  // release is installed.
  f.server.route("GET", "/release", Reply::text(500, "down"));
  f.tick_until(is_final);
  ASSERT_THAT(f.statuses, ElementsAre("Downloading", "Installing", "Updated(1.2.3)", "Idle"));

  f.serve("1.2.3", sha256_hex(f.archive));
  // The service offers 1.2.3 again. Compared with the installed 1.2.3 it is not newer, so the
  // status returns to Updated. Compared with the 1.0.0 the fixture started from, it would be
  // downloaded a second time.
  ASSERT_TRUE(f.check().has_value());
  EXPECT_EQ(f.statuses.back(), "Updated(1.2.3)") << "the installed release shows again";
  EXPECT_EQ(f.requests_for("/lomira.tar.gz"), 1u) << "and is not installed twice";
}

TEST(ScheduleUpdate, ChecksAtOnceAndThenOncePerIntervalOfTheChannel) {
  // The channel sets the interval: an hour for Stable, a minute for Beta. Each pass has its own
  // platform, clock and log capture, so counts start from zero.
  for (const auto& [channel, interval] : {std::pair{xapp::AppChannel::Stable, std::chrono::seconds(3600)},
                                          std::pair{xapp::AppChannel::Beta, std::chrono::seconds(60)}}) {
    xlog::testing::LogCapture capture;
    auto platform = std::make_shared<zuda::testing::TestPlatform>();
    auto cell = zuda::AppManager::create(std::make_shared<zuda::asset::EmptyAssetManager>(), platform);
    auto loop = cell->borrow_mut()->update_app([&](zuda::AppManager& manager) {
      App& app = manager.app();
      init(update_state_entity(app, xstd::SharedString(kAppId), "Lomira AI Chat", channel,
                               xsemantic_version::SemanticVersion(1, 0, 0)),
           std::make_shared<http_client::NoopHttpClient>(), app);
      return schedule_update(app);
    });
    const auto checks = [&] { return count_of(capture.messages(), "update_check=Automatic"); };

    // Lets the work that is ready run without moving the clock, so the check found here is the
    // immediate one.
    platform->dispatcher().run_until_parked();
    EXPECT_EQ(checks(), 1u) << xapp::to_string(channel);
    // One second short of the interval nothing may start, and the next second brings the second
    // check: 3599 and 3600 seconds for Stable, 59 and 60 for Beta.
    platform->dispatcher().advance_clock(interval - std::chrono::seconds(1));
    EXPECT_EQ(checks(), 1u) << xapp::to_string(channel);
    platform->dispatcher().advance_clock(std::chrono::seconds(1));
    EXPECT_EQ(checks(), 2u) << xapp::to_string(channel);
    // Both checks fail, which also shows that a failed check doesn't end the schedule.
    EXPECT_EQ(count_of(capture.messages(xlog::Level::Error), "update, error=app is not running inside a bundle"), 2u)
        << "the test platform's installation has no release marker";
  }
}

}  // namespace
}  // namespace xupdate
