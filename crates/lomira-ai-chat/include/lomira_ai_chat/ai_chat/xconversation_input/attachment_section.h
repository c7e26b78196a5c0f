#pragma once

// The attachment strip of both conversation inputs' top rows: the
// "Attachment" button, the always disabled "ScreenCapture" button (no
// capture facility exists here), then one chip per attached file, each
// with its "Delete" button. The attached files are the window state's
// transient conversation's list, which sending empties.
//
// Attaching, from a click on "Attachment":
//   1. main      the platform's file dialog opens (files, several, no filter);
//   2. main      its answer: none (cancelled) changes nothing; four or more
//                files show "Please select 3 files only" and change nothing;
//   3. blocking  each chosen path is resolved to the file it names (links
//                followed), which is typed by its first bytes (up to 1024):
//                PNG or JPEG, PDF, or UTF-8 text (classify_chosen_file);
//   4. main      each file of no supported type shows "Please select
//                supported files (jpg, png, pdf, plain text)" and is left
//                out; the others replace the list, in the order chosen.
// A file that cannot be opened or read drops the whole choice: the list
// stays, the error is logged.
//
// The list holds the resolved paths: a file picked through a symbolic link
// shows as, and is sent as, the file the link points to. What is sent is
// checked again at Send, where the file is copied (xfile::copy_file).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "lomira_ai_chat/xai_chat/toaster.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "xstd/error.h"
#include "zuda/Forward.h"
#include "zuda/components/div.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/future/task.h"
#include "zuda/model/vec_entity.h"
#include "zuda/subscription/subscription.h"

namespace lomira_ai_chat::ai_chat::xconversation_input {

inline constexpr std::size_t kMaxChosenFiles = 3;
// How much of a file its type is read from.
inline constexpr std::size_t kSignatureBytes = 1024;

enum class ChosenFileKind : std::uint8_t { Image, Pdf, Text, Unsupported };

// `bytes` without an incomplete UTF-8 sequence at its end: the last
// character of a read cut short may be split.
std::string_view without_cut_character(std::string_view bytes);

// The type of the file at `path` from its first bytes (at most 1024; a
// shorter file is typed by what it holds). Anything but a regular file is
// Unsupported, read or not (a FIFO is never read, so it cannot block). The
// error of a file that cannot be opened or read names the path. Blocking:
// call it off the main thread.
xstd::Result<ChosenFileKind> classify_chosen_file(const std::filesystem::path& path);

// Steps 2 to 4 above for the dialog's answer `chosen`; the task ends once
// the list is replaced, or with the error of a file that could not be read.
zuda::future::Task<xstd::Result<void>> compute_file_path_vec_entity(
    std::optional<std::vector<std::filesystem::path>> chosen,
    zuda::model::VecEntity<std::filesystem::path> file_path_vec_entity, zuda::Entity<xai_chat::Toaster> toaster,
    zuda::App& app);

// The click of "Attachment": steps 1 to 4, detached, an error logged.
void attach_files(zuda::model::VecEntity<std::filesystem::path> file_path_vec_entity,
                  zuda::Entity<xai_chat::Toaster> toaster, zuda::App& app);

// The strip; its buttons are tab stops of `tab_index`.
zuda::components::Div attachment_section(std::int64_t tab_index,
                                         const zuda::Entity<xai_chat::AIChatWindowState>& window_state,
                                         zuda::App& app);

// Notifies the input that draws the strip whenever the attached files
// change. The list announces its changes only as events, and a choice
// arrives from the file dialog with no input event that would redraw the
// window, so without this the chips would wait for the caret's next blink.
template <typename Section>
zuda::Subscription redraw_on_attachment_change(const zuda::Entity<xai_chat::AIChatWindowState>& window_state,
                                               zuda::Context<Section>& cx) {
  const auto& files = window_state.read(cx.app()).transient_conversation_entity.read(cx.app()).file_path_vec_entity;
  return cx.template on_notify_entity_event<zuda::model::VecEntityEvent<std::filesystem::path>>(
      files.entity(), [](Section&, const auto&, const auto&, zuda::Context<Section>& section) { section.notify(); });
}

}  // namespace lomira_ai_chat::ai_chat::xconversation_input
