// Attaching files: what a chosen file is taken for from its first bytes,
// and a choice from the file dialog replacing the input's attachments, with
// the real runtime and main loop (the typing runs on a blocking thread).

#include "lomira_ai_chat/ai_chat/xconversation_input/attachment_section.h"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lomira_ai_chat/testing/chat_app.h"
#include "lomira_ai_chat/testing/shown_toasts.h"
#include "lomira_ui/components/toast.h"
#include "xdirs/testing/temp_dir.h"

namespace lomira_ai_chat::ai_chat::xconversation_input {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Paths = zuda::model::VecEntity<fs::path>;

// "€" is three bytes; this text puts one across the 1024th byte.
std::string text_cut_inside_a_character() {
  // The character takes offsets 1022 to 1024, so the first 1024 bytes hold two of its three bytes.
  // The filler brings the whole to 1500 bytes, well past the cut.
  std::string text(1022, 'a');
  text += "\xE2\x82\xAC";
  text += std::string(1500 - text.size(), 'b');
  return text;
}

// Only a signature followed by zero bytes, not a picture that could be decoded: the type has to
// come from the leading bytes alone.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\0');
const std::string kPdf = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
// The length is given because the data contains zero bytes; without it the string would end at the
// first of them, after five bytes.
const std::string kZip = std::string("PK\x03\x04\x14\x00\x08\x00\x08\x00\x9c\xa1\xf3\xff", 14);

class Files {
 public:
  fs::path write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir.path() / name;
    // The temporary stream closes at the end of the statement, so the file is complete before its
    // path is returned. Writing a name again replaces the file.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  xdirs::testing::TempDir dir;
};

TEST(ChosenFile, IsTypedByTheBytesItHoldsUpTo1024) {
  Files files;
  // The extension does not decide: latin1.txt is unsupported in spite of its name. An empty file
  // counts as text.
  const struct {
    const char* name;
    std::string bytes;
    ChosenFileKind kind;
  } cases[] = {
      {"short.txt", "ten bytes!", ChosenFileKind::Text},
      {"cut.txt", text_cut_inside_a_character(), ChosenFileKind::Text},
      {"tiny.png", kPng, ChosenFileKind::Image},
      {"tiny.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10), ChosenFileKind::Image},
      {"paper.pdf", kPdf, ChosenFileKind::Pdf},
      {"archive.zip", kZip, ChosenFileKind::Unsupported},
      // Invalid UTF-8 before the cut is not text.
      {"latin1.txt", "caf\xE9 au lait", ChosenFileKind::Unsupported},
      {"empty.txt", "", ChosenFileKind::Text},
  };
  for (const auto& c : cases) {
    const auto kind = classify_chosen_file(files.write(c.name, c.bytes));
    ASSERT_TRUE(kind) << c.name << ": " << kind.error().report();
    EXPECT_EQ(*kind, c.kind) << c.name;
  }
}

TEST(ChosenFile, OnlyARegularFileIsReadAndAMissingOneIsAnErrorNamingIt) {
  Files files;
  const fs::path fifo = files.dir.path() / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opened for reading without a writer, a FIFO would wait here for good.
  EXPECT_EQ(classify_chosen_file(fifo), ChosenFileKind::Unsupported);
  EXPECT_EQ(classify_chosen_file(files.dir.path()), ChosenFileKind::Unsupported);

  // A path that does not exist is an error, unlike the FIFO and the folder above, which exist and
  // are merely unsupported.
  const auto missing = classify_chosen_file(files.dir.path() / "gone.txt");
  ASSERT_FALSE(missing);
  EXPECT_THAT(missing.error().report(), HasSubstr("gone.txt"));
}

TEST(ChosenFile, ACutReadDropsOnlyAnIncompleteLastCharacter) {
  // Only a sequence that starts properly and runs out of bytes is removed. Stray continuation
  // bytes stay, so that the later text test can reject them.
  const struct {
    std::string bytes;
    std::string kept;
  } cases[] = {
      {"abc", "abc"},
      {"ab\xE2\x82", "ab"},           // two of three bytes
      {"ab\xE2", "ab"},               // the lead alone
      {"ab\xE2\x82\xAC", "ab\xE2\x82\xAC"},  // whole
      {"a\xF0\x9F\x98", "a"},         // three of four bytes
      {"\x82\x82", "\x82\x82"},       // no lead: left to the text test
  };
  for (const auto& c : cases) EXPECT_EQ(without_cut_character(c.bytes), c.kept);
}

// A chat app with the input's attachments and toaster.
class Attaching : public ::testing::Test {
 protected:
  std::vector<fs::path> attached() {
    return f.update([&](zuda::App& app) {
      std::vector<fs::path> paths;
      for (const auto& path : list.entities(app)) paths.push_back(path.read(app));
      return paths;
    });
  }
  std::vector<std::string> toasts() const { return shown_toasts.texts(); }
  // The choice as the dialog answers it, served to its end.
  xstd::Result<void> choose(std::optional<std::vector<fs::path>> chosen) {
    // The detached task writes its result into this local variable, so the function must not
    // return before it is set; serve_until runs the app until then. If that wait fails, the
    // expectation has already failed the test and the fallback only gives a value to return.
    std::optional<xstd::Result<void>> outcome;
    f.update([&](zuda::App& app) {
      auto task = compute_file_path_vec_entity(chosen, list, toaster, app);
      app.spawn([task = std::move(task), to = &outcome](zuda::WeakApp) mutable { return keep(std::move(task), to); })
          .detach();
    });
    EXPECT_TRUE(f.serve_until([&](zuda::App&) { return outcome.has_value(); }));
    return outcome.value_or(xstd::Result<void>());
  }
  // A plain function rather than a coroutine lambda: its parameters live in the coroutine's frame,
  // while a lambda's captures would go away with the lambda object.
  static zuda::future::Future<void> keep(zuda::future::Task<xstd::Result<void>> task,
                                         std::optional<xstd::Result<void>>* outcome) {
    *outcome = co_await std::move(task);
  }
  // Fills the list directly, without the code under test, so a test can tell whether a later
  // choice replaced these paths or left them.
  void attach_before(std::vector<fs::path> paths) {
    f.update([&](zuda::App& app) { list.replace(std::move(paths), app); });
  }

  // The order of declaration matters: the app has to exist before the entities made in it, and the
  // toaster before the recorder that subscribes to it.
  lomira_ai_chat::testing::ChatApp f;
  Files files;
  Paths list = f.update([](zuda::App& app) { return Paths(app); });
  zuda::Entity<xai_chat::Toaster> toaster =
      f.update([](zuda::App& app) { return lomira_ui::components::toaster_entity(app); });
  lomira_ai_chat::testing::ShownToasts shown_toasts =
      f.update([&](zuda::App& app) { return lomira_ai_chat::testing::ShownToasts(toaster, app); });
};

TEST_F(Attaching, ThreeSupportedFilesReplaceTheListInTheOrderChosen) {
  attach_before({files.write("old.txt", "old")});
  // The names are deliberately not in alphabetical order, so a list sorted by name would fail the
  // comparison.
  const std::vector<fs::path> chosen{files.write("b.pdf", kPdf), files.write("a.txt", "a"),
                                     files.write("c.png", kPng)};
  ASSERT_TRUE(choose(chosen));
  EXPECT_EQ(attached(), chosen);
  EXPECT_THAT(toasts(), ElementsAre());
}

TEST_F(Attaching, FourFilesOrACancelLeaveTheListAsItWas) {
  const std::vector<fs::path> before{files.write("kept.txt", "kept")};
  attach_before(before);
  std::vector<fs::path> four;
  for (const char* name : {"1.txt", "2.txt", "3.txt", "4.txt"}) four.push_back(files.write(name, name));
  // Both calls succeed: too many files is answered with a toast, not an error, and a cancel says
  // nothing. That is why exactly one toast is expected at the end.
  ASSERT_TRUE(choose(four));
  ASSERT_TRUE(choose(std::nullopt));
  EXPECT_EQ(attached(), before);
  EXPECT_THAT(toasts(), ElementsAre("Please select 3 files only"));
}

TEST_F(Attaching, AnUnsupportedFileIsLeftOutWithOneToastAndAnEmptyChoiceEmptiesTheList) {
  const fs::path pdf = files.write("paper.pdf", kPdf);
  // The supported file is kept although its neighbour is refused, so the choice is filtered rather
  // than rejected.
  ASSERT_TRUE(choose(std::vector<fs::path>{pdf, files.write("archive.zip", kZip)}));
  EXPECT_EQ(attached(), std::vector<fs::path>{pdf});
  EXPECT_THAT(toasts(), ElementsAre("Please select supported files (jpg, png, pdf, plain text)"));

  // An empty list is a choice of no files and clears the attachments, whereas a cancel, passed as
  // nullopt, leaves them alone.
  ASSERT_TRUE(choose(std::vector<fs::path>{}));
  EXPECT_EQ(attached(), std::vector<fs::path>{});
}

TEST_F(Attaching, AFileThatCannotBeReadDropsTheWholeChoice) {
  const std::vector<fs::path> before{files.write("kept.txt", "kept")};
  attach_before(before);
  // The readable file comes first, so this also shows that nothing is attached before every file
  // has been looked at.
  const auto chosen = choose(std::vector<fs::path>{files.write("fine.txt", "fine"), files.dir.path() / "gone.txt"});
  ASSERT_FALSE(chosen);
  EXPECT_THAT(chosen.error().report(), HasSubstr("gone.txt"));
  EXPECT_EQ(attached(), before);
}

TEST_F(Attaching, AFilePickedThroughALinkIsAttachedAsTheFileItPointsTo) {
  const fs::path notes = files.write("meeting notes.txt", "notes");
  const fs::path link = files.dir.path() / "shortcut.txt";
  // The target is a bare file name, which is resolved from the folder that holds the link.
  fs::create_symlink(notes.filename(), link);
  ASSERT_TRUE(choose(std::vector<fs::path>{link}));
  // Its chip is named after the list's path.
  EXPECT_EQ(attached(), std::vector<fs::path>{fs::canonical(notes)});

  fs::remove(notes);
  // The link now leads nowhere. The error names the link, which is what the user picked, and the
  // earlier attachment stays in the list.
  const auto dangling = choose(std::vector<fs::path>{link});
  ASSERT_FALSE(dangling);
  EXPECT_THAT(dangling.error().report(), HasSubstr("shortcut.txt"));
  // The file is gone, so canonical would throw on its full path; only its folder is resolved and
  // the name is added.
  EXPECT_EQ(attached(), std::vector<fs::path>{fs::canonical(files.dir.path()) / "meeting notes.txt"});
}

TEST_F(Attaching, TheButtonAsksTheDialogForSeveralFilesOfAnyType) {
  const fs::path text = files.write("notes.txt", "notes");
  // The answer is queued before the button's action runs, so the prompt finds it waiting.
  f.platform->answer_next_path_prompt(std::optional(std::vector<fs::path>{text}));
  f.update([&](zuda::App& app) { attach_files(list, toaster, app); });
  // attach_files gives the test no task to await, so the end of the work is seen by the list
  // reaching one entry.
  ASSERT_TRUE(f.serve_until([&](zuda::App& app) { return list.entities(app).size() == 1; }));
  EXPECT_EQ(attached(), std::vector<fs::path>{text});
  // Asserted rather than expected, since front() on an empty list below would be undefined.
  ASSERT_EQ(f.platform->path_prompts().size(), 1u);
  const auto& options = f.platform->path_prompts().front();
  EXPECT_TRUE(options.files);
  EXPECT_FALSE(options.directories);
  EXPECT_TRUE(options.multiple);
}

}  // namespace
}  // namespace lomira_ai_chat::ai_chat::xconversation_input
