/*
 * Tests FileDialogs against a fake desktop portal, a shell script standing in for zenity, and
 * zenity itself on the test X server. The fixture turns an asynchronous prompt into a plain call
 * by running its own loop until the answer is stored. A test chooses the backend by what exists
 * when it prompts: a live FakePortal, or else whatever zenity PATH leads to. The portal or stub
 * must therefore be set up before the prompt starts.
 */
#include "file_dialogs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "x11_test_support.h"
#include "xdirs/testing/temp_dir.h"
#include "xlog/testing/log_capture.h"
#include "xlog/testing/scoped_env.h"
#include "zuda/future/future.h"
#include "zuda/platform/linux/linux_dispatcher.h"
#include "zuda_x11/testing/fake_portal.h"

namespace zuda_x11 {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using zuda::future::Future;
using zuda::future::Task;
using zuda::platform::PathPromptAnswer;
using NewPathAnswer = xstd::Result<std::optional<fs::path>>;
using Answer = testing::FakePortal::Answer;

// The dialogs on a main loop of their own, with a folder of files to choose.
struct Dialogs {
  xdirs::testing::TempDir temp;
  // The order of these members matters: files is built from temp, and dialogs takes its executors
  // from loop. Destruction runs the other way, so the dialogs go before their loop and the folder
  // goes last.
  fs::path files = temp.path() / "files";
  zuda::platform::LinuxDispatcher loop = *zuda::platform::LinuxDispatcher::create();
  FileDialogs dialogs{std::make_shared<DesktopPortal>(), zuda::executor::ForegroundExecutor(loop.dispatcher()),
                      zuda::executor::BackgroundExecutor(loop.dispatcher())};

  Dialogs() {
    fs::create_directories(files);
    // Each file holds its own name. The space in "a b.txt" puts URI decoding and argument quoting
    // to the test.
    for (const char* name : {"a b.txt", "c.txt"}) std::ofstream(files / name) << name;
  }

  // Static, with pointers to the caller's locals: those stay alive because answer() blocks in
  // loop.run() meanwhile. The result is stored before the loop stops, so answer() finds it filled
  // in.
  template <typename T>
  static Future<void> finish(Task<T> task, std::optional<T>* out, zuda::platform::LinuxDispatcher* loop) {
    *out = co_await std::move(task);
    loop->stop();
  }

  // Runs the loop until the dialog has answered.
  template <typename T>
  T answer(Task<T> task) {
    std::optional<T> out;
    // The coroutine is detached, so stopping the loop is the sole sign that it finished. The task
    // may have been started earlier, and the loop can be run again for another one.
    zuda::executor::ForegroundExecutor(loop.dispatcher()).spawn(finish(std::move(task), &out, &loop)).detach();
    loop.run();
    return *std::move(out);
  }

  PathPromptAnswer open(zuda::platform::PathPromptOptions options, std::string parent = "") {
    return answer(dialogs.prompt_for_paths(std::move(options), std::move(parent)));
  }
  NewPathAnswer save(fs::path folder, std::optional<std::string> name) {
    return answer(dialogs.prompt_for_new_path(std::move(folder), std::move(name), ""));
  }
};

// `text` as one word of the shell.
std::string shell_quoted(const std::string& text) {
  std::string quoted = "'";
  // Between single quotes the shell takes everything literally except the quote itself, which has
  // to close the word, be escaped and open it again: it's becomes 'it'\''s'.
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A zenity on PATH (alone there) that records its arguments, one per line
// of `argv`, prints `answer` as zenity does (joined by the separator it is
// given, then a line feed; nothing when empty) and ends with `status`.
struct ZenityStub {
  fs::path folder;
  // Declared after folder because it is initialised from it. PATH stays replaced for as long as
  // the stub lives, so the tests keep each stub in a scope of its own.
  xlog::testing::ScopedEnv path{"PATH", folder.string()};
  explicit ZenityStub(const fs::path& where, const std::vector<std::string>& answer, int status)
      : folder(where / "bin") {
    fs::create_directories(folder);
    std::string chosen;
    for (const std::string& each : answer) chosen += " " + shell_quoted(each);
    // PATH holds nothing but this folder, so the script names its interpreter in full and keeps to
    // what the shell has built in. For answers A and B with separator S it prints A, S, B and a
    // line feed: between is empty before the first answer and S from then on. With no answers the
    // loop never runs, between stays empty and nothing is printed.
    write_stub(folder / "zenity",
               "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + shell_quoted((folder / "argv").string()) +
                   "\nfor argument; do case $argument in --separator=*) separator=${argument#--separator=};; esac; done"
                   "\nbetween=\nfor chosen in" + chosen + "; do printf '%s%s' \"$between\" \"$chosen\"; between=$separator; done"
                   "\n[ -z \"$between\" ] || printf '\\n'\nexit " + std::to_string(status) + "\n");
  }
  // Gives the arguments of the latest run, as each run overwrites the file. An argument containing
  // line feeds comes back as several lines.
  std::vector<std::string> argv() const {
    std::ifstream in(folder / "argv");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

TEST(FileDialogs, ThePortalsFilesComeBackInOrderDecodedAndCheckedWithTheOptionsAsked) {
  Dialogs d;
  testing::FakePortal portal;
  const std::string folder = "file://" + d.files.string();
  // Six answers, of which two survive. "a%20b.txt" is decoded to "a b.txt"; the four dropped are
  // an https address, a file that does not exist, a file URI naming another host, and a bare name
  // without a scheme. Those four account for the warnings counted below.
  portal.answer_next({.response = 0,
                      .uris = {folder + "/a%20b.txt", "https://example.com/c.txt", folder + "/c.txt",
                               folder + "/missing.txt", "file://elsewhere" + d.files.string() + "/c.txt", "c.txt"},
                      .before_reply = false});
  xlog::testing::LogCapture log;

  const PathPromptAnswer chosen =
      d.open({.files = true, .directories = false, .multiple = true, .prompt = xstd::SharedString("Attach")}, "x11:1f");

  ASSERT_TRUE(chosen.has_value()) << chosen.error().report();
  ASSERT_TRUE(chosen->has_value());
  EXPECT_THAT(**chosen, ElementsAre(d.files / "a b.txt", d.files / "c.txt"));
  EXPECT_EQ(log.messages(xlog::Level::Warn).size(), 4u) << "each dropped answer is logged";
  const auto calls = portal.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].method, "OpenFile");
  EXPECT_EQ(calls[0].parent_window, "x11:1f");
  // The options are compared in printed form: booleans bare, strings within single quotes, and
  // byte strings, as for current_folder in the next test, as b'...'.
  EXPECT_EQ(calls[0].options.at("multiple"), "true");
  EXPECT_EQ(calls[0].options.at("directory"), "false");
  EXPECT_EQ(calls[0].options.at("accept_label"), "'Attach'");
  EXPECT_TRUE(calls[0].options.contains("handle_token"));
}

TEST(FileDialogs, ThePortalsOtherAnswers) {
  // The save flag chooses between the two prompts. An expected nullopt means a successful result
  // with nothing chosen, not an error.
  struct Case {
    const char* label;
    Answer answer;
    bool save;
    std::optional<std::vector<std::string>> expected;  // names in the files folder
  };
  // Each answer lists the response code, the URIs and before_reply. Codes 1 and 2 both read as no
  // choice. With before_reply set, the response arrives ahead of the call's own reply, so it is
  // caught only if the dialog code is already listening by then.
  const std::vector<Case> cases{
      {"open cancelled", {1, {}, false}, false, std::nullopt},
      {"save cancelled", {1, {}, false}, true, std::nullopt},
      {"ended otherwise", {2, {}, false}, false, std::nullopt},
      {"the response before the call's reply", {0, {"file://FILES/c.txt"}, true}, false,
       std::vector<std::string>{"c.txt"}},
      {"a saved name exactly as chosen", {0, {"file://FILES/notes.txt.t"}, false}, true,
       std::vector<std::string>{"notes.txt.t"}},
      {"a saved name in a folder that does not exist", {0, {"file://FILES/gone/notes.txt"}, false}, true,
       std::nullopt},
  };
  for (const Case& c : cases) {
    Dialogs d;
    testing::FakePortal portal;
    Answer answer = c.answer;
    // The temporary folder is known only at run time, so the table writes FILES in its place. Each
    // URI in the table must contain that word, since replace throws when find comes back with
    // npos.
    for (std::string& uri : answer.uris) uri.replace(uri.find("FILES"), 5, d.files.string());
    portal.answer_next(answer);
    std::optional<std::vector<std::string>> names;
    if (c.save) {
      const NewPathAnswer saved = d.save(d.files, "notes.txt");
      ASSERT_TRUE(saved.has_value()) << c.label;
      // Set only when a path was chosen, so that a cancelled save stays nullopt. The name must
      // match exactly: "notes.txt" was suggested, and the "notes.txt.t" that was chosen comes back
      // unaltered.
      if (*saved) names = std::vector<std::string>{(*saved)->lexically_relative(d.files).string()};
      const auto calls = portal.calls();
      ASSERT_EQ(calls.size(), 1u) << c.label;
      EXPECT_EQ(calls[0].method, "SaveFile");
      EXPECT_EQ(calls[0].options.at("current_name"), "'notes.txt'");
      EXPECT_EQ(calls[0].options.at("current_folder"), "b'" + d.files.string() + "'");
    } else {
      const PathPromptAnswer opened = d.open({});
      ASSERT_TRUE(opened.has_value()) << c.label;
      if (*opened) {
        names.emplace();
        for (const fs::path& path : **opened) names->push_back(path.lexically_relative(d.files).string());
      }
    }
    EXPECT_EQ(names, c.expected) << c.label;
  }
}

TEST(FileDialogs, WithoutAPortalZenityGetsItsArgumentsVerbatimAndItsAnswersAreChecked) {
  Dialogs d;
  xdirs::testing::TempDir bin;
  {
    // No FakePortal exists in this test, so the prompts reach the stub. "relative.txt" is dropped
    // because it is not an absolute path.
    ZenityStub zenity(bin.path(), {d.files.string() + "/a b.txt", d.files.string() + "/c.txt", "relative.txt"}, 0);
    const PathPromptAnswer chosen = d.open({.files = true, .directories = false, .multiple = true, .prompt = {}});
    ASSERT_TRUE(chosen.has_value()) << chosen.error().report();
    ASSERT_TRUE(chosen->has_value());
    EXPECT_THAT(**chosen, ElementsAre(d.files / "a b.txt", d.files / "c.txt"));
    // The separator is random text between line feeds: printed one per
    // line, it shows as an empty line, the text, an empty line.
    EXPECT_THAT(zenity.argv(), ElementsAre("--file-selection", "--separator=", MatchesRegex("[0-9a-f]{32}"), "",
                                           "--multiple"));
    // Must be read before the next prompt, which overwrites the recorded arguments. Index 2 is the
    // line of hex digits between the separator's two line feeds.
    const std::string separator = zenity.argv()[2];
    ASSERT_TRUE(d.open({}).has_value());
    EXPECT_NE(zenity.argv()[2], separator) << "every dialog draws its own";
  }
  {
    // The semicolon, space and $(x) would split or expand if a shell ever parsed the name; it has
    // to arrive as part of a single argument.
    ZenityStub zenity(bin.path(), {d.files.string() + "/a;b $(x)"}, 0);
    const NewPathAnswer saved = d.save(d.files, "a;b $(x)");
    ASSERT_TRUE(saved.has_value()) << saved.error().report();
    EXPECT_EQ(*saved, d.files / "a;b $(x)");
    EXPECT_THAT(zenity.argv(), ElementsAre("--file-selection", "--save", "--confirm-overwrite",
                                           "--filename=" + d.files.string() + "/a;b $(x)"));
  }
  {
    // Status 0 with nothing printed counts as an answer holding an empty list, unlike the
    // cancelled dialog below, where status 1 gives nullopt.
    ZenityStub zenity(bin.path(), {}, 0);
    const PathPromptAnswer folders = d.open({.files = false, .directories = true, .multiple = false, .prompt = {}});
    ASSERT_TRUE(folders.has_value());
    EXPECT_THAT(folders->value(), IsEmpty());
    EXPECT_THAT(zenity.argv(), ElementsAre("--file-selection", "--separator=", MatchesRegex("[0-9a-f]{32}"), "",
                                           "--directory"));
  }
  {
    ZenityStub zenity(bin.path(), {}, 1);
    const NewPathAnswer cancelled = d.save(d.files, std::nullopt);
    ASSERT_TRUE(cancelled.has_value());
    EXPECT_EQ(*cancelled, std::nullopt);
    // Without a suggested name the folder is passed with a trailing slash, so zenity opens inside
    // it instead of preselecting it by name.
    EXPECT_THAT(zenity.argv().back(), "--filename=" + d.files.string() + "/");
  }
}

TEST(FileDialogs, ZenitysAnswerIsTakenWholeAndOnlyWhereTheDialogCouldHaveShownIt) {
  Dialogs d;
  // A folder whose name ends in a line feed, holding what looks like a path.
  const fs::path odd = d.files / "evil\n" / "etc" / "passwd";
  // Split at line feeds, this path would yield "/etc/passwd" as an entry of its own. Getting odd
  // back in one piece shows that the answer is divided at the random separator alone.
  fs::create_directories(odd.parent_path());
  std::ofstream(odd) << "not the system's";
  const std::string files = d.files.string();
  struct Case {
    const char* label;
    std::vector<std::string> answer;
    std::vector<fs::path> chosen;
  };
  // The first answer sets the folder the others must lie under: odd, deeper inside files, is kept
  // after c.txt, while "/etc/passwd" is dropped. The last case names the existing c.txt in three
  // unnormalised spellings; all are refused, which leaves an empty list and not a cancelled
  // dialog.
  const std::vector<Case> cases{
      {"a line feed in a folder's name", {odd.string()}, {odd}},
      {"the same among others", {files + "/c.txt", odd.string(), files + "/a b.txt"},
       {d.files / "c.txt", odd, d.files / "a b.txt"}},
      {"outside the folder of the first", {files + "/c.txt", "/etc/passwd"}, {d.files / "c.txt"}},
      {"not as GTK prints a path", {files + "/../files/c.txt", files + "//c.txt", files + "/./c.txt"}, {}},
  };
  xdirs::testing::TempDir bin;
  for (const Case& c : cases) {
    ZenityStub zenity(bin.path(), c.answer, 0);
    const PathPromptAnswer chosen = d.open({.files = true, .directories = false, .multiple = true, .prompt = {}});
    ASSERT_TRUE(chosen.has_value()) << c.label << ": " << chosen.error().report();
    ASSERT_TRUE(chosen->has_value()) << c.label;
    EXPECT_EQ(**chosen, c.chosen) << c.label;
  }

  // A save takes the same line feed in its folder. The folder exists but the file does not, which
  // is fine for a new path.
  ZenityStub zenity(bin.path(), {odd.parent_path().string() + "/new name"}, 0);
  const NewPathAnswer saved = d.save(odd.parent_path(), "new name");
  ASSERT_TRUE(saved.has_value()) << saved.error().report();
  EXPECT_EQ(*saved, odd.parent_path() / "new name");
}

TEST(FileDialogs, WithNeitherPortalNorZenityTheErrorSaysSo) {
  Dialogs d;
  xdirs::testing::TempDir empty;
  // An empty folder as PATH hides any zenity installed on the machine, and no FakePortal is
  // running, so both prompts run out of backends.
  const xlog::testing::ScopedEnv path("PATH", empty.path().string());
  const PathPromptAnswer opened = d.open({});
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error().message(), "no file dialog is available");
  const NewPathAnswer saved = d.save(d.files, "x.txt");
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().message(), "no file dialog is available");
}

// zenity itself, on the test's X server: Return confirms the name it was given.
Future<int> confirm_with_return() {
  // Only the dialog is visible; zenity's other windows never map.
  co_return testing::run_x_tool({"xdotool", "search", "--sync", "--onlyvisible", "--class", "zenity", "windowfocus",
                                 "--sync", "key", "Return"});
}

TEST(FileDialogs, TheRealZenityReturnsItsPreselectedFileWhenReturnIsPressed) {
  testing::x_server();
  Dialogs d;
  // "picked.txt" is not among the fixture's files, so Return meets no question about overwriting,
  // which would keep the dialog open.
  auto saving = d.dialogs.prompt_for_new_path(d.files, "picked.txt", "");
  // xdotool blocks until the dialog's window appears, so it runs in the background while the loop
  // goes on serving the dialog.
  auto pressing = zuda::executor::BackgroundExecutor(d.loop.dispatcher()).spawn(confirm_with_return());
  const NewPathAnswer saved = d.answer(std::move(saving));
  ASSERT_TRUE(saved.has_value()) << saved.error().report();
  EXPECT_EQ(*saved, d.files / "picked.txt");
  // The first answer() stops the loop once the dialog is done, perhaps before xdotool has ended.
  // Running the loop again collects its exit status, where 0 means the key was sent.
  EXPECT_EQ(d.answer(std::move(pressing)), 0);
}

}  // namespace
}  // namespace zuda_x11
