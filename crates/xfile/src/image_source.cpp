/*
 * Turns an image URL into an ImageSource. A URL that does not start with the file scheme is
 * wrapped as it stands, without being fetched here. A file URL becomes a path that must resolve to
 * a regular file inside the files folder; its bytes are read whole, up to kImageFileLimit, and
 * their signature, not the file name, selects the image format. A failure on that path yields an
 * error and no image.
 */
#include "xfile/image_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "xfile/file_format.h"
#include "xlog/xlog.h"
#include "zuda/platform/linux/file_descriptor.h"

namespace xfile {
namespace {

namespace fs = std::filesystem;
using zuda::image::Image;
using zuda::image::ImageFormat;
using zuda::image::ImageSource;

// The search resumes after the inserted text, so a replacement that contains the pattern is not
// replaced again. `from` must not be empty: an empty pattern matches everywhere and the loop would
// not end.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::string quoted(const fs::path& path) { return xstd::debug_quoted(path.native()); }

// Strictly below `folder`; both are canonical.
bool is_inside(const fs::path& path, const fs::path& folder) {
  // Compares whole path components, not characters: "/data/files-old/a.png" shares a string prefix
  // with "/data/files" but differs in its second component. The folder itself is refused because
  // nothing of the path is left over.
  const auto [folder_end, rest] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return folder_end == folder.end() && rest != path.end();
}

// Resolves both paths before comparing them, so links and ".." are judged by where they lead.
// Errors about the file quote the path as requested, not as resolved.
xstd::Result<std::string> read_file_in(const fs::path& requested, const fs::path& files_dir) {
  std::error_code error;
  const fs::path folder = fs::canonical(files_dir, error);
  if (error) return xstd::fail("the files folder {} cannot be resolved: {}", quoted(files_dir), error.message());
  // canonical needs the path to exist, so a missing file is reported here, before the folder
  // check.
  const fs::path path = fs::canonical(requested, error);
  if (error) return xstd::fail("{}: {}", quoted(requested), error.message());
  if (!is_inside(path, folder)) return xstd::fail("{} is not inside the files folder", quoted(requested));
  const fs::file_status status = fs::status(path, error);
  if (error || !fs::is_regular_file(status)) return xstd::fail("{} is not a regular file", quoted(requested));
  const std::uintmax_t size = fs::file_size(path, error);
  if (error || size > kImageFileLimit) return xstd::fail("{} is larger than 20 MiB", quoted(requested));

  // Checked again on the open file, which may have been replaced meanwhile:
  // O_NONBLOCK keeps a FIFO slipped in from holding the thread.
  const zuda::platform::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  // The path is canonical, so a link as its last component can only have appeared since;
  // O_NOFOLLOW then makes the open fail.
  if (!file) return xstd::fail("{}: {}", quoted(requested), std::strerror(errno));
  struct stat opened {};
  if (::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) {
    return xstd::fail("{} is not a regular file", quoted(requested));
  }

  std::string bytes;
  std::array<char, 64 * 1024> buffer;
  for (;;) {
    const ssize_t count = ::read(file.get(), buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return xstd::fail("{}: {}", quoted(requested), std::strerror(errno));
    if (count == 0) return bytes;
    // The size taken earlier may be out of date, so the limit is applied again to the bytes really
    // read, before they are appended.
    if (bytes.size() + static_cast<std::size_t>(count) > kImageFileLimit) {
      return xstd::fail("{} is larger than 20 MiB", quoted(requested));
    }
    bytes.append(buffer.data(), static_cast<std::size_t>(count));
  }
}

xstd::Result<ImageFormat> image_format_of(const FileFormat& format) {
  if (format == formats::kPng) return ImageFormat::Png;
  if (format == formats::kJpeg) return ImageFormat::Jpeg;
  if (format == formats::kGif) return ImageFormat::Gif;
  if (format == formats::kWebp) return ImageFormat::Webp;
  if (format == formats::kBmp) return ImageFormat::Bmp;
  if (format == formats::kTiff) return ImageFormat::Tiff;
  // Content without a known signature gets its own message; a recognised format that has no
  // ImageFormat here, such as PDF, is named in the error below.
  if (format == formats::kUnknown || format == formats::kEmpty) {
    return xstd::fail("The image format could not be determined");
  }
  return xstd::fail("image format unsupported: {}", format.name);
}

}  // namespace

xstd::Result<ImageSource> read_image_source(const xstd::SharedString& url, const fs::path& files_dir) {
  XLOG_DEBUG_T("xfile::image::read_image_source", "url={}", url);
  constexpr std::string_view kFileScheme = "file://";
  if (!url.view().starts_with(kFileScheme)) return ImageSource(zuda::image::UriResource{xstd::SharedUri(url)});

  std::string path = url.to_string();
  replace_all(path, "%20", " ");
  replace_all(path, kFileScheme, "");
  std::string bytes = XTRY(read_file_in(path, files_dir));
  // JPEG data in a file called photo.png is labelled Jpeg, and a text file is refused at this
  // step.
  const ImageFormat format = XTRY(image_format_of(detect_format(bytes)));
  auto image = Image::from_bytes(format, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  return ImageSource(std::make_shared<const Image>(std::move(image)));
}

// The image is built on the first call, once even when threads race, and later calls share it.
ImageSource empty_image_source() {
  // The PNG signature and an IHDR chunk of width 0 and height 0, 8-bit RGB.
  static const auto empty = std::make_shared<const Image>(Image::from_bytes(
      ImageFormat::Png, {137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 0, 0, 0, 0, 0, 8,
                         2, 0, 0, 0}));
  return ImageSource(empty);
}

}  // namespace xfile
