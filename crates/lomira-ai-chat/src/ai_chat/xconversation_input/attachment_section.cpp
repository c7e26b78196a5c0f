/*
 * Lets the user attach files to a message and shows the chosen ones as removable chips. A click on
 * the plus button opens the platform's path prompt; its answer is checked for count, the files are
 * classified by content on a blocking thread, and the supported ones replace the list of paths
 * back on the app. The strip is laid out from that same list, which the chips' remove buttons also
 * change. A cancelled prompt, too many files or a failing file leaves the list as it was.
 */
#include "lomira_ai_chat/ai_chat/xconversation_input/attachment_section.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include "lomira_ai_chat/ai_chat/xconversation_input/xbutton.h"
#include "lomira_ui/xtheme/theme.h"
#include "tabler_icons/icon_element.h"
#include "xfile/classify.h"
#include "xlog/xlog.h"
#include "xruntime/runtime.h"
#include "xstd/co_try.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/app/weak_app.h"
#include "zuda/future/future.h"
#include "zuda/platform/platform.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::ai_chat::xconversation_input {

namespace fs = std::filesystem;
using lomira_ui::components::Button;
using tabler_icons::Icon;
using zuda::future::Future;

namespace {

constexpr std::string_view kAttachmentSectionLogTarget =
    "lomira_ai_chat::ai_chat::xconversation_input::attachment_section::xcompute_file_paths";
constexpr std::string_view kTooMany = "Please select 3 files only";
constexpr std::string_view kUnsupported = "Please select supported files (jpg, png, pdf, plain text)";

using Paths = zuda::model::VecEntity<fs::path>;

// Closes its descriptor when it goes.
class FileDescriptor {
 public:
  // Takes ownership of the descriptor, including the negative value of a failed open, which the
  // destructor skips.
  explicit FileDescriptor(int fd) : fd_(fd) {}
  // Not copyable: two owners would close the same number twice, and the second close could hit a
  // descriptor opened in between.
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Takes the error number as an argument, so errno is read at the call, before the string work in
// here can overwrite it.
xstd::Error io_error(std::string_view what, const fs::path& path, int error) {
  return xstd::Error::format("{} {}: {}", what, path.string(), std::strerror(error));
}

// The length of the UTF-8 sequence `lead` begins; 0 for a continuation
// byte, 1 for anything that cannot begin a longer one.
std::size_t sequence_length(unsigned char lead) {
  // For example 0xA9 gives 0, 0xE2 gives 3 and 0x61 gives 1. 0xFF matches no mask and also ends up
  // as 1.
  if ((lead & 0xC0) == 0x80) return 0;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

// The tests run on the leading bytes and their order settles overlaps: image wins over PDF, and
// PDF over text. All three are evaluated even after a match, so that the log line shows each
// result.
ChosenFileKind kind_of(std::string_view bytes, bool cut) {
  const bool is_image = xfile::is_image_file(bytes);
  const bool is_pdf = xfile::is_pdf_file(bytes);
  // Only a cut read is trimmed. A whole file that ends in half a character is tested with that
  // half left in.
  const bool is_text = xfile::is_text_file(cut ? without_cut_character(bytes) : bytes);
  XLOG_DEBUG_T(kAttachmentSectionLogTarget, "is_image_file={}, is_pdf_file={}, is_plain_text_file={}", is_image, is_pdf,
               is_text);
  if (is_image) return ChosenFileKind::Image;
  if (is_pdf) return ChosenFileKind::Pdf;
  if (is_text) return ChosenFileKind::Text;
  return ChosenFileKind::Unsupported;
}

// A chosen file as it is attached: the file the chosen path resolves to.
struct ChosenFile {
  fs::path path;
  ChosenFileKind kind;
};

// All or nothing: the first path that can't be resolved or read discards the results so far and
// returns its error. An unsupported file is no error and stays in the result under that kind. Does
// blocking file access, so it belongs on a blocking thread.
xstd::Result<std::vector<ChosenFile>> classify_chosen_files(const std::vector<fs::path>& paths) {
  std::vector<ChosenFile> files;
  for (const fs::path& path : paths) {
    std::error_code error;
    // Resolves symbolic links and relative parts, and fails if the file doesn't exist. The
    // resolved path is both the one classified and the one attached.
    fs::path file = fs::canonical(path, error);
    if (error) return std::unexpected(io_error("cannot open", path, error.value()));
    auto kind = classify_chosen_file(file);
    if (!kind) return std::unexpected(std::move(kind).error());
    files.push_back(ChosenFile{.path = std::move(file), .kind = *kind});
  }
  return files;
}

// The text is wrapped as static, so it must live as long as the program, as the two constants
// above do.
void toast(const zuda::Entity<xai_chat::Toaster>& toaster, std::string_view text, zuda::App& app) {
  toaster.update(app, [&](xai_chat::Toaster& shown, zuda::Context<xai_chat::Toaster>& cx) {
    xai_chat::xtoaster(shown, xstd::SharedString::from_static(text), cx);
  });
}

// Step 4: the supported files replace the list.
void keep_supported(const std::vector<ChosenFile>& chosen, Paths& list, const zuda::Entity<xai_chat::Toaster>& toaster,
                    zuda::App& app) {
  std::vector<fs::path> kept;
  for (const ChosenFile& file : chosen) {
    // Each unsupported file raises its own toast. Of three files with one unsupported, two are
    // kept and one toast appears.
    if (file.kind == ChosenFileKind::Unsupported) {
      toast(toaster, kUnsupported, app);
    } else {
      kept.push_back(file.path);
    }
  }
  // Runs even when nothing was kept, so a choice of unsupported files only empties the list.
  list.replace(std::move(kept), app);
}

Future<xstd::Result<void>> type_and_keep(xruntime::JoinHandle<xstd::Result<std::vector<ChosenFile>>> typing,
                                         Paths list, zuda::Entity<xai_chat::Toaster> toaster, zuda::WeakApp app) {
  auto typed = co_await std::move(typing);
  // Two layers can fail: the first check is for the blocking task itself, the second for the
  // classification it returned. Either error ends the coroutine before the list is touched.
  XCO_TRY(typed);
  XCO_TRY(*typed);
  co_return app.update([&](zuda::AppManager& manager) { keep_supported(**typed, list, toaster, manager.app()); });
}

// The task of a choice that changes nothing.
Future<xstd::Result<void>> leave_unchanged(zuda::WeakApp) { co_return xstd::Result<void>(); }

// Waits for the prompt, then starts the classification inside an app update. The weak app handle
// means the open prompt doesn't keep the app alive.
Future<xstd::Result<void>> answer_of(
    zuda::future::Task<xstd::Result<std::optional<std::vector<fs::path>>>> prompt, Paths list,
    zuda::Entity<xai_chat::Toaster> toaster, zuda::WeakApp app) {
  auto answer = co_await std::move(prompt);
  XCO_TRY(answer);
  auto computing = app.update([&](zuda::AppManager& manager) {
    return compute_file_path_vec_entity(std::move(*answer), list, toaster, manager.app());
  });
  XCO_TRY(computing);
  // The inner task is awaited outside the update above, so the app isn't held while the files are
  // being read.
  co_return co_await std::move(*computing);
}

Button attachment_button(std::int64_t tab_index, Paths list, zuda::Entity<xai_chat::Toaster> toaster) {
  Button button = xbutton("Attachment").child(Icon::Plus).on_click(
      [list = std::move(list), toaster = std::move(toaster)](const zuda::mouse::ClickEvent&, zuda::window::Window&,
                                                             zuda::App& app) { attach_files(list, toaster, app); });
  as_tab_stop(button.interactivity(), tab_index);
  return button;
}

// Disabled for good: there is no capture facility to start.
Button screen_capture_button(std::int64_t tab_index) {
  Button button = xbutton("ScreenCapture").child(Icon::Capture);
  button.state_mut().disabled = true;
  as_tab_stop(button.interactivity(), tab_index);
  return button;
}

std::string chip_name(const fs::path& path) { return path.filename().string(); }

// The index must be the path's position in the list, because the remove button deletes by position
// and not by path.
zuda::components::Div chip(const fs::path& path, std::size_t index, Paths list,
                           const lomira_ui::xtheme::Theme& theme) {
  const auto& space = theme.space_scale();
  const std::string name = chip_name(path);
  zuda::components::Div label = zuda::components::div().truncate().child(xstd::SharedString(name));
  // With truncate above, this caps the label at 8 rem, so a long file name can't push the remove
  // button out of the chip.
  label.style().max_size.width = geometry::Length(geometry::rems(8.0f));

  Button remove = xbutton("Delete").set_color_variant(4).child(Icon::X).on_click(
      [list = std::move(list), index](const zuda::mouse::ClickEvent&, zuda::window::Window&, zuda::App& app) mutable {
        list.remove(index, app);
      });

  zuda::components::Div row = zuda::components::div().rounded_full();
  row.interactivity().element_id = zuda::element::ElementId(xstd::SharedString(name));
  zuda::style::StyleRefinement& style = row.style();
  style.display = xlayout::Display::Flex;
  style.flex_direction = xlayout::FlexDirection::Row;
  style.align_items = xlayout::AlignItems::Center;
  style.padding.left = geometry::DefiniteLength(geometry::AbsoluteLength(space[1]));
  style.gap.width = style.gap.height = geometry::DefiniteLength(geometry::AbsoluteLength(space[0]));
  // Without blur or offset, an inset shadow of 1 px spread draws a thin ring inside the edge.
  // Unlike a border, it takes no space in the layout.
  style.box_shadow = zuda::style::BoxShadows{zuda::style::BoxShadow{
      .blur_radius = geometry::px(0.0f),
      .color = theme.border_color(),
      .inset = true,
      .offset = {},
      .spread_radius = geometry::px(1.0f),
  }};
  return std::move(row).child(std::move(label)).child(std::move(remove));
}

}  // namespace

// Walks back from the end to the last lead byte and drops that sequence if it claims more bytes
// than are there. For "ab" followed by 0xE2 0x82, the lead sits at index 2 and claims 3 bytes
// where 2 remain, so "ab" is returned. With 0xAC added, 3 bytes remain and nothing is dropped.
std::string_view without_cut_character(std::string_view bytes) {
  // A sequence is at most four bytes: its lead is among the last four.
  const std::size_t first = bytes.size() > 4 ? bytes.size() - 4 : 0;
  for (std::size_t at = bytes.size(); at > first; --at) {
    const std::size_t length = sequence_length(static_cast<unsigned char>(bytes[at - 1]));
    if (length == 0) continue;
    return length > bytes.size() - (at - 1) ? bytes.substr(0, at - 1) : bytes;
  }
  // Reached for empty input, or when the bytes looked at are all continuation bytes. No cut
  // character can be told there, so the input goes back unchanged.
  return bytes;
}

// Judges a file by its leading bytes and never by its extension. Failing to open or read is an
// error; a file of the wrong sort is the result Unsupported.
xstd::Result<ChosenFileKind> classify_chosen_file(const fs::path& path) {
  // Without blocking: a FIFO would wait for a writer before open returns.
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) return std::unexpected(io_error("cannot open", path, errno));
  // Asks about the open descriptor and not the path, so the check holds for the very file that is
  // read below.
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return std::unexpected(io_error("cannot read", path, errno));
  // Directories, FIFOs and devices end here as Unsupported, before any read.
  if (!S_ISREG(status.st_mode)) return ChosenFileKind::Unsupported;

  // One byte more than the signature window says whether the read was cut.
  std::array<char, kSignatureBytes + 1> buffer{};
  std::size_t filled = 0;
  // A single read may return less than asked for, so this repeats until the buffer is full or the
  // file ends. An interrupted read is tried again.
  while (filled < buffer.size()) {
    const ssize_t read = ::read(file.get(), buffer.data() + filled, buffer.size() - filled);
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return std::unexpected(io_error("cannot read", path, errno));
    if (read == 0) break;
    filled += static_cast<std::size_t>(read);
  }
  // A file of exactly kSignatureBytes is not cut; one byte more sets the flag, and that extra byte
  // is left out of the view passed on.
  const bool cut = filled > kSignatureBytes;
  return kind_of(std::string_view(buffer.data(), cut ? kSignatureBytes : filled), cut);
}

// The returned task ends once the list has been replaced or nothing was left to do. No choice
// means the prompt was cancelled.
zuda::future::Task<xstd::Result<void>> compute_file_path_vec_entity(std::optional<std::vector<fs::path>> chosen,
                                                                    Paths file_path_vec_entity,
                                                                    zuda::Entity<xai_chat::Toaster> toaster,
                                                                    zuda::App& app) {
  // Gives the early exits a task that finishes with success, so callers can await the result in
  // either case.
  const auto done = [&app] { return app.spawn(leave_unchanged); };
  if (!chosen) return done();
  // Checked before any file is opened; an oversized choice is refused as a whole, not shortened to
  // the first few.
  if (chosen->size() > kMaxChosenFiles) {
    toast(toaster, kTooMany, app);
    return done();
  }
  // Resolving and reading the files may block, so it happens away from the app; the task spawned
  // below brings the result back to it.
  auto typing = app.global<xruntime::Runtime>().handle().spawn_blocking(
      [paths = std::move(*chosen)] { return classify_chosen_files(paths); });
  return app.spawn([typing = std::move(typing), list = std::move(file_path_vec_entity),
                    toaster = std::move(toaster)](zuda::WeakApp weak) mutable {
    return type_and_keep(std::move(typing), std::move(list), std::move(toaster), std::move(weak));
  });
}

// Returns at once while the prompt is still open. No caller waits for the outcome, so an error
// goes to the log.
void attach_files(Paths file_path_vec_entity, zuda::Entity<xai_chat::Toaster> toaster, zuda::App& app) {
  zuda::platform::PathPromptOptions options;
  options.files = true;
  options.directories = false;
  options.multiple = true;
  auto prompt = app.prompt_for_paths(std::move(options));
  app.spawn([prompt = std::move(prompt), list = std::move(file_path_vec_entity),
             toaster = std::move(toaster)](zuda::WeakApp weak) mutable {
       return answer_of(std::move(prompt), std::move(list), std::move(toaster), std::move(weak));
     })
      .detach_and_log_err(app);
}

zuda::components::Div attachment_section(std::int64_t tab_index,
                                         const zuda::Entity<xai_chat::AIChatWindowState>& window_state,
                                         zuda::App& app) {
  const xai_chat::AIChatWindowState& window = window_state.read(app);
  const Paths list = window.transient_conversation_entity.read(app).file_path_vec_entity;
  const auto& theme = app.global<lomira_ui::xtheme::Theme>();

  zuda::components::Div strip = zuda::components::div().w_full();
  zuda::style::StyleRefinement& style = strip.style();
  style.display = xlayout::Display::Flex;
  style.flex_direction = xlayout::FlexDirection::Row;
  style.gap.width = style.gap.height = geometry::DefiniteLength(geometry::rems(0.5f));
  strip.child_(attachment_button(tab_index, list, window.toaster));
  strip.child_(screen_capture_button(tab_index));
  std::vector<fs::path> paths;
  // Copies the paths in list order, so the loop index below is the position each chip needs for
  // its removal.
  for (const auto& entity : list.entities(app)) paths.push_back(entity.read(app));
  for (std::size_t index = 0; index < paths.size(); ++index) strip.child_(chip(paths[index], index, list, theme));
  return strip;
}

}  // namespace lomira_ai_chat::ai_chat::xconversation_input
