/*
 * Runs a program as a child process and lets a test observe it from outside: through its output,
 * its exit status, its windows on the X server, and the config and database files it leaves. A run
 * owns the child, a pidfd that reports its exit and the read end of a pipe that carries both its
 * stdout and stderr; output is collected only while one of the waiting methods runs. The waits
 * block in poll up to a deadline of kProgramBound rather than sleeping and retrying. The file
 * helpers find their paths through the XDG variables of the test's own process.
 */
#include "lomira_ai_chat/testing/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string_view>

#include "lomira_ai_chat/chat_app/app_config_state_json.h"
#include "lomira_ui/xapp/app_config.h"
#include "xstd/json/codec.h"
#include "xlog/fatal.h"
#include "zuda_gl/testing/gl_test_device.h"
#include "zuda_x11/testing/x_server.h"

extern char** environ;

namespace lomira_ai_chat::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Never negative, since poll takes a negative timeout as no limit at all; a passed deadline gives
// 0, which makes poll look once and return.
int milliseconds_until(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Starts from this process's variables and applies the changes on top: a value sets or replaces a
// variable, an empty optional removes it. The map leaves one entry per name.
std::vector<std::string> child_environment(const EnvChanges& changes) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    // Only the first equals sign separates, so "A=b=c" is the variable A with the value "b=c".
    const auto equals = text.find('=');
    if (equals != std::string_view::npos) variables[std::string(text.substr(0, equals))] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : changes) {
    if (value) {
      variables[name] = *value;
    } else {
      variables.erase(name);
    }
  }
  std::vector<std::string> lines;
  for (const auto& [name, value] : variables) lines.push_back(name + "=" + value);
  return lines;
}

// xcb hands out replies allocated with malloc, which the caller must release with free.
template <typename T>
using XReply = std::unique_ptr<T, decltype(&std::free)>;

struct XConnection {
  XConnection() : xcb(xcb_connect(nullptr, nullptr)) {
    // xcb_connect returns a connection object even when it fails, so the error has to be asked
    // for; a null check would not notice it.
    if (xcb_connection_has_error(xcb) != 0) xlog::fatal("cannot reach the test's X server");
  }
  ~XConnection() { xcb_disconnect(xcb); }
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  // The 0 asks the server to create the atom if it does not exist yet, so a name nobody has used
  // still gives a valid atom. XCB_ATOM_NONE means the request itself failed.
  xcb_atom_t atom(std::string_view name) const {
    XReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(xcb, xcb_intern_atom(xcb, 0, static_cast<std::uint16_t>(name.size()), name.data()),
                              nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  }
  std::string atom_name(xcb_atom_t atom) const {
    XReply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(xcb, xcb_get_atom_name(xcb, atom), nullptr),
                                           &std::free);
    if (!reply) return {};
    return std::string(xcb_get_atom_name_name(reply.get()),
                       static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
  }
  // The property's raw bytes; none when the window lacks it.
  std::optional<std::string> property(xcb_window_t window, std::string_view name) const {
    // The length is counted in units of four bytes, so at most 16384 bytes are fetched and a
    // longer value is cut there.
    XReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(xcb, xcb_get_property(xcb, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
                               nullptr),
        &std::free);
    if (!reply || reply->type == XCB_ATOM_NONE) return std::nullopt;
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
  }
  // For properties made of 32-bit values. A missing property gives an empty list, so callers check
  // the size before they index; bytes beyond the last whole value are dropped.
  std::vector<std::uint32_t> cardinals(xcb_window_t window, std::string_view name) const {
    const std::optional<std::string> bytes = property(window, name);
    std::vector<std::uint32_t> values(bytes ? bytes->size() / 4 : 0);
    if (bytes) std::memcpy(values.data(), bytes->data(), values.size() * 4);
    return values;
  }

  xcb_connection_t* xcb;
};

}  // namespace

// ---------------------------------------------------------------------------
// ProgramRun

ProgramRun ProgramRun::start(const EnvChanges& changes) {
  return spawn(LOMIRA_AI_CHAT_PROGRAM, {LOMIRA_AI_CHAT_PROGRAM}, changes);
}

// Runs one test of this same executable in a process of its own. Disabled tests are allowed to
// run, so a case that only makes sense as a child can be marked disabled and stay out of the
// normal run.
ProgramRun ProgramRun::start_suite_case(std::string_view test, const EnvChanges& changes) {
  std::error_code error;
  const std::filesystem::path suite = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) xlog::fatal("cannot find the suite's own executable");
  return spawn(suite, {suite.string(), "--gtest_filter=" + std::string(test), "--gtest_also_run_disabled_tests"},
               changes);
}

ProgramRun ProgramRun::start_other(const std::vector<std::string>& command, const EnvChanges& changes) {
  if (command.empty()) xlog::fatal("start_other needs a program to start");
  return spawn(command.front(), command, changes);
}

ProgramRun ProgramRun::spawn(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                             const EnvChanges& changes) {
  // Both calls come before child_environment copies environ, so any variable they set reaches the
  // child.
  zuda_x11::testing::x_server();
  zuda_gl::testing::set_up_test_rendering();
  int ends[2];
  // Close-on-exec keeps the pipe's own descriptors out of the child. The copies that dup2 makes on
  // stdout and stderr do not carry the flag and stay open.
  if (::pipe2(ends, O_CLOEXEC) != 0) xlog::fatal("cannot make a pipe for the program's output");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
  const std::vector<std::string> environment = child_environment(changes);
  // The pointers lead into the strings of environment and arguments, which must stay alive and
  // unchanged until posix_spawnp returns.
  std::vector<char*> envp;
  for (const std::string& line : environment) envp.push_back(const_cast<char*>(line.c_str()));
  envp.push_back(nullptr);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // A bare name is looked up on PATH.
  const int started = ::posix_spawnp(&pid, executable.c_str(), &actions, nullptr, argv.data(), envp.data());
  // The parent gives up its write end as well: while it held one, reading would never reach the
  // end of the output after the child exits.
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  if (started != 0) xlog::fatal("cannot start " + executable.string());
  // A pidfd becomes readable when the process exits, so one poll can watch for exit and output
  // together. The child is not reaped yet, so its pid still names it even if it has already ended.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) xlog::fatal("cannot watch " + executable.string());
  return ProgramRun(pid, pidfd, ends[0]);
}

// The source is left with -1 everywhere, so its destructor neither kills the child nor closes
// descriptors that now belong to the new object.
ProgramRun::ProgramRun(ProgramRun&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      pidfd_(std::exchange(other.pidfd_, -1)),
      output_fd_(std::exchange(other.output_fd_, -1)),
      output_(std::move(other.output_)) {}

ProgramRun::~ProgramRun() {
  // A pid still set means the child was not reaped: it is killed and waited for, so no process or
  // zombie outlives the object.
  if (pid_ >= 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (pidfd_ >= 0) ::close(pidfd_);
  if (output_fd_ >= 0) ::close(output_fd_);
}

// Appends one chunk of up to 16384 bytes. True means more may follow, which includes an
// interrupted read; false means the end of the output or an error. It can block, so callers poll
// first or know that the child has exited.
bool ProgramRun::read_output() {
  char buffer[1 << 14];
  const ssize_t read = ::read(output_fd_, buffer, sizeof buffer);
  if (read < 0) return errno == EINTR || errno == EAGAIN;
  output_.append(buffer, static_cast<std::size_t>(read));
  return read > 0;
}

// Searches everything collected so far, so text that was printed before the call counts too. Gives
// up at the deadline or when the output ends.
bool ProgramRun::wait_for_output(std::string_view text) {
  const auto deadline = Clock::now() + kProgramBound;
  while (output_.find(text) == std::string::npos) {
    pollfd readable{.fd = output_fd_, .events = POLLIN, .revents = 0};
    if (::poll(&readable, 1, milliseconds_until(deadline)) != 1) return false;
    if (!read_output()) return output_.find(text) != std::string::npos;
  }
  return true;
}

// Returns nothing when the child was already reaped or is still running at the deadline. In the
// second case pid_ is kept, so a later wait or kill still works.
std::optional<int> ProgramRun::wait() {
  if (pid_ < 0) return std::nullopt;
  const auto deadline = Clock::now() + kProgramBound;
  // Keep reading, so a program that writes much never blocks on the pipe.
  bool output_open = true;
  while (true) {
    pollfd watched[] = {{.fd = pidfd_, .events = POLLIN, .revents = 0},
                        {.fd = output_fd_, .events = POLLIN, .revents = 0}};
    // Once the output has ended only the pidfd is polled; a closed pipe reports POLLHUP at once
    // each time and would turn the loop into a busy one.
    const int ready = ::poll(watched, output_open ? 2 : 1, milliseconds_until(deadline));
    if (ready <= 0) return std::nullopt;
    if (output_open && (watched[1].revents & (POLLIN | POLLHUP)) != 0) output_open = read_output();
    if ((watched[0].revents & POLLIN) != 0) break;
  }
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // Cleared once reaped, because the system may give the number to another process, which the
  // destructor would then kill.
  pid_ = -1;
  // What the child wrote just before it exited may still sit in the pipe.
  while (output_open && read_output()) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // Death by a signal is reported as a shell does it: SIGKILL, signal 9, gives 137.
  return 128 + WTERMSIG(status);
}

// A running child ends with 137. One that had already exited but was not waited for ignores the
// signal and gives its own exit code.
std::optional<int> ProgramRun::kill() {
  if (pid_ >= 0) ::kill(pid_, SIGKILL);
  return wait();
}

// ---------------------------------------------------------------------------
// The X server's view

bool wait_for_message(const zuda_x11::testing::RecordingWindowManager& wm, std::string_view type) {
  return wm.wait_for_messages(
      [&](const zuda_x11::testing::RecordingWindowManager::Messages& messages) {
        // One message of the type anywhere in the list is enough; its order among the others does
        // not matter.
        for (const auto& message : messages) {
          if (message.type == type) return true;
        }
        return false;
      },
      std::chrono::duration_cast<std::chrono::milliseconds>(kProgramBound));
}

// Looks at the direct children of the first screen's root and keeps those with a _NET_WM_NAME,
// even an empty one. A window may vanish between two requests: without a title it is skipped,
// without geometry it keeps the default position and size.
std::vector<MainWindow> titled_windows() {
  const XConnection x;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x.xcb)).data->root;
  XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x.xcb, xcb_query_tree(x.xcb, root), nullptr), &std::free);
  std::vector<MainWindow> windows;
  if (!tree) return windows;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
    const xcb_window_t id = children[i];
    const std::optional<std::string> title = x.property(id, "_NET_WM_NAME");
    if (!title) continue;
    MainWindow window;
    window.id = id;
    window.title = *title;
    XReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(x.xcb, xcb_get_geometry(x.xcb, id), nullptr),
                                             &std::free);
    if (geometry) {
      window.x = geometry->x;
      window.y = geometry->y;
      window.width = geometry->width;
      window.height = geometry->height;
    }
    // WM_SIZE_HINTS: flags, then x, y, width, height, min width, min height, ...
    constexpr std::uint32_t kMinSize = 1u << 4;
    const std::vector<std::uint32_t> hints = x.cardinals(id, "WM_NORMAL_HINTS");
    // The minimum size is at indexes 5 and 6, so seven values are needed, and it counts only when
    // its flag is set.
    if (hints.size() >= 7 && (hints[0] & kMinSize) != 0) {
      window.min_size = std::pair(static_cast<int>(hints[5]), static_cast<int>(hints[6]));
    }
    // NUL-terminated names, one after the other.
    if (const std::optional<std::string> names = x.property(id, "WM_CLASS")) {
      std::string_view rest = *names;
      while (!rest.empty()) {
        // A last name without its NUL ends at the end of the data. The bytes of "a", NUL, "b", NUL
        // give the two names "a" and "b" and no empty third one.
        const std::size_t end = std::min(rest.find('\0'), rest.size());
        window.wm_class.emplace_back(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
      }
    }
    // Motif hints: flags, functions, decorations, ...; flag 2 says the
    // decorations field counts.
    const std::vector<std::uint32_t> motif = x.cardinals(id, "_MOTIF_WM_HINTS");
    // A window without the property, or with the flag unset, counts as decorated.
    window.undecorated = motif.size() >= 3 && (motif[0] & 2u) != 0 && motif[2] == 0;
    for (const std::uint32_t state : x.cardinals(id, "_NET_WM_STATE")) window.states.push_back(x.atom_name(state));
    if (const std::vector<std::uint32_t> pid = x.cardinals(id, "_NET_WM_PID"); !pid.empty()) window.pid = pid.front();
    windows.push_back(std::move(window));
  }
  return windows;
}

std::filesystem::path app_data_dir() {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home == nullptr) xlog::fatal("the tests run with XDG_DATA_HOME set (secret-service-session)");
  return std::filesystem::path(data_home) / "Lomira-AI-Chat";
}

std::filesystem::path app_database_file() { return app_data_dir() / "db" / "main.sqlite"; }

// The folder here is spelled in lower case, unlike the one under the data home.
std::filesystem::path app_config_file() {
  const char* config_home = std::getenv("XDG_CONFIG_HOME");
  if (config_home == nullptr) xlog::fatal("the tests run with XDG_CONFIG_HOME set (secret-service-session)");
  return std::filesystem::path(config_home) / "lomira-ai-chat" / "app_config.json";
}

namespace {

// Nothing only when the file cannot be opened; an empty file gives an empty string.
std::optional<std::string> file_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

}  // namespace

void write_app_config(const chat_app::AppConfigState& config) {
  std::filesystem::create_directories(app_config_file().parent_path());
  // The temporary stream is closed at the end of this statement, so the bytes have been handed to
  // the system when the function returns.
  std::ofstream(app_config_file()) << lomira_ui::xapp::app_config_bytes(config);
}

// A missing file and one that does not parse both give nothing, so a waiting caller that meets a
// half-written file simply looks again at the next change.
std::optional<chat_app::AppConfigState> saved_app_config() {
  const std::optional<std::string> text = file_text(app_config_file());
  if (!text) return std::nullopt;
  auto record = xstd::json::from_str<chat_app::AppConfigState>(*text);
  if (!record) return std::nullopt;
  return *std::move(record);
}

// Checks once at the start and again after each burst of changes directly inside the folder;
// subfolders are not watched. The folder is created first because a watch needs it to exist.
bool wait_for_change(const std::filesystem::path& folder, const std::function<bool()>& holds) {
  const auto deadline = Clock::now() + kProgramBound;
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  // Non-blocking, so the draining read below stops when the queue is empty. Only writes, creations
  // and moves into the folder are watched, so merely reading a file in holds does not wake the
  // loop.
  const int watcher = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watcher < 0) xlog::fatal("cannot watch files");
  // Watched before the first look, so no change falls between the two.
  if (::inotify_add_watch(watcher, folder.c_str(), IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE) < 0) {
    ::close(watcher);
    xlog::fatal("cannot watch " + folder.string());
  }
  bool held = false;
  while (true) {
    if (holds()) {
      held = true;
      break;
    }
    pollfd changed{.fd = watcher, .events = POLLIN, .revents = 0};
    if (::poll(&changed, 1, milliseconds_until(deadline)) != 1) break;
    char events[4096];
    // Drains the queue without looking at the events, as any of them leads to the same new check;
    // left unread, they would make the next poll return at once.
    while (::read(watcher, events, sizeof events) > 0) {
    }
  }
  ::close(watcher);
  return held;
}

bool wait_for_saved_app_config(const std::function<bool(const chat_app::AppConfigState&)>& holds) {
  // The folder is watched rather than the file, which may not exist yet or may be replaced by a
  // rename.
  return wait_for_change(app_config_file().parent_path(), [&] {
    const std::optional<chat_app::AppConfigState> config = saved_app_config();
    return config && holds(*config);
  });
}

// Gives the first column of the first row. A NULL there becomes an empty string, while a failed
// open, a failed statement or no row gives nothing. The database is opened read-only, so a missing
// one is not created.
std::optional<std::string> query_text(const std::filesystem::path& database, const char* statement) {
  sqlite3* connection = nullptr;
  if (sqlite3_open_v2(database.c_str(), &connection, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // A failed open can still leave a connection object that has to be closed.
    sqlite3_close(connection);
    return std::nullopt;
  }
  sqlite3_stmt* query = nullptr;
  std::optional<std::string> value;
  if (sqlite3_prepare_v2(connection, statement, -1, &query, nullptr) == SQLITE_OK &&
      sqlite3_step(query) == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(query, 0);
    // Copied here because the text belongs to the statement and is gone once that is finalized.
    value = text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
  }
  sqlite3_finalize(query);
  sqlite3_close(connection);
  return value;
}

void execute_sql(const std::filesystem::path& database, std::string_view statements) {
  sqlite3* connection = nullptr;
  char* message = nullptr;
  // One transaction makes the statements apply together or not at all: if one fails, COMMIT is not
  // reached and closing the connection rolls the rest back.
  const std::string transaction = "BEGIN; " + std::string(statements) + "; COMMIT;";
  if (sqlite3_open_v2(database.c_str(), &connection, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
      sqlite3_exec(connection, transaction.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    // A failed open leaves message null, so the reason comes from the connection. Either text must
    // be copied before it is freed or the connection closed.
    const std::string reason = message != nullptr ? message : sqlite3_errmsg(connection);
    sqlite3_free(message);
    sqlite3_close(connection);
    xlog::fatal("cannot write " + database.string() + ": " + reason);
  }
  sqlite3_close(connection);
}

}  // namespace lomira_ai_chat::testing
