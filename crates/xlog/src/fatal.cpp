#include "xlog/fatal.h"

#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "xlog/line_logger.h"

namespace xlog {
namespace {

// A backtrace line names the frame's function and the module with the offset
// into it, which addr2line turns into a file and line. The executables export
// no symbols (a dynamic symbol table of every function would cost each start
// its loading), so the executable's functions are found in its own symbol
// table, read from the file; a shared library's come from the dynamic loader.

// The deepest call stack a backtrace shows.
constexpr int kBacktraceFrames = 128;
// The longest line of a frame (a mangled template's name can take kilobytes).
constexpr std::size_t kLineSize = 4096;

struct Symbol {
  std::string_view name;
  std::uintptr_t offset = 0;  // from the symbol's start
};

// The executable's symbol table (.symtab), mapped from /proc/self/exe on the
// first backtrace and never unmapped (another thread may be writing its own
// backtrace while the process exits); empty when the file has none (stripped).
class ExecutableSymbols {
 public:
  static const ExecutableSymbols& instance() {
    static const ExecutableSymbols symbols;
    return symbols;
  }

  // The function holding `address`, an address in the file's own terms (the
  // run-time address less the load bias).
  std::optional<Symbol> find(std::uintptr_t address) const {
    for (const Elf64_Sym& symbol : symbols_) {
      if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_value > address ||
          address - symbol.st_value >= symbol.st_size || symbol.st_name >= names_.size()) {
        continue;
      }
      return Symbol{.name = names_.data() + symbol.st_name, .offset = address - symbol.st_value};
    }
    return std::nullopt;
  }

 private:
  ExecutableSymbols() {
    const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat file {};
    if (::fstat(fd, &file) == 0 && file.st_size > static_cast<off_t>(sizeof(Elf64_Ehdr))) {
      void* mapped = ::mmap(nullptr, static_cast<std::size_t>(file.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (mapped != MAP_FAILED) {
        bytes_ = {static_cast<const std::byte*>(mapped), static_cast<std::size_t>(file.st_size)};
      }
    }
    ::close(fd);
    read_symbol_table();
  }
  ExecutableSymbols(const ExecutableSymbols&) = delete;
  ExecutableSymbols& operator=(const ExecutableSymbols&) = delete;

  // The part of the file a header names, or empty when it lies outside.
  std::span<const std::byte> part(std::uint64_t offset, std::uint64_t size) const {
    if (offset > bytes_.size() || size > bytes_.size() - offset) return {};
    return bytes_.subspan(offset, size);
  }

  void read_symbol_table() {
    if (bytes_.size() < sizeof(Elf64_Ehdr) || std::memcmp(bytes_.data(), ELFMAG, SELFMAG) != 0 ||
        static_cast<unsigned char>(bytes_[EI_CLASS]) != ELFCLASS64) {
      return;
    }
    Elf64_Ehdr header;
    std::memcpy(&header, bytes_.data(), sizeof header);
    const auto sections = part(header.e_shoff, std::uint64_t{header.e_shnum} * sizeof(Elf64_Shdr));
    if (sections.empty() || header.e_shentsize != sizeof(Elf64_Shdr)) return;
    const std::span<const Elf64_Shdr> table(reinterpret_cast<const Elf64_Shdr*>(sections.data()), header.e_shnum);
    for (const Elf64_Shdr& section : table) {
      if (section.sh_type != SHT_SYMTAB || section.sh_entsize != sizeof(Elf64_Sym) || section.sh_link >= table.size()) {
        continue;
      }
      const auto symbols = part(section.sh_offset, section.sh_size);
      const Elf64_Shdr& strings = table[section.sh_link];
      const auto names = part(strings.sh_offset, strings.sh_size);
      if (symbols.empty() || names.empty() || std::to_integer<char>(names.back()) != '\0') return;
      symbols_ = {reinterpret_cast<const Elf64_Sym*>(symbols.data()), symbols.size() / sizeof(Elf64_Sym)};
      names_ = {reinterpret_cast<const char*>(names.data()), names.size()};
      return;
    }
  }

  std::span<const std::byte> bytes_;
  std::span<const Elf64_Sym> symbols_;
  std::string_view names_;
};

// "#3 _ZN2ns8functionEi+0x1c (/path/to/module+0x1a2b)", or "#3 ?? (…)" where no
// symbol covers the address, written into `buffer` (a line too long for it is
// cut, and still ends the line). Nothing is allocated: the stack may be
// written where the heap is not to be trusted.
std::string_view frame_line(std::span<char> buffer, int index, void* return_address) {
  // A return address may lie just past its call, at the start of the next
  // function when the callee never returns: the call itself is one byte back.
  const auto address = reinterpret_cast<std::uintptr_t>(return_address) - 1;
  Dl_info module{};
  link_map* map = nullptr;
  const bool known = ::dladdr1(reinterpret_cast<void*>(address), &module, reinterpret_cast<void**>(&map),
                               RTLD_DL_LINKMAP) != 0 &&
                     map != nullptr;
  std::optional<Symbol> symbol;
  if (known && module.dli_sname != nullptr) {
    symbol = Symbol{.name = module.dli_sname, .offset = address - reinterpret_cast<std::uintptr_t>(module.dli_saddr)};
  } else if (known && map->l_name != nullptr && map->l_name[0] == '\0') {  // the executable itself
    symbol = ExecutableSymbols::instance().find(address - map->l_addr);
  }
  const std::size_t room = buffer.size() - 1;  // the line's end
  char* end = fmt::format_to_n(buffer.data(), room, "#{} ", index).out;
  const auto left = [&] { return room - std::min(room, static_cast<std::size_t>(end - buffer.data())); };
  if (symbol) {
    end = fmt::format_to_n(end, left(), "{}+{:#x}", symbol->name, symbol->offset).out;
  } else {
    end = fmt::format_to_n(end, left(), "??").out;
  }
  if (known) {
    const char* file = map->l_name[0] == '\0' ? module.dli_fname : map->l_name;
    end = fmt::format_to_n(end, left(), " ({}+{:#x})", file, address - map->l_addr).out;
  } else {
    end = fmt::format_to_n(end, left(), " ({:#x})", address).out;
  }
  end = std::min(end, buffer.data() + room);
  *end++ = '\n';
  return {buffer.data(), static_cast<std::size_t>(end - buffer.data())};
}

// Calls `write` with each frame's line, innermost first, from this function's
// caller on.
template <typename Write>
__attribute__((noinline)) void each_frame(Write write) {
  std::array<void*, kBacktraceFrames> frames{};
  const int count = ::backtrace(frames.data(), kBacktraceFrames);
  std::array<char, kLineSize> line;
  for (int i = 1; i < count; ++i) write(frame_line(line, i - 1, frames[i]));
}

}  // namespace

void write_backtrace() { write_backtrace(STDERR_FILENO); }

void write_backtrace(int fd) {
  each_frame([fd](std::string_view line) {
    while (!line.empty()) {
      const ssize_t written = ::write(fd, line.data(), line.size());
      if (written <= 0) return;
      line.remove_prefix(static_cast<std::size_t>(written));
    }
  });
}

std::string backtrace_text() {
  std::string text;
  each_frame([&text](std::string_view line) { text.append(line); });
  return text;
}

void fatal(std::string_view message, Location caller) {
  const auto target = target_of_path(caller.file);
  const Record record{
      .level = Level::Error,
      .target = target.value_or(std::string_view{}),
      .module_path = target,
      .file = caller.file,
      .line = caller.line,
      .message = message,
  };
  const auto now = WallClock::now();
  const auto line = format_line(record, line_logger_start().value_or(now), now);
  std::fflush(stdout);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputs("stack backtrace:\n", stderr);
  std::fflush(stderr);
  write_backtrace();
  std::abort();
}

}  // namespace xlog
