/*
 * Replaces an installed folder by the release in an archive. The archive is unpacked into a new
 * folder beside the installation, the result is checked there, and then the two folders trade
 * places by renaming; the order matters, since the installation is first touched by the swap.
 * Member names and link targets are judged as text before libarchive writes them. The staging
 * folder is cleaned up whether the steps succeeded or not, and the result returned is that of the
 * steps.
 */
#include "xupdate/install.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "xlog/xlog.h"
#include "xstd/lazy_library.h"
#include "xstd/shared_string.h"

namespace xupdate {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kInstallLogTarget = "xupdate::install";

// The default argument is evaluated at the call, so errno must still be that of the failed
// operation; where another call comes between, the saved number is passed instead.
std::unexpected<xstd::Error> os_error(std::string_view doing, const fs::path& path, int error = errno) {
  return xstd::fail("{} {}: {}", doing, xstd::debug_quoted(path.string()),
                    std::error_code(error, std::generic_category()).message());
}

std::unexpected<xstd::Error> escapes(std::string_view name) {
  return xstd::fail("update archive member escapes the staging folder: {}", name);
}

// ---- Member names and link targets ----------------------------------------

std::vector<std::string_view> split_path(std::string_view path) {
  // The parts are views into path, which must outlive them. a//b/ gives a, an empty part and b: a
  // trailing slash adds nothing.
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const auto slash = path.find('/');
    parts.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

// The components of a member name below the staging folder ("./" and empty
// components dropped), or the escape error for an absolute name or one with
// a ".." component.
xstd::Result<std::vector<std::string_view>> member_components(std::string_view name) {
  if (name.starts_with('/')) return escapes(name);
  std::vector<std::string_view> components;
  for (const std::string_view part : split_path(name)) {
    // Refused even where the name would stay inside, as in app/../app/x. By contrast app/./lib//x
    // is accepted and gives app, lib, x.
    if (part == "..") return escapes(name);
    if (!part.empty() && part != ".") components.push_back(part);
  }
  return components;
}

// The components hold no slash, so /= appends them; an absolute path would replace the root
// instead.
fs::path join(const fs::path& root, const std::vector<std::string_view>& components) {
  fs::path path = root;
  for (const std::string_view component : components) path /= component;
  return path;
}

// A symbolic link at `components` may point only inside the top folder: its
// target is relative, climbs (with leading "..") no higher than that folder
// and never climbs again once it descended, so no link it passes through can
// carry it out either.
bool link_stays_inside(std::vector<std::string_view> components, std::string_view target) {
  if (target.empty() || target.starts_with('/')) return false;
  // The list is a copy, so the caller's stays whole. It must not be empty here; unpack turns away
  // members without components first.
  components.pop_back();  // the link's own folder
  bool descended = false;
  for (const std::string_view part : split_path(target)) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // The first component is the top folder and may not be popped. For a link app/lib/x the list
      // starts as app, lib: the target ../bin/y climbs to app, descends and passes; ../../y fails
      // at its second climb; bin/../y fails because bin may itself be a link.
      if (descended || components.size() <= 1) return false;
      components.pop_back();
    } else {
      descended = true;
      components.push_back(part);
    }
  }
  return true;
}

// ---- Unpacking ---------------------------------------------------------------

// libarchive (with the compression and XML libraries under it) is opened at the
// first install, not at every start.
struct ArchiveFunctions {
  // decltype does not evaluate its operand, so these fields take their types from the header
  // without making the program link to libarchive.
  decltype(&archive_entry_filetype) entry_filetype;
  decltype(&archive_entry_hardlink) entry_hardlink;
  decltype(&archive_entry_pathname) entry_pathname;
  decltype(&archive_entry_perm) entry_perm;
  decltype(&archive_entry_set_hardlink) entry_set_hardlink;
  decltype(&archive_entry_set_pathname) entry_set_pathname;
  decltype(&archive_entry_set_perm) entry_set_perm;
  decltype(&archive_entry_size) entry_size;
  decltype(&archive_entry_symlink) entry_symlink;
  decltype(&archive_error_string) error_string;
  decltype(&archive_read_data_block) read_data_block;
  decltype(&archive_read_free) read_free;
  decltype(&archive_read_new) read_new;
  decltype(&archive_read_next_header) read_next_header;
  decltype(&archive_read_open_filename) read_open_filename;
  decltype(&archive_read_support_filter_gzip) read_support_filter_gzip;
  decltype(&archive_read_support_format_tar) read_support_format_tar;
  decltype(&archive_write_close) write_close;
  decltype(&archive_write_data_block) write_data_block;
  decltype(&archive_write_disk_new) write_disk_new;
  decltype(&archive_write_disk_set_options) write_disk_set_options;
  decltype(&archive_write_finish_entry) write_finish_entry;
  decltype(&archive_write_free) write_free;
  decltype(&archive_write_header) write_header;
};

const xstd::Result<ArchiveFunctions>& archive_functions() {
  // Filled at the first call and kept while the program runs, a failure included: after a failed
  // load, later installs get the same error until a restart.
  static const xstd::Result<ArchiveFunctions> functions = []() -> xstd::Result<ArchiveFunctions> {
    const xstd::LazyLibrary library = XTRY(xstd::LazyLibrary::open(XUPDATE_SONAME_ARCHIVE));
    return ArchiveFunctions{
        .entry_filetype = XTRY(XSTD_LAZY_FUNCTION(library, archive_entry_filetype)),
        .entry_hardlink = XTRY(XSTD_LAZY_FUNCTION(library, archive_entry_hardlink)),
        .entry_pathname = XTRY(XSTD_LAZY_FUNCTION(library, archive_entry_pathname)),
        .entry_perm = XTRY(XSTD_LAZY_FUNCTION(library, archive_entry_perm)),
        .entry_set_hardlink = XTRY(XSTD_LAZY_FUNCTION(library, archive_entry_set_hardlink)),
        .entry_set_pathname = XTRY(XSTD_LAZY_FUNCTION(library, archive_entry_set_pathname)),
        .entry_set_perm = XTRY(XSTD_LAZY_FUNCTION(library, archive_entry_set_perm)),
        .entry_size = XTRY(XSTD_LAZY_FUNCTION(library, archive_entry_size)),
        .entry_symlink = XTRY(XSTD_LAZY_FUNCTION(library, archive_entry_symlink)),
        .error_string = XTRY(XSTD_LAZY_FUNCTION(library, archive_error_string)),
        .read_data_block = XTRY(XSTD_LAZY_FUNCTION(library, archive_read_data_block)),
        .read_free = XTRY(XSTD_LAZY_FUNCTION(library, archive_read_free)),
        .read_new = XTRY(XSTD_LAZY_FUNCTION(library, archive_read_new)),
        .read_next_header = XTRY(XSTD_LAZY_FUNCTION(library, archive_read_next_header)),
        .read_open_filename = XTRY(XSTD_LAZY_FUNCTION(library, archive_read_open_filename)),
        .read_support_filter_gzip = XTRY(XSTD_LAZY_FUNCTION(library, archive_read_support_filter_gzip)),
        .read_support_format_tar = XTRY(XSTD_LAZY_FUNCTION(library, archive_read_support_format_tar)),
        .write_close = XTRY(XSTD_LAZY_FUNCTION(library, archive_write_close)),
        .write_data_block = XTRY(XSTD_LAZY_FUNCTION(library, archive_write_data_block)),
        .write_disk_new = XTRY(XSTD_LAZY_FUNCTION(library, archive_write_disk_new)),
        .write_disk_set_options = XTRY(XSTD_LAZY_FUNCTION(library, archive_write_disk_set_options)),
        .write_finish_entry = XTRY(XSTD_LAZY_FUNCTION(library, archive_write_finish_entry)),
        .write_free = XTRY(XSTD_LAZY_FUNCTION(library, archive_write_free)),
        .write_header = XTRY(XSTD_LAZY_FUNCTION(library, archive_write_header)),
    };
  }();
  return functions;
}

// The text belongs to the handle, so pass the one whose call failed, reader or writer, while it is
// still open.
std::unexpected<xstd::Error> archive_error(const ArchiveFunctions& libarchive, archive* handle, std::string_view doing) {
  const char* text = libarchive.error_string(handle);
  return xstd::fail("{}: {}", doing, text ? text : "unknown archive error");
}

xstd::Result<void> copy_data(const ArchiveFunctions& libarchive, archive* reader, archive* writer) {
  for (;;) {
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    // The block is the reader's memory and lasts until its next read, so it is written at once.
    // The offset is handed on because a sparse file has gaps between its blocks. A warning is not
    // ARCHIVE_OK and so counts as a failure.
    const int read = libarchive.read_data_block(reader, &block, &size, &offset);
    if (read == ARCHIVE_EOF) return {};
    if (read != ARCHIVE_OK) return archive_error(libarchive, reader, "reading the update archive");
    if (libarchive.write_data_block(writer, block, size, offset) != ARCHIVE_OK) {
      return archive_error(libarchive, writer, "unpacking the update archive");
    }
  }
}

xstd::Result<void> unpack(const fs::path& archive_path, const fs::path& staging, const ArchiveLimits& limits) {
  const auto& loaded = archive_functions();
  if (!loaded) return xstd::fail("cannot open the update archive: {}", loaded.error().message());
  const ArchiveFunctions& libarchive = *loaded;
  const std::unique_ptr<archive, decltype(libarchive.read_free)> reader(libarchive.read_new(), libarchive.read_free);
  libarchive.read_support_filter_gzip(reader.get());
  libarchive.read_support_format_tar(reader.get());
  if (libarchive.read_open_filename(reader.get(), archive_path.c_str(), 64 * 1024) != ARCHIVE_OK) {
    return archive_error(libarchive, reader.get(), "opening the update archive");
  }

  const std::unique_ptr<archive, decltype(libarchive.write_free)> writer(libarchive.write_disk_new(),
                                                                    libarchive.write_free);
  // No owners, no set-id bits (left out of ARCHIVE_EXTRACT_PERM), nothing
  // written through a link or a ".." path.
  libarchive.write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                   ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_NO_OVERWRITE);

  std::size_t members = 0;
  std::uint64_t total_bytes = 0;
  archive_entry* entry = nullptr;
  for (;;) {
    const int next = libarchive.read_next_header(reader.get(), &entry);
    if (next == ARCHIVE_EOF) break;
    if (next != ARCHIVE_OK) return archive_error(libarchive, reader.get(), "reading the update archive");

    // A copy, because components are views into it and the entry's own path is replaced further
    // down. A missing name becomes empty and yields no components.
    const std::string name = libarchive.entry_pathname(entry) ? libarchive.entry_pathname(entry) : "";
    // Counted before the staging folder's own entry is skipped, so that one counts too: with a
    // limit of 3, the fourth entry fails.
    if (++members > limits.max_members) {
      return xstd::fail("update archive holds more than {} members", limits.max_members);
    }
    const auto components = XTRY(member_components(name));
    const mode_t type = libarchive.entry_filetype(entry);
    const char* hardlink = libarchive.entry_hardlink(entry);
    if (components.empty()) {
      if (type == AE_IFDIR) continue;  // the staging folder itself ("./")
      return escapes(name);
    }

    if (hardlink) {
      const auto target = member_components(hardlink);
      if (!target || target->empty()) return escapes(name);
      // A hard link names its target from the archive's root, not from the link's folder. Left as
      // it was, the name would be looked up from the working directory of the process. This call
      // replaces the string hardlink points to, so below it is tested for null and not read.
      libarchive.entry_set_hardlink(entry, join(staging, *target).c_str());
    } else if (type == AE_IFLNK) {
      const char* target = libarchive.entry_symlink(entry);
      if (!target || !link_stays_inside(components, target)) return escapes(name);
    } else if (type != AE_IFREG && type != AE_IFDIR) {
      return xstd::fail("update archive member is not a file, folder or link: {}", name);
    }

    if (type == AE_IFREG && !hardlink) {
      const la_int64_t size = libarchive.entry_size(entry);
      // The header's size is added before the member is written, so a refusal comes before its
      // data reaches the disk. An unset or negative size adds nothing. The sum runs over the
      // archive: with a limit of 100, three members of 40 bytes fail at the third.
      total_bytes += size > 0 ? static_cast<std::uint64_t>(size) : 0;
      if (total_bytes > limits.max_total_bytes) {
        return xstd::fail("update archive unpacks to more than {} bytes", limits.max_total_bytes);
      }
    }

    libarchive.entry_set_pathname(entry, join(staging, components).c_str());
    // Drops the set-id and sticky bits: 04755 becomes 0755.
    libarchive.entry_set_perm(entry, libarchive.entry_perm(entry) & 0777);
    if (libarchive.write_header(writer.get(), entry) != ARCHIVE_OK) {
      return archive_error(libarchive, writer.get(), "unpacking the update archive");
    }
    if (type == AE_IFREG && !hardlink && libarchive.entry_size(entry) > 0) XTRY(copy_data(libarchive, reader.get(), writer.get()));
    if (libarchive.write_finish_entry(writer.get()) != ARCHIVE_OK) {
      return archive_error(libarchive, writer.get(), "unpacking the update archive");
    }
  }
  // Closing applies the folder permissions and times that libarchive puts off until the contents
  // are written, so it can fail after the last member went well, and it must come before the tree
  // is checked.
  if (libarchive.write_close(writer.get()) != ARCHIVE_OK) return archive_error(libarchive, writer.get(), "unpacking the update archive");
  return {};
}

// ---- The staged tree -----------------------------------------------------------

std::unexpected<xstd::Error> not_installable(std::string_view reason) {
  return xstd::fail("update archive holds no installable release: {}", reason);
}

// Looks at a link itself, not at its target, so a link fails the callers' tests for a folder or
// regular file. On failure errno stays as lstat left it, and remove_tree reads it.
std::optional<struct stat> lstat_of(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  return info;
}

// The first `limit` bytes of a regular file.
std::string head_of(const fs::path& path, std::size_t limit) {
  // A shorter file gives what it has, and one that cannot be opened gives an empty string, which
  // then fails the caller's comparison.
  std::ifstream in(path, std::ios::binary);
  std::string bytes(limit, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(limit));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  // For a space, 1.2.3 and a newline, the first kept index is 1 and the last is 5, so 5 characters
  // remain.
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

xstd::Result<void> check_staged(const fs::path& staging, const std::string& name,
                                const xsemantic_version::SemanticVersion& version) {
  std::vector<std::string> entries;
  std::error_code error;
  // The error_code forms do not throw: a failure ends the loop and is returned below, so a partly
  // read folder is not judged.
  for (fs::directory_iterator it(staging, error), end; !error && it != end; it.increment(error)) {
    entries.push_back(it->path().filename());
  }
  if (error) return os_error("reading", staging, error.value());
  // One folder is swapped in, so one entry must exist, named like the installed folder; a second
  // entry, hidden or not, is refused.
  if (entries != std::vector{name}) return not_installable(fmt::format("no single folder named {}", xstd::debug_quoted(name)));
  const fs::path top = staging / name;
  const auto top_info = lstat_of(top);
  if (!top_info || !S_ISDIR(top_info->st_mode)) return not_installable(fmt::format("{} is not a folder", xstd::debug_quoted(name)));

  const fs::path executable = top / kExecutableName;
  const auto executable_info = lstat_of(executable);
  // The literal is in two pieces because the E would otherwise be read as another hex digit of the
  // escape before it.
  if (!executable_info || !S_ISREG(executable_info->st_mode) || (executable_info->st_mode & S_IXUSR) == 0 ||
      head_of(executable, 4) != "\x7f" "ELF") {
    return not_installable(fmt::format("{} is not an executable program", kExecutableName));
  }

  const fs::path marker = top / kReleaseMarker;
  const auto marker_info = lstat_of(marker);
  const std::string expected = version.to_string();
  // trimmed returns a view into the string from head_of, a temporary that lives until the whole
  // condition has been evaluated.
  if (!marker_info || !S_ISREG(marker_info->st_mode) || trimmed(head_of(marker, 256)) != expected) {
    return not_installable(fmt::format("{} does not name version {}", kReleaseMarker, expected));
  }
  return {};
}

// ---- The swap -------------------------------------------------------------------

xstd::Result<void> swap_into_place(const fs::path& staged, const fs::path& app_path, const fs::path& staging) {
  // The exchange is one step, so app_path names a complete folder throughout. Afterwards the
  // staged path holds the old copy, which goes with the staging folder.
  if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, app_path.c_str(), RENAME_EXCHANGE) == 0) return {};
  // These three errors can mean that the kernel or the file system has no exchange. With another
  // error nothing has moved, and it is returned.
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return os_error("swapping in the update at", app_path);

  // Without an exchange: the old copy moves aside, the new one in, and the
  // old one back when that fails.
  const fs::path previous = staging / "previous";
  if (::rename(app_path.c_str(), previous.c_str()) != 0) return os_error("moving aside", app_path);
  if (::rename(staged.c_str(), app_path.c_str()) != 0) {
    // Kept because the rename back can overwrite errno, and the caller is to hear why the update
    // could not be moved in.
    const int error = errno;
    if (::rename(previous.c_str(), app_path.c_str()) != 0) {
      XLOG_ERROR_T(kInstallLogTarget, "restoring the installation from {}: {}", xstd::debug_quoted(previous.string()),
                   std::error_code(errno, std::generic_category()).message());
    }
    return os_error("moving the update to", app_path, error);
  }
  return {};
}

// ---- Removal ------------------------------------------------------------------

thread_local int removal_error = 0;

// nftw hands its callback no context, so the first error is left in a thread-local for
// remove_tree. Returning 0 keeps the walk going past an entry that could not be removed; the
// folder above it then fails as well, but the first error is the one kept.
int remove_entry(const char* path, const struct stat*, int type, struct FTW*) {
  const int removed = type == FTW_DP ? ::rmdir(path) : ::unlink(path);
  if (removed != 0 && removal_error == 0) removal_error = errno;
  return 0;
}

}  // namespace

xstd::Result<void> check_installable(const fs::path& app_path) {
  const auto marker = lstat_of(app_path / kReleaseMarker);
  const fs::path parent = app_path.parent_path();
  // The parent must be writable because install creates its staging folder and renames there; the
  // folder itself because moving a folder to another parent changes its .. entry.
  if (!marker || !S_ISREG(marker->st_mode) || ::access(app_path.c_str(), W_OK) != 0 ||
      ::access(parent.c_str(), W_OK) != 0) {
    return xstd::fail("app is not running inside a bundle");
  }
  return {};
}

xstd::Result<void> remove_tree(const fs::path& path) {
  const auto info = lstat_of(path);
  // A path that no longer exists counts as removed.
  if (!info) return errno == ENOENT ? xstd::Result<void>() : os_error("removing", path);
  if (S_ISLNK(info->st_mode)) return {};
  removal_error = 0;
  // FTW_DEPTH visits contents before their folder, without which rmdir would meet full folders.
  // FTW_PHYS does not follow links, so what they point to stays, and FTW_MOUNT keeps the walk on
  // one file system.
  if (::nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT) != 0) return os_error("removing", path);
  if (removal_error != 0) return os_error("removing", path, removal_error);
  return {};
}

xstd::Result<void> install(const fs::path& app_path, const fs::path& archive,
                           const xsemantic_version::SemanticVersion& version, const ArchiveLimits& limits) {
  std::error_code error;
  // Links are resolved first, so the real folder is swapped and a link leading to it stays as it
  // is. The root folder has an empty file name and is refused.
  const fs::path installation = fs::canonical(app_path, error);
  if (error || installation.filename().empty()) {
    return xstd::fail("app path is invalid, app_path={}", xstd::debug_quoted(app_path.string()));
  }
  const std::string name = installation.filename();

  // Staging sits beside the installation because rename cannot cross file systems. mkdtemp writes
  // its six characters over the X's in pattern and creates the folder with mode 0700.
  std::string pattern = (installation.parent_path() / ("." + name + ".staging-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) return os_error("creating a staging folder beside", installation);
  const fs::path staging = pattern;
  XLOG_DEBUG_T(kInstallLogTarget, "app_path={}, archive={}, staging={}", xstd::debug_quoted(installation.string()),
               xstd::debug_quoted(archive.string()), xstd::debug_quoted(staging.string()));

  // A lambda, so that an early return from XTRY leaves these steps and not install, and the
  // removal below still runs. A failed removal is logged and does not change the result.
  auto installed = [&]() -> xstd::Result<void> {
    XTRY(unpack(archive, staging, limits));
    XTRY(check_staged(staging, name, version));
    return swap_into_place(staging / name, installation, staging);
  }();
  // Before the swap this is what was staged; after it, the old copy.
  if (auto removed = remove_tree(staging); !removed) {
    XLOG_ERROR_T(kInstallLogTarget, "removing the staging folder: {}", removed.error().message());
  }
  return installed;
}

}  // namespace xupdate
