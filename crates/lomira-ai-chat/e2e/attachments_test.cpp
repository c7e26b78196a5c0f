// Files attached through the desktop's file dialog and sent with a message.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "geometry/size.h"
#include "lomira_ai_chat/testing/local_providers.h"
#include "lomira_ai_chat/testing/pdf_document.h"
#include "lomira_ai_chat/testing/program_run.h"
#include "support/app_in_process.h"
#include "support/chat_steps.h"
#include "support/zenity_stub.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/testing/element_locator.h"
#include "zuda/window/window.h"
#include "zuda_gl/rgba_image.h"
#include "zuda_gl/testing/golden.h"

namespace lomira_ai_chat::tests {

using namespace lomira_ai_chat::testing;

namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::SizeIs;

// A picture and a document in a folder of the session's HOME.
std::vector<std::filesystem::path> files_to_attach() {
  const std::filesystem::path folder = std::filesystem::path(std::getenv("HOME")) / "to-attach";
  std::filesystem::create_directories(folder);
  // 4 by 4 pixels of four bytes each make 64 bytes, all 200: one even, partly transparent grey.
  zuda_gl::RgbaImage picture{.size = {geometry::DevicePixels(4), geometry::DevicePixels(4)},
                             .pixels = std::vector<std::uint8_t>(4 * 4 * 4, 200)};
  const std::filesystem::path photo = folder / "photo.png";
  // ADD_FAILURE, because an ASSERT cannot be used in a function that returns a value; the test is
  // marked failed and goes on.
  if (auto written = zuda_gl::testing::write_png_file(picture, photo); !written) ADD_FAILURE() << written.error().report();
  const std::filesystem::path notes = folder / "notes.pdf";
  // The unnamed stream closes at the end of the statement, so the document is whole on disk before
  // anything reads it.
  std::ofstream(notes, std::ios::binary) << lomira_ai_chat::testing::pdf_document("Bread, milk and the umbrella");
  // The order matters to the caller: the picture is files[0] and the document files[1].
  return {photo, notes};
}

// Binary, so the bytes compare exactly. A file that cannot be opened reads as an empty string.
std::string file_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Counts the files waiting in the conversation's unsent state, which is where the dialog's answer
// ends up.
std::size_t attached(const AppInProcess& program, const zuda::App& app) {
  return program.window_state().read(app).transient_conversation_entity.read(app).file_path_vec_entity.entities(app).size();
}

TEST(Attachments, TwoFilesFromTheDialogShowAsChipsAndGoWithTheMessage) {
  const std::vector<std::filesystem::path> files = files_to_attach();
  // Set up before the program runs, so that the dialog it opens is answered with these paths.
  const ZenityStub zenity(files);
  LocalProviders providers;
  providers.list_lm_studio_models({"qwen3-8b"});
  providers.lm_studio_replies("Both arrived.");
  write_app_config(providers.config());
  AppInProcess program;

  ASSERT_TRUE(open_new_conversation(program));
  ASSERT_TRUE(choose_model(program, "qwen3-8b"));
  ASSERT_TRUE(program.click({"Attachment"}));
  // The click only starts the dialog; its answer comes in while the program is served.
  ASSERT_TRUE(program.serve_until("two files attached", [&](zuda::AppManager& manager) {
    return attached(program, manager.app()) == 2;
  }));
  // Read after both files have arrived, when the stub is known to have been run.
  EXPECT_THAT(zenity.arguments(), Contains("--multiple"));
  ASSERT_TRUE(program.serve_until_drawn("two chips", [](const zuda::window::Window& window) {
    // Looks for the Delete button inside the chip of that name; exactly one each rules out a file
    // attached twice.
    return zuda::testing::element_count(window, {"photo.png", "Delete"}) == 1 &&
           zuda::testing::element_count(window, {"notes.pdf", "Delete"}) == 1;
  }));
  program.screenshot_at_rest("attachment-chips");

  ASSERT_TRUE(write_in_input(program, "Here are two files"));
  press_enter();
  ASSERT_TRUE(program.serve_until("the reply", [&](zuda::AppManager& manager) {
    const auto messages = thread_messages(program, 0, manager.app());
    // The whole text is compared, so a reply still streaming does not end the wait.
    return messages && messages->size() == 2 && text_of((*messages)[1]) == "Both arrived.";
  }));

  // The files folder holds a copy of each, which the user message shows as
  // a card (the picture, and a chip for the document).
  std::vector<std::filesystem::path> copies;
  for (const auto& entry : std::filesystem::directory_iterator(app_data_dir() / "files")) copies.push_back(entry.path());
  // A directory lists its entries in no set order. Sorted by extension, ".pdf" comes before
  // ".png", so copies[0] is the document and copies[1] the picture, the reverse of files.
  std::ranges::sort(copies, {}, [](const std::filesystem::path& copy) { return copy.extension(); });
  // Ends the test here on a wrong count, since the lines below index both copies.
  ASSERT_THAT(copies, SizeIs(2));
  // Extension and bytes are compared but not the name, so a copy may be stored under another one.
  EXPECT_EQ(std::pair(copies[0].extension(), file_bytes(copies[0])), std::pair(files[1].extension(), file_bytes(files[1])));
  EXPECT_EQ(std::pair(copies[1].extension(), file_bytes(copies[1])), std::pair(files[0].extension(), file_bytes(files[0])));
  ASSERT_TRUE(program.serve_until_drawn("the two cards", [&](const zuda::window::Window& window) {
    return std::ranges::all_of(copies, [&](const std::filesystem::path& copy) {
      return zuda::testing::element_count(window, {zuda::element::ElementId(xstd::SharedString("file://" + copy.string()))}) == 1;
    });
  }));
  // A query without a result becomes an empty string, which fails the match below with a readable
  // message.
  const std::string stored = query_text(app_database_file(), "SELECT content FROM messages WHERE role = 'User'").value_or("");
  EXPECT_THAT(stored, AllOf(HasSubstr(copies[0].filename().string()), HasSubstr(copies[1].filename().string())));
  program.screenshot_at_rest("attachments-sent");
}

TEST(Attachments, APathWithALineFeedIsTakenWholeAndAFileSwappedForADeviceIsRefusedAtSend) {
  // A folder whose name ends in a line feed, holding what looks like the
  // system's password file: cut at the line feed, the answer would name the
  // real one.
  const std::filesystem::path folder = std::filesystem::path(std::getenv("HOME")) / "to-attach" / "evil\n" / "etc";
  std::filesystem::create_directories(folder);
  const std::filesystem::path decoy = folder / "passwd";
  std::ofstream(decoy) << "a decoy, not the system's\n";
  const ZenityStub zenity({decoy});
  LocalProviders providers;
  providers.list_lm_studio_models({"qwen3-8b"});
  providers.lm_studio_replies("Read.");
  write_app_config(providers.config());
  // Debug level for the toaster puts the toast's text in the log, where the last wait looks for
  // it.
  AppInProcess program("lomira_ai_chat::xtoaster=debug");

  ASSERT_TRUE(open_new_conversation(program));
  ASSERT_TRUE(choose_model(program, "qwen3-8b"));
  ASSERT_TRUE(program.click({"Attachment"}));
  ASSERT_TRUE(program.serve_until("the file attached", [&](zuda::AppManager& manager) {
    return attached(program, manager.app()) == 1;
  }));
  program.with_main_window([&](zuda::window::Window&, zuda::App& app) {
    const auto& files = program.window_state().read(app).transient_conversation_entity.read(app).file_path_vec_entity;
    // The stored path must equal the fully resolved one, line feed included. This has to come
    // before the swap below, after which canonical() would follow the link to the device.
    EXPECT_EQ(files.entities(app).front().read(app), std::filesystem::canonical(decoy));
  });
  ASSERT_TRUE(program.serve_until_drawn("its chip", [](const zuda::window::Window& window) {
    return zuda::testing::element_count(window, {"passwd", "Delete"}) == 1;
  }));

  // Between attaching and Send the file gives way to a link to a device
  // that never ends.
  std::filesystem::remove(decoy);
  // The link takes the decoy's very path, so the attached entry stays as it was while what it
  // leads to changes. The decoy is removed first because a link cannot be created over an existing
  // file.
  std::filesystem::create_symlink("/dev/zero", decoy);
  ASSERT_TRUE(write_in_input(program, "What is in it?"));
  press_enter();
  ASSERT_TRUE(program.serve_until("the toast", [&](zuda::AppManager&) {
    // The log quotes the toast's text and escapes the quotes within it, hence the backslashes in
    // the raw string.
    return program.log().find(R"(toast: "\"passwd\" is not a regular file")") != std::string::npos;
  })) << program.log();
  const std::filesystem::path copies = app_data_dir() / "files";
  // No copy was made if the folder is missing or empty. Existence is asked first, as is_empty()
  // throws on a path that does not exist.
  EXPECT_TRUE(!std::filesystem::exists(copies) || std::filesystem::is_empty(copies));
}

}  // namespace
}  // namespace lomira_ai_chat::tests
