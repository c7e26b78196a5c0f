#include "zuda_text/linux_text_system.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <fribidi.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utf8proc.h>

#include "face.h"
#include "font_matching.h"
#include "xlog/fatal.h"
#include "xlog/xlog.h"
#include "xstd/truncate.h"
#include "zuda/util/small_vec.h"

namespace zuda_text {
namespace {

constexpr std::string_view kLogTarget = "zuda_text::linux_text_system";

using geometry::DevicePixels;
using geometry::Pixels;
using zuda::font::Font;
using zuda::font::FontId;
using zuda::gplyph::GlyphId;

// Family names that stand for the bundled families.
std::string_view resolve_alias(std::string_view family) {
  if (family == ".LomiraSans" || family == ".SystemUIFont") return "IBM Plex Sans";
  if (family == ".LomiraMono" || family == "Lilex" || family == "Ruz Plex Mono") return "IBM Plex Mono";
  return family;
}

// A request without its weight and style: every weight and style of a
// family (with given features and fallbacks) shares one list of faces.
Font family_key(const Font& font) { return Font{font.family, font.features, font.fallbacks, {}, {}}; }

// Characters drawn from a colour font when one has them.
bool prefers_emoji(char32_t c, char32_t next) { return (c >= 0x1F000 && c <= 0x1FAFF) || next == 0xFE0F; }

// Characters that join their neighbours into one emoji or choose its form.
bool is_joiner(char32_t c) {
  return c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || c == 0x20E3 || (c >= 0xE0020 && c <= 0xE007F) ||
         (c >= 0x1F3FB && c <= 0x1F3FF);
}

// Listing a face reads tables spread over its whole file, and every page
// fault brings in up to 64 KB of pages around it, so a listed file stays
// mostly resident though only the faces a request opens read it again. The
// pages of borrowed bytes (fonts embedded in the executable, mapped files) go
// back to the kernel: clean file pages are dropped and fault back in from the
// file when a face is opened; anonymous or written pages are at most swapped,
// never discarded (which is why this is not MADV_DONTNEED), so pages shared
// with other data at either end are safe too. Bytes the text system owns are
// heap memory, where this would gain nothing. Only a hint: an error, such as
// an older kernel's EINVAL, changes nothing.
void page_out(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  const auto page_size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data()) & ~(page_size - 1);
  const auto end = reinterpret_cast<std::uintptr_t>(bytes.data() + bytes.size());
  ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_PAGEOUT);
}

struct Char {
  char32_t c;
  std::size_t start;
  std::size_t end;
};

// The character starting at byte `at` of text[at, end) (valid UTF-8; a bad
// byte counts as one character U+FFFD).
Char char_at(std::string_view text, std::size_t at, std::size_t end) {
  utf8proc_int32_t c = 0;
  auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at),
                            static_cast<utf8proc_ssize_t>(end - at), &c);
  if (n <= 0) {
    n = 1;
    c = 0xFFFD;
  }
  return {static_cast<char32_t>(c), at, at + static_cast<std::size_t>(n)};
}

// The characters of text[start, end), as char_at reads them.
std::vector<Char> chars_of(std::string_view text, std::size_t start, std::size_t end) {
  std::vector<Char> chars;
  for (std::size_t at = start; at < end; at = chars.back().end) chars.push_back(char_at(text, at, end));
  return chars;
}

// An installed font file mapped read-only, as FreeType maps the files it
// opens itself: only the pages its tables and glyphs are read from come into
// memory. Listing a family reads every face of it, and copying every file
// whole cost each start 2.9 MB of fresh memory for IBM Plex Sans's 14 faces.
xstd::Result<FontBytes> map_file(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return xstd::fail("could not open the font file {}", path);
  struct stat status {};
  void* mapped = MAP_FAILED;
  if (::fstat(descriptor, &status) == 0 && status.st_size > 0) {
    mapped = ::mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE, descriptor, 0);
  }
  ::close(descriptor);
  if (mapped == MAP_FAILED) return xstd::fail("could not read the font file {}", path);
  const auto size = static_cast<std::size_t>(status.st_size);
  std::shared_ptr<const void> owner(mapped, [size](const void* start) { ::munmap(const_cast<void*>(start), size); });
  return FontBytes{std::move(owner), std::span(static_cast<const std::uint8_t*>(mapped), size)};
}

// A face as fontconfig lists it.
struct FontconfigFace {
  std::string file;
  int index = 0;
  std::string family;
  bool color = false;
  int weight = 0;
  int slant = 0;
};

// A face fontconfig found, none for one it gives no file for.
std::optional<FontconfigFace> read_face(FcPattern* font) {
  FcChar8* file = nullptr;
  if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
  FontconfigFace face;
  face.file = reinterpret_cast<const char*>(file);
  FcPatternGetInteger(font, FC_INDEX, 0, &face.index);
  if (FcChar8* family = nullptr; FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch) {
    face.family = reinterpret_cast<const char*>(family);
  }
  FcBool color = FcFalse;
  FcPatternGetBool(font, FC_COLOR, 0, &color);
  face.color = color == FcTrue;
  FcPatternGetInteger(font, FC_WEIGHT, 0, &face.weight);
  FcPatternGetInteger(font, FC_SLANT, 0, &face.slant);
  return face;
}

// Fontconfig's list call over `pattern` (consumed), in a fixed order.
std::vector<FontconfigFace> list_faces(FcConfig* config, FcPattern* pattern) {
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_COLOR, FC_WEIGHT, FC_SLANT, nullptr);
  FcFontSet* set = FcFontList(config, pattern, objects);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  std::vector<FontconfigFace> faces;
  if (set == nullptr) return faces;
  for (int i = 0; i < set->nfont; ++i) {
    if (auto face = read_face(set->fonts[i])) faces.push_back(std::move(*face));
  }
  FcFontSetDestroy(set);
  std::ranges::sort(faces, {}, [](const FontconfigFace& face) {
    return std::tuple(face.family, std::abs(face.weight - FC_WEIGHT_REGULAR), face.slant, face.file, face.index);
  });
  return faces;
}

// Every installed face in fontconfig's order of preference for text set in
// a given face: its sort call on that face's family, weight, slant and
// spacing, with the configuration's own rules applied (its aliases and
// preferred families). Untrimmed: a face that adds no character to those
// before it may still be the first one that can draw one.
class PreferredFaces {
 public:
  PreferredFaces(FcConfig* config, const FaceInfo& text_face) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(text_face.family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(static_cast<int>(text_face.weight)));
    FcPatternAddInteger(pattern, FC_SLANT,
                        text_face.style == zuda::font::FontStyle::Italic    ? FC_SLANT_ITALIC
                        : text_face.style == zuda::font::FontStyle::Oblique ? FC_SLANT_OBLIQUE
                                                                            : FC_SLANT_ROMAN);
    FcPatternAddInteger(pattern, FC_SPACING, text_face.fixed_pitch ? FC_MONO : FC_PROPORTIONAL);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultMatch;
    set_.reset(FcFontSort(config, pattern, FcFalse, nullptr, &result));
    FcPatternDestroy(pattern);
  }

  // The faces that have `c` by fontconfig's account, colour fonts or the
  // others, most preferred first.
  std::vector<FontconfigFace> with_char(char32_t c, bool color) const {
    std::vector<FontconfigFace> faces;
    if (set_ == nullptr) return faces;
    for (int i = 0; i < set_->nfont; ++i) {
      FcPattern* font = set_->fonts[i];
      FcCharSet* charset = nullptr;
      if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch || !FcCharSetHasChar(charset, c)) {
        continue;
      }
      auto face = read_face(font);
      if (face && face->color == color) faces.push_back(std::move(*face));
    }
    return faces;
  }

 private:
  struct FontSetDeleter {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
  };
  std::unique_ptr<FcFontSet, FontSetDeleter> set_;
};

std::string xml_escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

// One glyph out of HarfBuzz, in design units.
struct ShapedGlyph {
  std::uint32_t id;
  std::size_t cluster;
  std::int32_t x_advance;
  std::int32_t x_offset;
  std::int32_t y_offset;
};

// A stretch of text shaped in one font, its glyphs in text order.
struct Piece {
  FontId font_id;
  std::vector<ShapedGlyph> glyphs;
  std::uint8_t bidi_level = 0;
};

// Bidirectional formatting characters (embeddings, overrides and isolates,
// U+202A-U+202E and U+2066-U+2069) act within the run they come in, never
// beyond it: a run that holds one is read as an isolate of its own, as if
// it began with U+2068 FIRST STRONG ISOLATE and ended with as many U+2069 POP
// DIRECTIONAL ISOLATE as close what it opened and that isolate, and a U+2069
// in it that would close an isolate opened before the run is inert. So a
// reply's override reverses at most the rest of its own run: the text
// before it and the runs after it keep their order.
bool is_bidi_formatting(FriBidiCharType type) { return FRIBIDI_IS_EXPLICIT(type) || FRIBIDI_IS_ISOLATE(type); }

// The types of `types` with the runs that end at `run_ends` (character
// indices, ascending, the last one the end) isolated as above; `from` maps
// each type back to its character, kNoCharacter for the added ones.
constexpr std::size_t kNoCharacter = SIZE_MAX;
struct IsolatedRuns {
  std::vector<FriBidiCharType> types;
  std::vector<std::size_t> from;
};

IsolatedRuns isolate_runs(std::span<const FriBidiCharType> types, std::span<const std::size_t> run_ends) {
  IsolatedRuns out;
  out.types.reserve(types.size() + 2 * run_ends.size());
  out.from.reserve(types.size() + 2 * run_ends.size());
  std::size_t start = 0;
  for (const std::size_t end : run_ends) {
    const auto run = types.subspan(start, end - start);
    if (std::ranges::none_of(run, is_bidi_formatting)) {
      for (std::size_t i = start; i < end; ++i) {
        out.types.push_back(types[i]);
        out.from.push_back(i);
      }
      start = end;
      continue;
    }
    out.types.push_back(FRIBIDI_TYPE_FSI);
    out.from.push_back(kNoCharacter);
    std::size_t open_isolates = 0;
    for (std::size_t i = start; i < end; ++i) {
      FriBidiCharType type = types[i];
      if (FRIBIDI_IS_ISOLATE(type)) {
        if (type != FRIBIDI_TYPE_PDI) {
          ++open_isolates;
        } else if (open_isolates > 0) {
          --open_isolates;
        } else {
          type = FRIBIDI_TYPE_BN;  // it would close the run's own isolate
        }
      }
      out.types.push_back(type);
      out.from.push_back(i);
    }
    for (std::size_t i = 0; i <= open_isolates; ++i) {
      out.types.push_back(FRIBIDI_TYPE_PDI);
      out.from.push_back(kNoCharacter);
    }
    start = end;
  }
  return out;
}

// Whether `text` holds a character that may read right to left or change
// the direction of the text around it. ASCII never does.
bool might_read_right_to_left(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    const Char c = char_at(text, at, text.size());
    at = c.end;
    const FriBidiCharType type = fribidi_get_bidi_type(c.c);
    if (FRIBIDI_IS_RTL(type) || FRIBIDI_IS_ARABIC(type) || FRIBIDI_IS_EXPLICIT(type) || FRIBIDI_IS_ISOLATE(type)) {
      return true;
    }
  }
  return false;
}

// A stretch longer than this is shaped this many bytes at a time, so that
// shaping a line holds one piece's buffers however long the line is: a
// 50 MB line with no break shaped whole took several gigabytes. A piece ends
// after the last space of its last kilobyte, where nothing joins anyway;
// without one, at the last character boundary that does not split a
// cluster of marks (kerning across that one cut is lost).
constexpr std::size_t kShapingPiece = 16 * 1024;
constexpr std::size_t kSpaceSearch = 1024;

// Where the piece of text[start, end) that starts at `start` ends.
std::size_t piece_end(std::string_view text, std::size_t start, std::size_t end) {
  if (end - start <= kShapingPiece) return end;
  std::size_t cut = start + kShapingPiece;
  for (std::size_t at = cut; at > cut - kSpaceSearch; --at) {
    if (text[at - 1] == ' ') return at;
  }
  const auto is_continuation = [&](std::size_t at) { return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; };
  while (cut > start + 1 && is_continuation(cut)) --cut;
  // A few steps back over marks and joiners at most; a run of them longer
  // than that is cut inside.
  for (int step = 0; step < 32 && cut > start + 1; ++step) {
    std::size_t before = cut - 1;
    while (before > start && is_continuation(before)) --before;
    utf8proc_int32_t state = 0;
    if (utf8proc_grapheme_break_stateful(char_at(text, before, cut).c, char_at(text, cut, end).c, &state)) break;
    cut = before;
  }
  return cut;
}

// A line longer than this is shown a screenful at a time, yet shaped whole
// to know its height: its pieces between the first and the last one (those
// a message opened at its top or its end shows) are set by the font's own
// advances when they are plain printable ASCII in a font asked for no
// features, without shaping. Such text forms no ligature and joins nothing,
// so it keeps one glyph per byte; only the font's kerning inside it is lost.
// Shaping took 0.5 µs a letter: 25 s for a 50 MB line.
constexpr std::size_t kMeasuredLine = 4 * kShapingPiece;

bool is_printable_ascii(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return c >= 0x20 && c < 0x7F; });
}

// The bidirectional embedding level of every character, the paragraph's
// direction taken from its first strong character outside isolates; the
// runs end at `run_ends`, as isolate_runs reads them. All 0 when the text
// has nothing that reads right to left, or when the levels cannot be found.
std::vector<std::uint8_t> bidi_levels(std::span<const Char> chars, std::span<const std::size_t> run_ends) {
  std::vector<std::uint8_t> levels(chars.size(), 0);
  std::vector<FriBidiChar> text;
  text.reserve(chars.size());
  for (const Char& c : chars) text.push_back(c.c);
  std::vector<FriBidiCharType> types(chars.size());
  fribidi_get_bidi_types(text.data(), static_cast<FriBidiStrIndex>(text.size()), types.data());
  if (std::ranges::none_of(types, [](FriBidiCharType type) {
        return FRIBIDI_IS_RTL(type) || FRIBIDI_IS_ARABIC(type) || is_bidi_formatting(type);
      })) {
    return levels;
  }
  std::vector<FriBidiBracketType> char_brackets(chars.size());
  fribidi_get_bracket_types(text.data(), static_cast<FriBidiStrIndex>(text.size()), types.data(),
                            char_brackets.data());
  IsolatedRuns isolated = isolate_runs(types, run_ends);
  std::vector<FriBidiBracketType> brackets;
  brackets.reserve(isolated.from.size());
  for (const std::size_t c : isolated.from) brackets.push_back(c == kNoCharacter ? FRIBIDI_NO_BRACKET : char_brackets[c]);
  std::vector<FriBidiLevel> resolved(isolated.types.size());
  FriBidiParType direction = FRIBIDI_PAR_ON;
  if (fribidi_get_par_embedding_levels_ex(isolated.types.data(), brackets.data(),
                                          static_cast<FriBidiStrIndex>(isolated.types.size()), &direction,
                                          resolved.data()) == 0) {
    XLOG_WARN_T(kLogTarget, "the bidirectional levels of a line could not be found; it is laid out left to right");
    return levels;
  }
  for (std::size_t i = 0; i < resolved.size(); ++i) {
    if (isolated.from[i] != kNoCharacter) levels[isolated.from[i]] = static_cast<std::uint8_t>(resolved[i]);
  }
  return levels;
}

// Control characters (a tab among them) draw nothing: shaped as a space.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// Tab stops, in pixels from the line's start, as a system text layout sets
// them by default.
constexpr float kTabInterval = 28.0f;

// The system's fontconfig configuration, or one that reads only the given
// fonts; null when fontconfig cannot start.
FcConfig* load_fontconfig(const FontSources& sources) {
  if (!sources.font_paths) return FcInitLoadConfigAndFonts();
  FcConfig* config = FcConfigCreate();
  if (config == nullptr) return nullptr;
  if (sources.cache_dir) {
    const std::string xml =
        fmt::format("<fontconfig><cachedir>{}</cachedir></fontconfig>", xml_escaped(sources.cache_dir->string()));
    FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(xml.c_str()), FcTrue);
  }
  for (const std::filesystem::path& path : *sources.font_paths) {
    const auto* name = reinterpret_cast<const FcChar8*>(path.c_str());
    const FcBool added = std::filesystem::is_directory(path) ? FcConfigAppFontAddDir(config, name)
                                                             : FcConfigAppFontAddFile(config, name);
    if (added != FcTrue) XLOG_WARN_T(kLogTarget, "fontconfig could not read the fonts at {}", path.string());
  }
  return config;
}

}  // namespace

struct LinuxTextSystem::State {
  struct LoadedFont {
    std::shared_ptr<FaceSlot> slot;
    std::vector<hb_feature_t> features;
  };

  FT_Library library = nullptr;
  // Fontconfig reads its configuration files and caches as it starts, some
  // 10 ms a program's start should not wait for: it starts on a thread of its
  // own, and what needs it first waits for it (text set in the fonts added
  // with add_fonts needs none of it).
  std::shared_future<FcConfig*> pending_config;
  hb_buffer_t* buffer = nullptr;

  std::vector<std::shared_ptr<FaceSlot>> memory_fonts;
  // A FontId indexes it; only appended to. Only the faces of the ids handed
  // out are open.
  std::vector<LoadedFont> loaded_fonts;
  std::unordered_map<Font, FontId> font_id_by_request;
  std::unordered_map<Font, zuda::util::SmallVec<FontId, 4>> font_ids_by_family_key;
  std::unordered_map<std::string, FontId> font_id_by_postscript_name;
  // Installed faces already listed, by file and index.
  std::unordered_map<std::string, std::shared_ptr<FaceSlot>> installed_slots;
  // The installed faces in the order a loaded font's fallbacks are looked
  // for in.
  std::unordered_map<FontId, PreferredFaces> preferred_faces;
  // The fallback font of a character in a loaded font, by fallback_key.
  std::unordered_map<std::uint64_t, std::optional<FontId>> fallback_by_char;

  ~State() {
    loaded_fonts.clear();
    memory_fonts.clear();
    installed_slots.clear();
    preferred_faces.clear();  // before the configuration whose fonts it holds
    if (buffer != nullptr) hb_buffer_destroy(buffer);
    if (pending_config.valid()) FcConfigDestroy(config());
    if (library != nullptr) FT_Done_FreeType(library);
  }

  FcConfig* config() const { return pending_config.get(); }

  LoadedFont* loaded(FontId id) { return id.value < loaded_fonts.size() ? &loaded_fonts[id.value] : nullptr; }

  // The open face of a handed-out id, null for any other id.
  Face* face(FontId id) {
    const LoadedFont* font = loaded(id);
    return font != nullptr ? font->slot->opened() : nullptr;
  }

  // Opens the face of `id` before it is handed out.
  xstd::Result<FontId> hand_out(FontId id) {
    auto face = loaded_fonts[id.value].slot->open(library);
    if (!face) return std::unexpected(std::move(face.error()));
    return id;
  }

  FontId push_font(std::shared_ptr<FaceSlot> slot, std::vector<hb_feature_t> features) {
    const FontId id{loaded_fonts.size()};
    font_id_by_postscript_name[slot->info().postscript_name] = id;
    loaded_fonts.push_back({std::move(slot), std::move(features)});
    return id;
  }

  // A face registered without features (a fallback): the loaded font of
  // that PostScript name, or a new one; open either way.
  xstd::Result<FontId> register_face(std::shared_ptr<FaceSlot> slot) {
    if (const auto it = font_id_by_postscript_name.find(slot->info().postscript_name);
        it != font_id_by_postscript_name.end()) {
      return hand_out(it->second);
    }
    return hand_out(push_font(std::move(slot), {}));
  }

  xstd::Result<std::shared_ptr<FaceSlot>> installed_slot(const FontconfigFace& listed) {
    const std::string key = fmt::format("{}#{}", listed.file, listed.index);
    if (const auto it = installed_slots.find(key); it != installed_slots.end()) return it->second;
    auto bytes = map_file(listed.file);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    auto slot = FaceSlot::list(library, std::move(*bytes), listed.index);
    if (!slot) return std::unexpected(std::move(slot.error()));
    installed_slots.emplace(key, *slot);
    return std::move(*slot);
  }

  // The faces of `family`: the memory fonts' when they have it, else the
  // installed ones fontconfig lists under exactly that name.
  xstd::Result<std::vector<std::shared_ptr<FaceSlot>>> family_faces(std::string_view family) {
    std::vector<std::shared_ptr<FaceSlot>> slots;
    for (const auto& slot : memory_fonts) {
      if (slot->info().family == family) slots.push_back(slot);
    }
    if (!slots.empty()) return slots;
    FcPattern* pattern = FcPatternCreate();
    const std::string name(family);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    const std::vector<FontconfigFace> listed = list_faces(config(), pattern);
    if (listed.empty()) return xstd::fail("no font family named {}", xstd::debug_quoted(family));
    for (const FontconfigFace& entry : listed) {
      auto slot = installed_slot(entry);
      if (!slot) return std::unexpected(std::move(slot.error()));
      slots.push_back(std::move(*slot));
    }
    return slots;
  }

  // Loads the faces of a family (with the key's features) that have an "m",
  // none of them opened yet.
  xstd::Result<zuda::util::SmallVec<FontId, 4>> load_family(const Font& key) {
    auto slots = family_faces(resolve_alias(key.family.view()));
    if (!slots) return std::unexpected(std::move(slots.error()));
    std::vector<hb_feature_t> features;
    for (const auto& [tag, value] : key.features.settings()) {
      const std::string_view text = tag.view();
      features.push_back({hb_tag_from_string(text.data(), static_cast<int>(text.size())), value,
                          HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END});
    }
    zuda::util::SmallVec<FontId, 4> ids;
    for (auto& slot : *slots) {
      const FaceInfo& info = slot->info();
      if (!info.has_m && info.display_name != "Segoe Fluent Icons") {
        XLOG_WARN_T(kLogTarget, "font '{}' has no 'm' character and was not loaded", info.display_name);
        continue;
      }
      ids.push_back(push_font(std::move(slot), features));
    }
    return ids;
  }

  static std::uint64_t fallback_key(FontId text_font, char32_t c, bool emoji) {
    return std::uint64_t{text_font.value} << 32 | c | (emoji ? 0x80000000u : 0u);
  }

  // A font with a glyph for `c` to draw it in text set in `text_font`, none
  // when no font has one.
  std::optional<FontId> fallback_for(FontId text_font, char32_t c, bool emoji) {
    const std::uint64_t key = fallback_key(text_font, c, emoji);
    if (const auto it = fallback_by_char.find(key); it != fallback_by_char.end()) return it->second;
    const std::optional<FontId> found = find_fallback(text_font, c, emoji);
    fallback_by_char.emplace(key, found);
    return found;
  }

  const PreferredFaces& preferred_for(FontId text_font) {
    auto it = preferred_faces.find(text_font);
    if (it == preferred_faces.end()) {
      it = preferred_faces.try_emplace(text_font, config(), loaded_fonts[text_font.value].slot->info()).first;
    }
    return it->second;
  }

  // The memory fonts first, then the installed faces in fontconfig's order
  // for the text's face; for emoji, the installed colour fonts before both.
  // Faces the text system cannot draw are passed over.
  std::optional<FontId> find_fallback(FontId text_font, char32_t c, bool emoji) {
    // The slot's face when it can draw a glyph for `c`, opened and registered.
    const auto with_glyph = [&](std::shared_ptr<FaceSlot> slot) -> std::optional<FontId> {
      if (!slot->info().drawable) return std::nullopt;
      auto face = slot->open(library);
      if (!face) {
        XLOG_WARN_T(kLogTarget, "fallback font {} could not be opened: {}", slot->info().display_name, face.error());
        return std::nullopt;
      }
      if ((*face)->glyph_index(c) == 0) return std::nullopt;
      auto id = register_face(std::move(slot));
      if (!id) {
        XLOG_WARN_T(kLogTarget, "fallback font could not be opened: {}", id.error());
        return std::nullopt;
      }
      return *id;
    };
    const auto try_installed = [&](bool color) -> std::optional<FontId> {
      for (const FontconfigFace& entry : preferred_for(text_font).with_char(c, color)) {
        auto slot = installed_slot(entry);
        if (!slot) {
          XLOG_WARN_T(kLogTarget, "fallback font {} could not be opened: {}", entry.file, slot.error());
          continue;
        }
        if (auto id = with_glyph(std::move(*slot))) return id;
      }
      return std::nullopt;
    };
    if (emoji) {
      if (auto id = try_installed(true)) return id;
    }
    for (const auto& slot : memory_fonts) {
      if (auto id = with_glyph(slot)) return id;
    }
    if (auto id = try_installed(false)) return id;
    if (!emoji) return try_installed(true);
    return std::nullopt;
  }

  // The nominal glyph and advance of each printable ASCII character in a
  // font, as far as looked up; id 0 when the font has no glyph for it.
  struct AsciiGlyph {
    std::uint32_t id = 0;
    std::int32_t x_advance = 0;
  };
  using AsciiGlyphs = std::array<std::optional<AsciiGlyph>, 0x80>;
  std::unordered_map<FontId, AsciiGlyphs> ascii_glyphs;

  // text[start, end), printable ASCII, set in `font_id` by its nominal
  // glyphs and advances; none when the font lacks one of its characters
  // (shaping then finds the fallback).
  std::optional<Piece> measure_ascii(FontId font_id, std::string_view text, std::size_t start, std::size_t end) {
    hb_font_t* font = loaded_fonts[font_id.value].slot->opened()->hb_font();
    AsciiGlyphs& glyphs = ascii_glyphs[font_id];
    Piece piece{font_id, {}, 0};
    piece.glyphs.reserve(end - start);
    for (std::size_t at = start; at < end; ++at) {
      std::optional<AsciiGlyph>& glyph = glyphs[static_cast<unsigned char>(text[at])];
      if (!glyph) {
        hb_codepoint_t id = 0;
        if (hb_font_get_nominal_glyph(font, static_cast<hb_codepoint_t>(text[at]), &id) == 0) id = 0;
        glyph = AsciiGlyph{id, id == 0 ? 0 : hb_font_get_glyph_h_advance(font, id)};
      }
      if (glyph->id == 0) return std::nullopt;
      piece.glyphs.push_back({glyph->id, at, glyph->x_advance, 0, 0});
    }
    return piece;
  }

  // text[start, end) shaped in `font_id`, its glyphs in text order.
  std::vector<ShapedGlyph> shape(FontId font_id, std::string_view text, std::size_t start, std::size_t end,
                                 bool right_to_left) {
    const LoadedFont& font = loaded_fonts[font_id.value];
    Face& face = *font.slot->opened();
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), static_cast<unsigned>(start),
                       static_cast<int>(end - start));
    hb_buffer_set_direction(buffer, right_to_left ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(face.hb_font(), buffer, font.features.data(), static_cast<unsigned>(font.features.size()));
    // Right to left, HarfBuzz hands the glyphs out from the last character.
    if (right_to_left) hb_buffer_reverse(buffer);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
    std::vector<ShapedGlyph> glyphs;
    glyphs.reserve(count);
    std::optional<std::uint32_t> space;
    for (unsigned i = 0; i < count; ++i) {
      if (is_control(char_at(text, infos[i].cluster, text.size()).c)) {
        // Drawn as nothing; a tab's advance is its tab stop's business.
        if (!space) space = face.glyph_index(U' ');
        glyphs.push_back({*space, infos[i].cluster, 0, 0, 0});
        continue;
      }
      glyphs.push_back({infos[i].codepoint, infos[i].cluster, positions[i].x_advance, positions[i].x_offset,
                        positions[i].y_offset});
    }
    return glyphs;
  }

  // text[start, end), all of one embedding level, shaped in `font_id`,
  // with the characters it lacks shaped again in fallback fonts: pieces in
  // text order.
  std::vector<Piece> shape_with_fallback(FontId font_id, std::string_view text, std::size_t start, std::size_t end,
                                         std::uint8_t bidi_level) {
    const bool right_to_left = bidi_level % 2 == 1;
    std::vector<Piece> pieces;
    const auto append = [&](FontId id, std::span<const ShapedGlyph> glyphs) {
      if (glyphs.empty()) return;
      if (pieces.empty() || pieces.back().font_id != id) pieces.push_back({id, {}, bidi_level});
      pieces.back().glyphs.insert(pieces.back().glyphs.end(), glyphs.begin(), glyphs.end());
    };
    const std::vector<ShapedGlyph> glyphs = shape(font_id, text, start, end, right_to_left);
    std::size_t i = 0;
    while (i < glyphs.size()) {
      // One cluster: the glyphs sharing its text.
      std::size_t cluster_end = i;
      bool missing = false;
      while (cluster_end < glyphs.size() && glyphs[cluster_end].cluster == glyphs[i].cluster) {
        missing = missing || glyphs[cluster_end].id == 0;
        ++cluster_end;
      }
      if (!missing) {
        append(font_id, std::span(glyphs).subspan(i, cluster_end - i));
        i = cluster_end;
        continue;
      }
      // The run of clusters with missing glyphs, shaped again by characters
      // in the fonts that have them.
      std::size_t stretch_end = cluster_end;
      while (stretch_end < glyphs.size()) {
        std::size_t next = stretch_end;
        bool next_missing = false;
        while (next < glyphs.size() && glyphs[next].cluster == glyphs[stretch_end].cluster) {
          next_missing = next_missing || glyphs[next].id == 0;
          ++next;
        }
        if (!next_missing) break;
        stretch_end = next;
      }
      const std::size_t text_end = stretch_end < glyphs.size() ? glyphs[stretch_end].cluster : end;
      const std::vector<Char> chars = chars_of(text, glyphs[i].cluster, text_end);
      std::size_t c = 0;
      while (c < chars.size()) {
        const char32_t next = c + 1 < chars.size() ? chars[c + 1].c : 0;
        const std::optional<FontId> fallback = fallback_for(font_id, chars[c].c, prefers_emoji(chars[c].c, next));
        std::size_t group_end = c + 1;
        while (group_end < chars.size()) {
          const char32_t g = chars[group_end].c;
          const bool belongs = fallback ? (is_joiner(g) || face(*fallback)->glyph_index(g) != 0)
                                        : !fallback_for(font_id, g, false);
          if (!belongs) break;
          ++group_end;
        }
        const FontId group_font = fallback.value_or(font_id);
        append(group_font, shape(group_font, text, chars[c].start, chars[group_end - 1].end, right_to_left));
        c = group_end;
      }
      i = stretch_end;
    }
    return pieces;
  }
};

LinuxTextSystem::LinuxTextSystem(FontSources sources) : state_(std::make_unique<State>()) {
  if (FT_Init_FreeType(&state_->library) != 0) xlog::fatal("FreeType could not start");
  state_->pending_config = std::async(std::launch::async, [sources = std::move(sources)] {
                             FcConfig* config = load_fontconfig(sources);
                             if (config == nullptr) xlog::fatal("fontconfig could not start");
                             return config;
                           }).share();
  state_->buffer = hb_buffer_create();
}

LinuxTextSystem::~LinuxTextSystem() = default;

std::optional<std::string> LinuxTextSystem::postscript_name(FontId font_id) {
  std::shared_lock lock(lock_);
  const auto* font = state_->loaded(font_id);
  if (font == nullptr) return std::nullopt;
  return font->slot->info().postscript_name;
}

bool LinuxTextSystem::is_emoji(FontId font_id) {
  std::shared_lock lock(lock_);
  const auto* font = state_->loaded(font_id);
  return font != nullptr && font->slot->info().has_color;
}

xstd::Result<void> LinuxTextSystem::add_fonts(std::vector<zuda::platform::FontFile> fonts) {
  std::unique_lock lock(lock_);
  // Every face of every file listed first: nothing is added when any fails.
  // Only a request opens a face.
  std::vector<std::shared_ptr<FaceSlot>> added;
  std::vector<std::span<const std::uint8_t>> borrowed_files;
  for (zuda::platform::FontFile& file : fonts) {
    FontBytes bytes;
    if (auto* borrowed = std::get_if<std::span<const std::uint8_t>>(&file)) {
      bytes.bytes = *borrowed;
    } else {
      auto owned = std::make_shared<const std::vector<std::uint8_t>>(
          std::move(std::get<std::vector<std::uint8_t>>(file)));
      bytes.bytes = *owned;
      bytes.owner = std::move(owned);
    }
    const auto count = Face::count_faces(state_->library, bytes.bytes);
    if (!count) return xstd::fail("Could not load an embedded font.");
    for (long index = 0; index < *count; ++index) {
      auto slot = FaceSlot::list(state_->library, bytes, index);
      if (!slot) return xstd::fail("Could not load an embedded font.");
      added.push_back(std::move(*slot));
    }
    if (!bytes.owner) borrowed_files.push_back(bytes.bytes);
  }
  // None of the listed faces is open yet. Paged out only once all are
  // listed: embedded files lie side by side, and listing one brings in the
  // pages around its tables, the neighbours' ends among them.
  for (const auto bytes : borrowed_files) page_out(bytes);
  // What was settled for the added families is settled again on the next
  // request, so a family asked for too early finds its faces now.
  const auto added_family = [&](const Font& request) {
    const std::string_view family = resolve_alias(request.family.view());
    return std::ranges::any_of(added, [&](const auto& slot) { return slot->info().family == family; });
  };
  std::erase_if(state_->font_ids_by_family_key, [&](const auto& entry) { return added_family(entry.first); });
  std::erase_if(state_->font_id_by_request, [&](const auto& entry) { return added_family(entry.first); });
  state_->fallback_by_char.clear();
  state_->memory_fonts.insert(state_->memory_fonts.end(), std::make_move_iterator(added.begin()),
                              std::make_move_iterator(added.end()));
  return {};
}

std::vector<xstd::SharedString> LinuxTextSystem::all_font_names() {
  std::vector<xstd::SharedString> names;
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcPattern* pattern = FcPatternCreate();
  FcFontSet* set = FcFontList(state_->config(), pattern, objects);
  FcPatternDestroy(pattern);
  FcObjectSetDestroy(objects);
  if (set != nullptr) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* family = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch) {
        names.emplace_back(std::string_view(reinterpret_cast<const char*>(family)));
      }
    }
    FcFontSetDestroy(set);
  }
  std::shared_lock lock(lock_);
  for (const auto& slot : state_->memory_fonts) names.emplace_back(std::string_view(slot->info().family));
  return names;
}

xstd::Result<FontId> LinuxTextSystem::font_id(const Font& font) {
  {
    std::shared_lock lock(lock_);
    if (const auto it = state_->font_id_by_request.find(font); it != state_->font_id_by_request.end()) {
      return it->second;
    }
  }
  std::unique_lock lock(lock_);
  if (const auto it = state_->font_id_by_request.find(font); it != state_->font_id_by_request.end()) {
    return it->second;
  }
  const Font key = family_key(font);
  auto family = state_->font_ids_by_family_key.find(key);
  if (family == state_->font_ids_by_family_key.end()) {
    auto ids = state_->load_family(key);
    if (!ids) return std::unexpected(std::move(ids.error()));
    family = state_->font_ids_by_family_key.emplace(key, std::move(*ids)).first;
  }
  // Chosen by what the faces said of themselves when listed; only the
  // chosen one is opened.
  std::vector<FaceTraits> traits;
  for (const FontId id : family->second) {
    const FaceInfo& info = state_->loaded_fonts[id.value].slot->info();
    traits.push_back({info.weight, info.style});
  }
  const auto chosen = match_face(traits, font.weight, font.style);
  if (!chosen) return xstd::fail("no font found");
  auto id = state_->hand_out(family->second[*chosen]);
  if (!id) return std::unexpected(std::move(id.error()));
  state_->font_id_by_request.emplace(font, *id);
  return *id;
}

zuda::font::FontMetrics LinuxTextSystem::font_metrics(FontId font_id) {
  std::shared_lock lock(lock_);
  const Face* face = state_->face(font_id);
  if (face == nullptr) xlog::fatal(fmt::format("no loaded font {}", font_id.value));
  return face->metrics();
}

xstd::Result<geometry::Bounds<float>> LinuxTextSystem::typographic_bounds(FontId font_id, GlyphId glyph_id) {
  std::shared_lock lock(lock_);
  Face* face = state_->face(font_id);
  if (face == nullptr) return xstd::fail("no loaded font {}", font_id.value);
  return face->glyph_box(glyph_id.value);
}

xstd::Result<geometry::Size<float>> LinuxTextSystem::advance(FontId font_id, GlyphId glyph_id) {
  std::shared_lock lock(lock_);
  Face* face = state_->face(font_id);
  if (face == nullptr) return xstd::fail("no loaded font {}", font_id.value);
  return face->advance(glyph_id.value);
}

std::optional<GlyphId> LinuxTextSystem::glyph_for_char(FontId font_id, char32_t c) {
  std::shared_lock lock(lock_);
  Face* face = state_->face(font_id);
  if (face == nullptr) return std::nullopt;
  const std::uint32_t glyph = face->glyph_index(c);
  if (glyph == 0) return std::nullopt;
  return GlyphId{glyph};
}

xstd::Result<geometry::Bounds<DevicePixels>> LinuxTextSystem::glyph_raster_bounds(
    const zuda::gplyph::RenderGlyphParams& params) {
  std::shared_lock lock(lock_);
  Face* face = state_->face(params.font_id);
  if (face == nullptr) return xstd::fail("no loaded font {}", params.font_id.value);
  auto box = face->glyph_box(params.glyph_id.value);
  if (!box) return std::unexpected(std::move(box.error()));
  // To pixels, flipped to y down, scaled to the device and rounded outward.
  const float scale = params.font_size.value / static_cast<float>(face->metrics().units_per_em) *
                      params.scale_factor;
  const float left = std::floor(box->origin.x * scale);
  const float top = std::floor(-(box->origin.y + box->size.height) * scale);
  const float right = std::ceil((box->origin.x + box->size.width) * scale);
  const float bottom = std::ceil(-box->origin.y * scale);
  return geometry::Bounds<DevicePixels>{
      {DevicePixels(static_cast<std::int32_t>(left)), DevicePixels(static_cast<std::int32_t>(top))},
      {DevicePixels(static_cast<std::int32_t>(right - left)), DevicePixels(static_cast<std::int32_t>(bottom - top))}};
}

xstd::Result<zuda::platform::AtlasBitmap> LinuxTextSystem::rasterize_glyph(
    const zuda::gplyph::RenderGlyphParams& params, geometry::Bounds<DevicePixels> raster_bounds) {
  std::shared_lock lock(lock_);
  Face* face = state_->face(params.font_id);
  if (face == nullptr) return xstd::fail("no loaded font {}", params.font_id.value);
  return face->rasterize(params, raster_bounds);
}

zuda::line::Line LinuxTextSystem::compute_line(const xstd::SharedString& text,
                                               std::span<const zuda::line::FontRange> font_runs) {
  std::unique_lock lock(lock_);
  XLOG_TRACE_T(kLogTarget, "text={}", xstd::log_preview(text.view()));
  zuda::line::LinePart whole = lay_out(text.view(), font_runs, {}, text.size());
  return zuda::line::Line(std::move(whole.runs), text, whole.end.x);
}

zuda::line::LinePart LinuxTextSystem::compute_line_part(const xstd::SharedString& text,
                                                        std::span<const zuda::line::FontRange> font_runs,
                                                        zuda::line::LineCut from, std::size_t until) {
  std::unique_lock lock(lock_);
  XLOG_TRACE_T(kLogTarget, "from={} until={} text={}", from.utf8_ix, until, xstd::log_preview(text.view()));
  return lay_out(text.view(), font_runs, from, until);
}

zuda::line::LinePart LinuxTextSystem::lay_out(std::string_view bytes, std::span<const zuda::line::FontRange> font_runs,
                                              zuda::line::LineCut from, std::size_t until) {
  // Only a line that may read right to left needs its characters and their
  // levels listed; every other one is all at level 0. Such a line is laid
  // out whole: its visual order is known only once every piece is shaped.
  // So a part that goes on from a cut belongs to a line found left to right
  // by its first part, and its text is not searched again.
  const bool bidi = from == zuda::line::LineCut{} && might_read_right_to_left(bytes);
  if (bidi) until = bytes.size();
  const bool measures = !bidi && bytes.size() > kMeasuredLine;
  const std::vector<Char> chars = bidi ? chars_of(bytes, 0, bytes.size()) : std::vector<Char>();
  std::vector<std::uint8_t> levels;
  if (bidi) {
    // Where each font range ends, in characters (text no range covers is one run more).
    std::vector<std::size_t> run_ends;
    std::size_t run_end = 0;
    for (const zuda::line::FontRange& range : font_runs) {
      run_end += range.len;
      const auto ends_at = std::ranges::lower_bound(chars, run_end, {}, &Char::start) - chars.begin();
      if (run_ends.empty() || static_cast<std::size_t>(ends_at) > run_ends.back()) {
        run_ends.push_back(static_cast<std::size_t>(ends_at));
      }
    }
    if (run_ends.empty() || run_ends.back() < chars.size()) run_ends.push_back(chars.size());
    levels = bidi_levels(chars, run_ends);
  }

  // A shaped piece as runs from `pen` on, which it moves past the piece; a
  // right-to-left piece's glyphs are placed from its last character. The
  // pen runs in double: a float one stops moving on a row of some 10^8
  // pixels (a line of tens of megabytes), where its step outgrows a
  // letter's advance. Each glyph stands from its run's start, and a run
  // whose pen went kRunReach past its start ends before the next cluster,
  // the piece going on in a run of its own, so that offset stays exact.
  // Returns where the piece's runs begin in `runs`; their bytes are set by
  // the caller.
  double pen = from.x;
  zuda::line::LinePart part;
  std::vector<zuda::line::GlyphRun>& runs = part.runs;
  const auto place = [&](Piece& piece, const zuda::line::FontRange& range) {
    const Face& face = *state_->face(piece.font_id);
    const float scale = range.font_size.value / static_cast<float>(face.metrics().units_per_em);
    const std::size_t first_run = runs.size();
    const auto begin_run = [&](std::size_t glyphs_left) {
      zuda::line::GlyphRun& run = runs.emplace_back();
      run.ix = from.run_ix + runs.size() - 1;
      run.font_id = piece.font_id;
      run.font_size = range.font_size;
      run.ascent = Pixels(face.metrics().ascent * scale);
      run.descent = Pixels(-face.metrics().descent * scale);
      run.line_height = range.line_height;
      run.bidi_level = piece.bidi_level;
      run.x = pen;
      run.glyphs.reserve(glyphs_left);
    };
    const auto end_run = [&] { runs.back().width = Pixels::from_f64(pen - runs.back().x); };
    if (piece.bidi_level % 2 == 1) std::ranges::reverse(piece.glyphs);
    begin_run(piece.glyphs.size());
    for (std::size_t i = 0; i < piece.glyphs.size(); ++i) {
      const ShapedGlyph& glyph = piece.glyphs[i];
      if (i > 0 && pen - runs.back().x >= zuda::line::kRunReach && glyph.cluster != piece.glyphs[i - 1].cluster) {
        end_run();
        runs.back().glyphs.shrink_to_fit();
        begin_run(piece.glyphs.size() - i);
      }
      zuda::line::GlyphRun& run = runs.back();
      run.glyphs.push_back({.position = {Pixels::from_f64(pen - run.x + static_cast<double>(glyph.x_offset) * scale),
                                         Pixels(-static_cast<float>(glyph.y_offset) * scale)},
                            .index = static_cast<std::uint32_t>(glyph.cluster),
                            .is_emoji = face.has_color(),
                            .id = GlyphId{glyph.id}});
      if (bytes[glyph.cluster] == '\t') {
        pen = (std::floor(pen / kTabInterval) + 1.0) * kTabInterval;
      } else {
        pen += static_cast<float>(glyph.x_advance) * scale;
      }
    }
    end_run();
    return first_run;
  };

  // The text is shaped in text order, in stretches of one font range and
  // one embedding level. A line all at level 0 reads in that order: each
  // piece is placed as it is shaped, and only its glyphs are kept; the
  // layout may stop before any piece and go on from there. Otherwise the
  // pieces are kept, with the font range each came from, until the visual
  // order is known.
  struct Shaped {
    Piece piece;
    const zuda::line::FontRange* range;
  };
  std::vector<Shaped> shaped;
  std::size_t start = 0;  // the font range's first byte
  for (std::size_t r = 0; r < from.font_range_ix; ++r) start += font_runs[r].len;
  std::size_t c = 0;  // the character holding byte `stretch_start`
  std::optional<zuda::line::LineCut> stopped;
  for (std::size_t range_ix = from.font_range_ix; range_ix < font_runs.size() && !stopped; ++range_ix) {
    const zuda::line::FontRange& range = font_runs[range_ix];
    if (start >= bytes.size()) break;
    const std::size_t end = std::min(start + range.len, bytes.size());
    if (end > start && state_->face(range.font_id) != nullptr) {
      for (std::size_t stretch_start = std::max(start, from.utf8_ix); stretch_start < end && !stopped;) {
        std::size_t stretch_end = end;
        std::uint8_t level = 0;
        if (bidi) {
          while (c + 1 < chars.size() && chars[c + 1].start <= stretch_start) ++c;
          std::size_t level_end = c + 1;
          while (level_end < chars.size() && chars[level_end].start < end && levels[level_end] == levels[c]) {
            ++level_end;
          }
          stretch_end = level_end < chars.size() ? std::min(chars[level_end].start, end) : end;
          level = levels[c];
        }
        for (std::size_t piece_start = stretch_start; piece_start < stretch_end;) {
          if (piece_start >= until) {
            stopped = {
                .utf8_ix = piece_start, .x = pen, .run_ix = from.run_ix + runs.size(), .font_range_ix = range_ix};
            break;
          }
          const std::size_t piece_stop = piece_end(bytes, piece_start, stretch_end);
          std::vector<Piece> pieces;
          if (measures && piece_start > 0 && piece_stop < bytes.size() &&
              state_->loaded_fonts[range.font_id.value].features.empty() &&
              is_printable_ascii(bytes.substr(piece_start, piece_stop - piece_start))) {
            if (std::optional<Piece> measured = state_->measure_ascii(range.font_id, bytes, piece_start, piece_stop)) {
              pieces.push_back(std::move(*measured));
            }
          }
          if (pieces.empty()) pieces = state_->shape_with_fallback(range.font_id, bytes, piece_start, piece_stop, level);
          for (Piece& piece : pieces) {
            if (bidi) {
              shaped.push_back({std::move(piece), &range});
            } else {
              for (std::size_t r = place(piece, range); r < runs.size(); ++r) {
                runs[r].utf8_ix = runs[r].glyphs.front().index;
              }
            }
          }
          piece_start = piece_stop;
        }
        stretch_start = stretch_end;
      }
    }
    start = end;
  }

  if (bidi) {
    // Placed left to right, in the order the levels give.
    // A run covers the bytes from its first character to the next run's in
    // text order (so a multi-byte character or a ligature at its end is
    // counted whole).
    std::vector<std::uint8_t> run_levels;
    std::vector<std::size_t> run_starts;
    run_levels.reserve(shaped.size());
    run_starts.reserve(shaped.size() + 1);
    for (const Shaped& piece : shaped) {
      run_levels.push_back(piece.piece.bidi_level);
      run_starts.push_back(piece.piece.glyphs.front().cluster);
    }
    run_starts.push_back(start);
    runs.reserve(shaped.size());
    for (const std::size_t i : zuda::line::visual_order(run_levels)) {
      const std::size_t first = place(shaped[i].piece, *shaped[i].range);
      // A piece placed as several runs: each covers its bytes from its
      // first character in text order up to the next one's, the piece's
      // runs standing right to left in text order when it reads so.
      const auto piece_runs = std::span(runs).subspan(first);
      const bool reversed = shaped[i].piece.bidi_level % 2 == 1;
      std::size_t end = run_starts[i + 1];
      for (std::size_t k = piece_runs.size(); k-- > 0;) {
        zuda::line::GlyphRun& run = piece_runs[reversed ? piece_runs.size() - 1 - k : k];
        run.utf8_ix = k == 0 ? run_starts[i] : reversed ? run.glyphs.back().index : run.glyphs.front().index;
        run.len = end - run.utf8_ix;
        end = run.utf8_ix;
      }
    }
  } else {
    // In text order, each run up to the next one's first character.
    const std::size_t runs_end = stopped ? stopped->utf8_ix : start;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      runs[i].len = (i + 1 < runs.size() ? runs[i + 1].utf8_ix : runs_end) - runs[i].utf8_ix;
    }
  }
  part.end = stopped.value_or(zuda::line::LineCut{
      .utf8_ix = bytes.size(), .x = pen, .run_ix = from.run_ix + runs.size(), .font_range_ix = font_runs.size()});
  return part;
}

}  // namespace zuda_text
