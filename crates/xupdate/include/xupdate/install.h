#pragma once

// Installing a release archive over the running installation, in place.
//
// An installation is one folder (App::app_path: the folder of the running
// executable) holding the executable and the release marker, a file with the
// installed version. A release archive (.tar.gz) holds one folder of the
// same name with the new executable and a marker naming the new version.
//
// install():
//   1. unpacks the archive into a staging folder made beside the
//      installation (so the swap below is a rename on one file system),
//      refusing members that would land outside it, links that lead out of
//      it, devices, FIFOs and sockets, and archives past the limits; owners
//      are not restored and set-user-id, set-group-id and sticky bits are
//      cleared;
//   2. checks the staged tree: exactly one folder named like the
//      installation, holding the executable (ELF, executable bit set) and
//      the marker with the release's version;
//   3. swaps the staged folder and the installation in one atomic exchange
//      (or two renames with roll-back where the file system cannot
//      exchange), so the installation is at every moment the old or the
//      new one;
//   4. removes the staging folder, which then holds the old copy.
// Every failure before the swap leaves the installation untouched and
// removes what was staged.
//
// Blocking: run it on a thread for blocking work.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "xsemantic_version/semantic_version.h"
#include "xstd/error.h"

namespace xupdate {

// The installed release's version, one line, inside the installation.
inline constexpr std::string_view kReleaseMarker = "lomira-release";
// The program inside the installation.
inline constexpr std::string_view kExecutableName = "lomira-ai-chat";

struct ArchiveLimits {
  std::uint64_t max_archive_bytes = std::uint64_t{1} << 30;  // downloaded
  std::uint64_t max_total_bytes = std::uint64_t{4} << 30;    // unpacked
  std::size_t max_members = 100'000;
};

// Whether the installation at `app_path` can be replaced in place: it holds
// the release marker and the folder around it is writable. Fails with
// "app is not running inside a bundle".
xstd::Result<void> check_installable(const std::filesystem::path& app_path);

xstd::Result<void> install(const std::filesystem::path& app_path, const std::filesystem::path& archive,
                           const xsemantic_version::SemanticVersion& version, const ArchiveLimits& limits);

// Removes `path` and everything below it without following links and
// without leaving its file system; removes nothing when `path` is a link.
xstd::Result<void> remove_tree(const std::filesystem::path& path);

}  // namespace xupdate
