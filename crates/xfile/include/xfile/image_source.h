#pragma once

// Image sources for the images that Markdown text names. The type is the
// framework's (zuda/image/image_source.h); this file only makes one from a
// URL, reading a "file://" URL under the files folder's rules below.
//
// Markdown comes from models, so a "file://" URL in it is outside input: it
// is followed only to a regular file of at most kImageFileLimit bytes inside
// the application's files folder (links resolved first), and anything else
// fails before the file is opened. Such a file is read on the calling thread.

#include <cstdint>
#include <filesystem>

#include "xstd/error.h"
#include "xstd/shared_string.h"
#include "zuda/image/image_source.h"

namespace xfile {

inline constexpr std::uintmax_t kImageFileLimit = 20 * 1024 * 1024;

// A "file://" URL ("%20" read as a space) gives the image read from that
// file: PNG, JPEG, GIF, WebP, BMP or TIFF, else an error. Any other text gives
// a URI source, loaded later by the window; no file is touched then.
xstd::Result<zuda::image::ImageSource> read_image_source(const xstd::SharedString& url,
                                                         const std::filesystem::path& files_dir);

// A PNG of no pixels, for an image element that has nothing to show.
zuda::image::ImageSource empty_image_source();

}  // namespace xfile
