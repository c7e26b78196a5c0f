#include "lomira_ui/rich_text/files_folder.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <system_error>
#include <utility>

#include "xfile/image_source.h"
#include "xlog/xlog.h"
#include "xstd/fx_hash.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/entity/context.h"
#include "zuda/image/image_assets.h"
#include "zuda/image/render_image.h"
#include "zuda/platform/platform.h"
#include "zuda/svg/svg_renderer.h"
#include "zuda/window/use_asset.h"

namespace lomira_ui::rich_text {

namespace {

namespace fs = std::filesystem;
using zuda::image::ImageCacheError;
using zuda::image::ImageLoadResult;

constexpr std::string_view kFileScheme = "file://";
constexpr std::string_view kFilesFolderLogTarget = "lomira_ui::components::rich_text::files_folder";

// One image of the files folder: read and decoded on the background executor.
struct FileImage {
  // The key of one cached image. Folders are compared by path and not by pointer, so two
  // separately allocated but equal paths match.
  struct Source {
    xstd::SharedString url;
    std::shared_ptr<const fs::path> files_dir;
    friend bool operator==(const Source& a, const Source& b) { return a.url == b.url && *a.files_dir == *b.files_dir; }
  };
  struct SourceHash {
    std::size_t operator()(const Source& source) const noexcept {
      xstd::FxHasher hasher;
      hasher.write_text(source.url.view());
      hasher.write_text(source.files_dir->native());
      return static_cast<std::size_t>(hasher.finish());
    }
  };
  using SourceEqual = std::equal_to<Source>;
  using Output = ImageLoadResult;

  static zuda::future::Future<Output> load(Source source, zuda::app::App& app) {
    // The SVG renderer is fetched while app is at hand; the coroutine gets only values it owns and
    // never touches the app.
    return read_and_decode(std::move(source), app.svg_renderer());
  }
  static std::size_t retained_bytes(const Output& output) { return zuda::image::retained_bytes(output); }

 private:
  static zuda::future::Future<Output> read_and_decode(Source source,
                                                      std::shared_ptr<const zuda::svg::SvgRenderer> svg_renderer) {
    xstd::Result<zuda::image::ImageSource> read = xfile::read_image_source(source.url, *source.files_dir);
    // Reading problems are reported as io errors and a bad picture as a decode error, so the two
    // can be told apart.
    if (!read) co_return std::unexpected(ImageCacheError::io(std::move(read.error())));
    const zuda::image::Image* encoded = read->image();
    if (encoded == nullptr) co_return std::unexpected(ImageCacheError::io(xstd::Error("not a file image")));
    auto decoded = encoded->to_image_data(*svg_renderer);
    if (!decoded) co_return std::unexpected(ImageCacheError::decode(std::move(decoded.error())));
    co_return std::move(*decoded);
  }
};

// The path a "file://" URL names, "%20" read as a space, as the image
// reader reads it.
std::optional<fs::path> file_url_path(std::string_view url) {
  if (!url.starts_with(kFileScheme)) return std::nullopt;
  std::string path;
  for (std::string_view rest = url.substr(kFileScheme.size()); !rest.empty();) {
    const bool is_space = rest.starts_with("%20");
    path += is_space ? ' ' : rest.front();
    rest.remove_prefix(is_space ? 3 : 1);
  }
  return fs::path(std::move(path));
}

// The file, with every link resolved, when it lies strictly inside `folder`.
std::optional<fs::path> inside_folder(const fs::path& path, const fs::path& folder) {
  std::error_code error;
  // canonical needs the path to exist and resolves ".." as well as links, so a missing file or
  // folder ends in nullopt.
  const fs::path resolved_folder = fs::canonical(folder, error);
  if (error) return std::nullopt;
  const fs::path resolved = fs::canonical(path, error);
  if (error) return std::nullopt;
  // The comparison goes by path component, not by character. With folder /a/b, the path /a/b/c
  // uses up the folder and leaves "c", so it passes; /a/bc differs at the second name and fails;
  // /a/b itself leaves nothing over and fails too.
  const auto [folder_end, rest] =
      std::mismatch(resolved_folder.begin(), resolved_folder.end(), resolved.begin(), resolved.end());
  if (folder_end != resolved_folder.end() || rest == resolved.end()) return std::nullopt;
  return resolved;
}

}  // namespace

std::optional<ImageLoadResult> FileImages::load(const zuda::image::Resource& resource, zuda::window::Window& window,
                                                zuda::app::App& app) const {
  const auto* uri = std::get_if<zuda::image::UriResource>(&resource);
  if (uri == nullptr || !uri->uri.view().starts_with(kFileScheme)) {
    // A refusal is a finished result that holds an error, not an empty optional.
    return ImageLoadResult(
        std::unexpected(ImageCacheError::io(xstd::Error("only files of the files folder load here"))));
  }
  return window.use_asset<FileImage>({xstd::SharedString(std::string(uri->uri.view())), files_dir_}, app);
}

void init_files_folder(fs::path files_dir, zuda::app::App& app) {
  zuda::entity::Entity<FileImages> images = app.new_entity<FileImages>(
      [&](zuda::entity::Context<FileImages>&) { return FileImages(std::move(files_dir)); });
  app.set_global(FilesFolder{std::move(images)});
}

zuda::image::AnyImageCache image_cache(const zuda::app::App& app) {
  const zuda::entity::Entity<FileImages>& images = app.global<FilesFolder>().images;
  // The closure holds its own copy of the entity handle, because the reference above points into
  // the app's global.
  return zuda::image::AnyImageCache(
      images, [images](const zuda::image::Resource& resource, zuda::window::Window& window, zuda::app::App& app) {
        return images.read(app).load(resource, window, app);
      });
}

void open_card_url(std::string_view url, zuda::app::App& app) {
  const std::optional<fs::path> path = file_url_path(url);
  if (!path) {
    app.open_url(url);
    return;
  }
  const fs::path& files_dir = app.global<FilesFolder>().images.read(app).files_dir();
  if (std::optional<fs::path> inside = inside_folder(*path, files_dir)) {
    // The resolved path is opened, not the one from the URL, so what was checked is what the
    // system gets.
    app.platform().open_with_system(*inside);
    return;
  }
  XLOG_WARN_T(kFilesFolderLogTarget, "not opening a file outside the files folder: {}",
              xstd::debug_quoted(path->native()));
}

}  // namespace lomira_ui::rich_text
