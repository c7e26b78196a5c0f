#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "selection.h"
#include "xdirs/testing/temp_dir.h"
#include "zuda/clipboard/clipboard_item.h"
#include "zuda/future/future.h"
#include "zuda_gl/testing/gl_test_device.h"
#include "zuda_x11/linux_platform.h"
#include "zuda_x11/testing/xclip.h"
#include "x11_test_support.h"
// Last: Xlib's macros must not meet the headers above.
#include <X11/Xlib.h>

namespace zuda_x11 {
namespace {

using ::testing::IsSupersetOf;
using zuda::clipboard::ClipboardItem;
using zuda::clipboard::ClipboardString;
using zuda::future::Future;

// Runs `work` on a thread of the background executor.
template <typename F>
Future<std::invoke_result_t<F>> off_loop(F work) {
  co_return work();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// A text of `size` bytes mixing one- to four-byte characters.
std::string big_text(std::size_t size) {
  const std::string pattern = "line \xC3\xA9\xE2\x98\x95\xF0\x9F\x92\xAC of the big text\n";
  std::string text;
  while (text.size() + pattern.size() <= size) text += pattern;
  text.append(size - text.size(), 'x');
  return text;
}

// The application on the test's X server, and what its clipboard script saw.
struct ClipboardRun {
  xdirs::testing::TempDir temp;
  std::unique_ptr<LinuxPlatform> platform;
  std::optional<ClipboardItem> own_read;
  std::map<std::string, std::optional<std::string>> xclip_read;
  std::optional<ClipboardItem> after_replacement;
  std::optional<ClipboardItem> latin1_read;
  std::string big_sent;
  std::optional<std::string> big_read_by_xclip;
  std::string big_from_xclip;
  std::optional<ClipboardItem> big_read;

  ClipboardRun() {
    testing::x_server();
    zuda_gl::testing::set_up_test_rendering();
    platform = LinuxPlatform::open_or_exit(LinuxPlatform::Options{temp.path()});
  }

  void run(Future<void> (*script)(ClipboardRun*)) {
    platform->run([&] { platform->foreground_executor().spawn(script(this)).detach(); });
  }

  template <typename F>
  auto blocking(F work) {
    return platform->background_executor().spawn(off_loop(std::move(work)));
  }
};

Future<void> share_with_another_program(ClipboardRun* run) {
  LinuxPlatform& platform = *run->platform;
  const ClipboardItem copied({ClipboardString{"caf\xC3\xA9 \xE2\x98\x95", R"({"rich":true})"}});
  platform.write_to_clipboard(copied);
  run->own_read = platform.read_from_clipboard();
  for (const char* target : {"UTF8_STRING", "text/plain;charset=utf-8", "STRING", "ruz-metadata", "TARGETS",
                             "image/png"}) {
    std::optional<std::string> read = co_await run->blocking([target] { return testing::xclip_output(target); });
    run->xclip_read[target] = std::move(read);
  }
  {
    // Another program takes the clipboard with a text of its own.
    auto owner = co_await run->blocking([] { return std::make_unique<testing::XclipOwner>("from elsewhere"); });
    run->after_replacement = platform.read_from_clipboard();
  }
  {
    auto owner = co_await run->blocking([] { return std::make_unique<testing::XclipOwner>("caf\xE9", "STRING"); });
    run->latin1_read = platform.read_from_clipboard();
  }
  platform.quit();
}

TEST(X11Clipboard, AnotherProgramReadsEachTargetAndItsOwnTextReplacesTheMetadata) {
  ClipboardRun run;
  run.run(share_with_another_program);
  EXPECT_EQ(run.own_read, ClipboardItem({ClipboardString{"caf\xC3\xA9 \xE2\x98\x95", R"({"rich":true})"}}))
      << "this process reads its own clipboard with the metadata";
  EXPECT_EQ(run.xclip_read["UTF8_STRING"], "caf\xC3\xA9 \xE2\x98\x95");
  EXPECT_EQ(run.xclip_read["text/plain;charset=utf-8"], "caf\xC3\xA9 \xE2\x98\x95");
  EXPECT_EQ(run.xclip_read["STRING"], "caf\xE9 ?") << "Latin-1, with what it lacks replaced";
  EXPECT_EQ(run.xclip_read["ruz-metadata"], R"({"rich":true})");
  EXPECT_EQ(run.xclip_read["image/png"], std::nullopt) << "a target the clipboard lacks is refused";
  ASSERT_TRUE(run.xclip_read["TARGETS"]);
  EXPECT_THAT(lines_of(*run.xclip_read["TARGETS"]),
              IsSupersetOf({"TARGETS", "UTF8_STRING", "text/plain;charset=utf-8", "STRING", "ruz-text-hash",
                            "ruz-metadata"}));
  EXPECT_EQ(run.after_replacement, ClipboardItem::new_string("from elsewhere")) << "no metadata from before";
  EXPECT_EQ(run.latin1_read, ClipboardItem::new_string("caf\xC3\xA9")) << "a Latin-1 owner's text";
}

Future<void> move_big_texts(ClipboardRun* run) {
  LinuxPlatform& platform = *run->platform;
  run->big_sent = big_text(5 << 20);
  platform.write_to_clipboard(ClipboardItem::new_string(run->big_sent));
  std::optional<std::string> read = co_await run->blocking([] { return testing::xclip_output("UTF8_STRING"); });
  run->big_read_by_xclip = std::move(read);
  run->big_from_xclip = big_text((5 << 20) + 3);
  auto owner = co_await run->blocking([run] { return std::make_unique<testing::XclipOwner>(run->big_from_xclip); });
  run->big_read = platform.read_from_clipboard();
  platform.quit();
}

TEST(X11Clipboard, FiveMebibytesCrossInIncrementsBothWays) {
  ClipboardRun run;
  run.run(move_big_texts);
  ASSERT_TRUE(run.big_read_by_xclip);
  EXPECT_EQ(run.big_read_by_xclip->size(), run.big_sent.size());
  EXPECT_TRUE(*run.big_read_by_xclip == run.big_sent) << "xclip read the application's text whole";
  ASSERT_TRUE(run.big_read && run.big_read->text());
  EXPECT_EQ(run.big_read->text()->size(), run.big_from_xclip.size());
  EXPECT_TRUE(*run.big_read->text() == run.big_from_xclip) << "the application read xclip's text whole";
}

// The primary selection and the clipboard are two selections: each keeps
// its own text, both ways across programs.
struct PrimaryRun {
  std::optional<std::string> primary_by_xclip;
  std::optional<std::string> clipboard_by_xclip;
  std::optional<ClipboardItem> primary_from_xclip;
  std::optional<ClipboardItem> clipboard_kept;
};

Future<void> share_the_primary_selection(ClipboardRun* run, PrimaryRun* seen) {
  LinuxPlatform& platform = *run->platform;
  platform.write_to_clipboard(ClipboardItem::new_string("copied"));
  platform.write_to_primary(ClipboardItem::new_string("sel"));
  // A selection growing as it is made: the latest text is what is served.
  platform.write_to_primary(ClipboardItem::new_string("selected \xE2\x98\x95"));
  seen->primary_by_xclip = co_await run->blocking([] { return testing::xclip_output("UTF8_STRING", "primary"); });
  seen->clipboard_by_xclip = co_await run->blocking([] { return testing::xclip_output("UTF8_STRING"); });
  {
    auto owner = co_await run->blocking(
        [] { return std::make_unique<testing::XclipOwner>("chosen elsewhere", "UTF8_STRING", "primary"); });
    seen->primary_from_xclip = platform.read_from_primary();
    seen->clipboard_kept = platform.read_from_clipboard();
  }
  platform.quit();
}

TEST(X11Clipboard, ThePrimarySelectionIsSharedApartFromTheClipboard) {
  ClipboardRun run;
  PrimaryRun seen;
  run.platform->run([&] { run.platform->foreground_executor().spawn(share_the_primary_selection(&run, &seen)).detach(); });
  EXPECT_EQ(seen.primary_by_xclip, "selected \xE2\x98\x95");
  EXPECT_EQ(seen.clipboard_by_xclip, "copied");
  EXPECT_EQ(seen.primary_from_xclip, ClipboardItem::new_string("chosen elsewhere"));
  EXPECT_EQ(seen.clipboard_kept, ClipboardItem::new_string("copied")) << "another program's selection is not a copy";
}

// Two processes of the application, each with its own connection: the
// metadata travels with the text.
TEST(X11Clipboard, MetadataTravelsToAnotherProcessOfTheApplication) {
  testing::x_server();
  const ClipboardItem copied({ClipboardString{"rich text", R"({"spans":[1,2]})"}});
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    // The other process: writes, says so, serves until it loses the clipboard.
    ::close(ready[0]);
    auto connection = XConnection::open();
    if (!connection) ::_exit(2);
    auto selections = Selections::open(**connection, {.wait = kXBound});
    if (!selections) ::_exit(3);
    (*connection)->set_event_handler([&](XEvent& event) { (*selections)->handle(event); });
    (*selections)->write_clipboard(copied);
    // A round trip: the server owns up to the new owner before the reader asks.
    std::free(xcb_get_input_focus_reply((*connection)->xcb(), xcb_get_input_focus((*connection)->xcb()), nullptr));
    if (::write(ready[1], "x", 1) != 1) ::_exit(4);
    const xcb_atom_t clipboard = (*selections)->atoms().clipboard;
    const bool lost = drain_until(**connection, [&] {
      xcb_connection_t* xcb = (*connection)->xcb();
      xcb_get_selection_owner_reply_t* reply =
          xcb_get_selection_owner_reply(xcb, xcb_get_selection_owner(xcb, clipboard), nullptr);
      const bool owner = reply != nullptr && reply->owner == (*selections)->window();
      std::free(reply);
      return !owner;
    });
    ::_exit(lost ? 0 : 5);
  }
  ::close(ready[1]);
  pollfd written{.fd = ready[0], .events = POLLIN, .revents = 0};
  ASSERT_EQ(::poll(&written, 1, static_cast<int>(kXBound.count())), 1);
  ::close(ready[0]);

  auto connection = open_test_connection();
  ASSERT_TRUE(connection);
  // The writer is another process on a loaded machine: its answers may take longer than a user would wait.
  auto selections = Selections::open(*connection, {.wait = kXBound});
  ASSERT_TRUE(selections) << selections.error().report();
  connection->set_event_handler([&](XEvent& event) { (*selections)->handle(event); });
  EXPECT_EQ((*selections)->read_clipboard(), copied);

  (*selections)->write_clipboard(ClipboardItem::new_string("mine now"));
  connection->flush();
  int status = 0;
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer saw its clipboard taken";
}

// Pasting a text too big for one property, again and again: each paste
// reads it whole, asking the owner (which answers any target with its text)
// for nothing it does not list.
TEST(X11Clipboard, ABigTextOfAnotherProgramPastesWholeEachTime) {
  auto connection = open_test_connection();
  ASSERT_TRUE(connection);
  auto selections = Selections::open(*connection, {});
  ASSERT_TRUE(selections) << selections.error().report();
  const std::string text = big_text(1 << 20);
  testing::XclipOwner owner(text);
  for (int paste = 1; paste <= 3; ++paste) {
    const std::optional<ClipboardItem> read = (*selections)->read_clipboard();
    ASSERT_TRUE(read && read->text()) << "paste " << paste;
    EXPECT_EQ(read->text()->size(), text.size()) << "paste " << paste;
    EXPECT_TRUE(*read->text() == text) << "paste " << paste;
  }
}

// Whatever another program sends is capped: a transfer past the limit is
// abandoned, whole (one property) or in increments (INCR), and leaves
// nothing behind that would spoil the next transfer.
TEST(X11Clipboard, ATransferPastTheLimitIsAbandonedAndReadsAsNone) {
  auto connection = open_test_connection();
  ASSERT_TRUE(connection);
  auto selections = Selections::open(*connection, {});
  ASSERT_TRUE(selections) << selections.error().report();
  const SelectionAtoms& atoms = (*selections)->atoms();
  struct Case {
    std::size_t size;
    std::size_t limit;
  };
  for (const Case c : {Case{64 << 10, 16 << 10}, Case{5 << 20, 1 << 20}}) {
    const std::string text = big_text(c.size);
    testing::XclipOwner owner(text);
    const auto whole = (*selections)->convert(atoms.clipboard, atoms.utf8_string, XCB_CURRENT_TIME, c.size);
    ASSERT_TRUE(whole) << c.size;
    EXPECT_EQ(whole->size(), c.size);
    EXPECT_EQ((*selections)->convert(atoms.clipboard, atoms.utf8_string, XCB_CURRENT_TIME, c.limit), std::nullopt)
        << c.size;
    const auto again = (*selections)->convert(atoms.clipboard, atoms.utf8_string, XCB_CURRENT_TIME, c.size);
    ASSERT_TRUE(again) << c.size << ": the owner finished the abandoned transfer";
    EXPECT_TRUE(std::string(again->begin(), again->end()) == text) << c.size;
  }
}

// An owner that never answers: the read gives up after the bounded wait,
// and the events that arrived meanwhile are handled afterwards, in order.
TEST(X11Clipboard, AnOwnerThatNeverAnswersReadsAsNoneAndLeavesOtherEventsQueued) {
  auto connection = open_test_connection();
  ASSERT_TRUE(connection);
  auto selections = Selections::open(*connection, {.wait = std::chrono::milliseconds(300)});
  ASSERT_TRUE(selections) << selections.error().report();
  std::vector<std::uint32_t> messages;
  connection->set_event_handler([&](XEvent& event) {
    if ((*selections)->handle(event)) return;
    if (event.type == ClientMessage) messages.push_back(static_cast<std::uint32_t>(event.xclient.data.l[0]));
  });

  // A silent owner: a client that takes the clipboard and never reads its events.
  auto silent = open_test_connection();
  ASSERT_TRUE(silent);
  xcb_connection_t* xcb = silent->xcb();
  const xcb_window_t owner = xcb_generate_id(xcb);
  xcb_create_window(xcb, 0, owner, silent->root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                    0, nullptr);
  xcb_set_selection_owner(xcb, owner, (*selections)->atoms().clipboard, XCB_CURRENT_TIME);
  for (std::uint32_t n = 1; n <= 3; ++n) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = (*selections)->window();
    message.type = XCB_ATOM_STRING;
    message.data.data32[0] = n;
    xcb_send_event(xcb, 0, (*selections)->window(), XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
  }
  free(xcb_get_input_focus_reply(xcb, xcb_get_input_focus(xcb), nullptr));  // the server has them all

  EXPECT_EQ((*selections)->read_clipboard(), std::nullopt);
  EXPECT_TRUE(messages.empty()) << "nothing else is handled during the wait";
  ASSERT_TRUE(connection->drain());
  EXPECT_EQ(messages, (std::vector<std::uint32_t>{1, 2, 3}));

  // The owner may still answer the first request: the next one names
  // another property for its answer.
  EXPECT_EQ((*selections)->read_clipboard(), std::nullopt);
  free(xcb_get_input_focus_reply(xcb, xcb_get_input_focus(xcb), nullptr));
  std::vector<xcb_atom_t> properties;
  while (xcb_generic_event_t* event = xcb_poll_for_event(xcb)) {
    if ((event->response_type & 0x7F) == XCB_SELECTION_REQUEST) {
      properties.push_back(reinterpret_cast<xcb_selection_request_event_t*>(event)->property);
    }
    free(event);
  }
  ASSERT_EQ(properties.size(), 2u);
  EXPECT_NE(properties[0], properties[1]);
}

}  // namespace
}  // namespace zuda_x11
