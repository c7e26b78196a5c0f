#pragma once

// The application's files folder as the kit's rich text sees it. Message
// text comes from users and from model replies, so it may name any address;
// the rich text shows and opens files only from inside this folder:
//
//   - an image named by a "file://" URL loads through image_cache(): once
//     per URL, on the background executor, the path checked by
//     xfile::read_image_source (a regular file of at most 20 MiB strictly
//     inside the folder, opened without following a link or blocking on a
//     FIFO), then decoded there. Layout only polls. Any other resource fails
//     at once without being fetched.
//   - a click on a card opens a "file://" URL inside the folder with the
//     system's handler and hands any other URL to App::open_url, whose check
//     refuses all but http, https and mailto links (open_card_url).
//
// The application installs the folder at start-up (init_files_folder); a
// rich text made without it stops the program ("no global of type … exists").
// Main thread only, except the loads.

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "zuda/entity/entity.h"
#include "zuda/image/any_image_cache.h"
#include "zuda/image/image_source.h"

namespace lomira_ui::rich_text {

// The entity behind the image cache: the folder the images come from.
class FileImages {
 public:
  static constexpr std::string_view type_name = "lomira_ui::components::rich_text::files_folder::FileImages";

  explicit FileImages(std::filesystem::path files_dir)
      : files_dir_(std::make_shared<const std::filesystem::path>(std::move(files_dir))) {}

  const std::filesystem::path& files_dir() const { return *files_dir_; }

  // Answers like ImageSource::use_data for a "file://" URI resource.
  std::optional<zuda::image::ImageLoadResult> load(const zuda::image::Resource& resource, zuda::window::Window& window,
                                                   zuda::app::App& app) const;

 private:
  std::shared_ptr<const std::filesystem::path> files_dir_;
};

// The application global.
struct FilesFolder {
  static constexpr std::string_view type_name = "lomira_ui::components::rich_text::files_folder::FilesFolder";
  zuda::entity::Entity<FileImages> images;
};

void init_files_folder(std::filesystem::path files_dir, zuda::app::App& app);

// The cache the rich text's images load through.
zuda::image::AnyImageCache image_cache(const zuda::app::App& app);

// Opens what a card of message text points at, without waiting: a file
// inside the files folder with the system's handler, a link through
// App::open_url. A file outside the folder is refused and logged.
void open_card_url(std::string_view url, zuda::app::App& app);

}  // namespace lomira_ui::rich_text
