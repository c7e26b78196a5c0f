// icon_set: writes the enumeration of an icon set and its name tables.
//
//   icon_set NAMESPACE PREFIX WIDTH RULE NAMES OUT_DIR
//
// NAMES holds one published icon name per line ("a-b-2", "arrow-down-0-1").
// RULE says how a member's two names follow from it:
//   published  the published name is the kebab name (and the file's stem);
//              members stand in the order of NAMES;
//   derived    the published name only gives the Display name; the kebab name
//              is derived from the Display name by the kebab rule, and members
//              stand in the byte order of "<kebab name>.svg".
// Either way the Display name is the published name with the first letter of
// every "-"-separated word and every letter right after a digit upper-cased,
// and the "-" removed ("grid-3x3" -> "Grid3X3").
//
// OUT_DIR receives include/NAMESPACE/icon.h (the enumeration, WIDTH bits,
// with display_name, kebab_name and path) and icon_names.cpp. A file that
// would not change is left alone, so its includers do not rebuild.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char to_upper(char c) { return is_lower(c) ? static_cast<char>(c - 'a' + 'A') : c; }
char to_lower(char c) { return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

std::string display_name(std::string_view published) {
  std::string display;
  bool word_start = true;
  for (const char c : published) {
    if (c == '-') {
      word_start = true;
      continue;
    }
    const bool after_digit = !display.empty() && is_digit(display.back());
    display += (word_start || after_digit) ? to_upper(c) : c;
    word_start = false;
  }
  return display;
}

// Cuts `name` into words at every character that is neither a letter nor a
// digit, between a lower-case letter (or a digit after lower-case letters)
// and an upper-case one, and before the last capital of a run of capitals
// that a lower-case letter follows; lower-cases the words and joins them
// with "-" ("ALargeSmall" -> "a-large-small", "Axis3D" -> "axis3-d").
std::string kebab_name(std::string_view name) {
  enum class Mode { None, Lower, Upper };
  std::vector<std::string> words;
  std::string word;
  Mode mode = Mode::None;
  auto end_word = [&] {
    if (!word.empty()) words.push_back(word);
    word.clear();
    mode = Mode::None;
  };
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (!is_lower(c) && !is_upper(c) && !is_digit(c)) {
      end_word();
      continue;
    }
    const char next = i + 1 < name.size() ? name[i + 1] : '\0';
    if ((is_lower(c) || (is_digit(c) && mode == Mode::Lower)) && is_upper(next)) {
      word += c;
      end_word();
      continue;
    }
    if (mode == Mode::Upper && is_upper(c) && is_lower(next)) end_word();
    word += c;
    if (is_lower(c)) mode = Mode::Lower;
    if (is_upper(c)) mode = Mode::Upper;
  }
  end_word();
  std::string kebab;
  for (const std::string& w : words) {
    if (!kebab.empty()) kebab += '-';
    for (const char c : w) kebab += to_lower(c);
  }
  return kebab;
}

struct Member {
  std::string display;
  std::string kebab;
};

[[noreturn]] void fail(const std::string& message) {
  std::cerr << "icon_set: " << message << '\n';
  std::exit(1);
}

void write_if_changed(const std::filesystem::path& path, const std::string& content) {
  {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      const std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (old == content) return;
    }
  }
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) fail("could not write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) fail("usage: icon_set NAMESPACE PREFIX WIDTH RULE NAMES OUT_DIR");
  const std::string ns = argv[1], prefix = argv[2], width = argv[3], rule = argv[4];
  const std::filesystem::path names_file = argv[5], out_dir = argv[6];
  if (rule != "published" && rule != "derived") fail("RULE is \"published\" or \"derived\", not \"" + rule + "\"");
  if (width != "8" && width != "16") fail("WIDTH is 8 or 16");

  std::ifstream in(names_file);
  if (!in) fail("cannot read " + names_file.string());
  std::vector<Member> members;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    for (const char c : line) {
      if (!is_lower(c) && !is_digit(c) && c != '-') fail("\"" + line + "\" is not a kebab-case name");
    }
    Member member{display_name(line), line};
    if (member.display.empty() || !is_upper(member.display.front())) fail("\"" + line + "\" gives no Display name");
    if (rule == "derived") member.kebab = kebab_name(member.display);
    members.push_back(std::move(member));
  }
  if (members.empty()) fail(names_file.string() + " names no icon");
  if (rule == "derived") {
    std::ranges::sort(members, {}, [](const Member& m) { return m.kebab + ".svg"; });
  }
  std::set<std::string> displays, kebabs;
  for (const Member& m : members) {
    if (!displays.insert(m.display).second) fail("two icons are named " + m.display);
    if (!kebabs.insert(m.kebab).second) fail("two icons have the kebab name " + m.kebab);
  }
  const std::size_t limit = width == "8" ? 256 : 65536;
  if (members.size() > limit) fail("more icons than a " + width + "-bit enumeration holds");

  const std::string count = std::to_string(members.size());
  std::ostringstream header;
  header << "#pragma once\n\n"
         << "// Generated by cmake/tools/icon_set.cpp: the " << count << " icons of the set under \"" << prefix
         << "\", in member order. Include it only where an icon is named.\n\n"
         << "#include <cstddef>\n#include <cstdint>\n#include <string>\n#include <string_view>\n\n"
         << "namespace " << ns << " {\n\n"
         << "enum class Icon : std::uint" << width << "_t {\n";
  for (const Member& m : members) header << "  " << m.display << ",\n";
  header << "};\n\n"
         << "inline constexpr std::size_t kIconCount = " << count << ";\n\n"
         << "// The name Display writes, as the member is named: \"" << members.front().display << "\".\n"
         << "std::string_view display_name(Icon icon);\n"
         << "// The stem of the icon's file: \"" << members.front().kebab << "\".\n"
         << "std::string_view kebab_name(Icon icon);\n"
         << "// The asset path: \"" << prefix << members.front().kebab << ".svg\".\n"
         << "std::string path(Icon icon);\n\n"
         << "}  // namespace " << ns << "\n";

  std::ostringstream source;
  source << "// Generated by cmake/tools/icon_set.cpp: the names of the " << count << " icons under \"" << prefix
         << "\".\n\n"
         << "#include \"" << ns << "/icon.h\"\n\n#include <array>\n\n"
         << "namespace " << ns << " {\nnamespace {\n\n"
         << "constexpr std::array<std::string_view, " << count << "> kDisplayNames = {\n";
  for (const Member& m : members) source << "    \"" << m.display << "\",\n";
  source << "};\n\nconstexpr std::array<std::string_view, " << count << "> kKebabNames = {\n";
  for (const Member& m : members) source << "    \"" << m.kebab << "\",\n";
  source << "};\n\n}  // namespace\n\n"
         << "std::string_view display_name(Icon icon) { return kDisplayNames[static_cast<std::size_t>(icon)]; }\n"
         << "std::string_view kebab_name(Icon icon) { return kKebabNames[static_cast<std::size_t>(icon)]; }\n\n"
         << "std::string path(Icon icon) {\n"
         << "  const std::string_view kebab = kebab_name(icon);\n"
         << "  std::string path;\n"
         << "  path.reserve(" << prefix.size() << " + kebab.size() + 4);\n"
         << "  path.append(\"" << prefix << "\").append(kebab).append(\".svg\");\n"
         << "  return path;\n}\n\n"
         << "}  // namespace " << ns << "\n";

  write_if_changed(out_dir / "include" / ns / "icon.h", header.str());
  write_if_changed(out_dir / "icon_names.cpp", source.str());
}
