/*
 * Names a file's format from the magic bytes near its beginning. detect_format cuts the input to
 * the signature window and walks a constant table in order; the first row whose predicate accepts
 * the window gives the answer. The predicates share helpers that check the length before they
 * compare, so an input shorter than a signature simply does not match. Nothing beyond the
 * signature is validated: a text that opens with "BM" is reported as a bitmap.
 */
#include "xfile/file_format.h"

#include <algorithm>
#include <array>

namespace xfile {
namespace {

using namespace std::string_view_literals;

// The size test comes first because substr throws when the offset lies past the end. For "ustar"
// at offset 257 the input needs at least 262 bytes. Zero bytes take part in the comparison, so a
// pattern that holds one needs the sv suffix; without it the literal would end at its first zero.
bool at(std::string_view bytes, std::size_t offset, std::string_view expected) {
  return bytes.size() >= offset + expected.size() && bytes.substr(offset, expected.size()) == expected;
}

bool starts(std::string_view bytes, std::string_view expected) { return at(bytes, 0, expected); }

// A RIFF container (WAV, WebP, AVI) whose form type is `form`.
bool riff(std::string_view bytes, std::string_view form) { return starts(bytes, "RIFF") && at(bytes, 8, form); }

// An ISO base media file (MP4 and relatives) whose major brand is one of `brands`.
bool ftyp(std::string_view bytes, std::initializer_list<std::string_view> brands) {
  // The major brand follows the four-byte box size and the "ftyp" tag, at bytes 8 to 11. Brands
  // are four characters long, so shorter ones are padded with spaces, as in "qt  ".
  return at(bytes, 4, "ftyp") && std::ranges::any_of(brands, [&](std::string_view brand) { return at(bytes, 8, brand); });
}

// One row of the table: the format to report and the test that recognises it. A plain function
// pointer is enough because the lambdas capture nothing, and it lets the table be constexpr.
struct Signature {
  FileFormat format;
  // Receives the window, not the whole file, so a signature that ends beyond the window cannot
  // match.
  bool (*matches)(std::string_view bytes);
};

// First match wins, so the specific forms of a container come before its
// general one (AVIF before MP4, WebM before Matroska).
constexpr Signature kSignatures[] = {
    // Images.
    {formats::kPng, [](std::string_view b) { return starts(b, "\x89PNG\r\n\x1a\n"); }},
    {formats::kJpeg, [](std::string_view b) { return starts(b, "\xFF\xD8\xFF"); }},
    {formats::kGif, [](std::string_view b) { return starts(b, "GIF87a") || starts(b, "GIF89a"); }},
    {formats::kWebp, [](std::string_view b) { return riff(b, "WEBP"); }},
    {formats::kBmp, [](std::string_view b) { return starts(b, "BM"); }},
    {formats::kTiff, [](std::string_view b) { return starts(b, "II*\0"sv) || starts(b, "MM\0*"sv); }},
    {{"Windows Icon", "ico"}, [](std::string_view b) { return starts(b, "\0\0\1\0"sv); }},
    {{"AV1 Image File Format", "avif"}, [](std::string_view b) { return ftyp(b, {"avif", "avis"}); }},
    {{"High Efficiency Image File Format", "heic"},
     [](std::string_view b) { return ftyp(b, {"heic", "heix", "mif1", "msf1"}); }},
    {{"Adobe Photoshop Document", "psd"}, [](std::string_view b) { return starts(b, "8BPS"); }},
    {{"Quite OK Image Format", "qoi"}, [](std::string_view b) { return starts(b, "qoif"); }},
    {{"OpenEXR", "exr"}, [](std::string_view b) { return starts(b, "\x76\x2F\x31\x01"); }},
    {{"JPEG XL", "jxl"},
     [](std::string_view b) { return starts(b, "\xFF\x0A") || starts(b, "\0\0\0\x0CJXL \r\n\x87\n"sv); }},
    {{"JPEG 2000", "jp2"}, [](std::string_view b) { return starts(b, "\0\0\0\x0CjP  \r\n\x87\n"sv); }},
    // Documents.
    {formats::kPdf, [](std::string_view b) { return starts(b, "%PDF-"); }},
    {{"PostScript", "ps"}, [](std::string_view b) { return starts(b, "%!PS"); }},
    {{"Rich Text Format", "rtf"}, [](std::string_view b) { return starts(b, "{\\rtf"); }},
    {{"SQLite Database", "sqlite"}, [](std::string_view b) { return starts(b, "SQLite format 3\0"sv); }},
    // Archives.
    {{"ZIP Archive", "zip"},
     [](std::string_view b) { return starts(b, "PK\3\4") || starts(b, "PK\5\6") || starts(b, "PK\7\x08"); }},
    {{"Gzip Archive", "gz"}, [](std::string_view b) { return starts(b, "\x1F\x8B"); }},
    {{"Bzip2 Archive", "bz2"}, [](std::string_view b) { return starts(b, "BZh"); }},
    {{"XZ Archive", "xz"}, [](std::string_view b) { return starts(b, "\xFD" "7zXZ\0"sv); }},
    {{"7-Zip Archive", "7z"}, [](std::string_view b) { return starts(b, "7z\xBC\xAF\x27\x1C"); }},
    {{"RAR Archive", "rar"}, [](std::string_view b) { return starts(b, "Rar!\x1A\x07"); }},
    {{"Zstandard Archive", "zst"}, [](std::string_view b) { return starts(b, "\x28\xB5\x2F\xFD"); }},
    {{"Tape Archive", "tar"}, [](std::string_view b) { return at(b, 257, "ustar"); }},
    {{"ISO 9660 Disc Image", "iso"},
     [](std::string_view b) { return at(b, 32769, "CD001") || at(b, 34817, "CD001") || at(b, 36865, "CD001"); }},
    // Audio.
    {formats::kWav, [](std::string_view b) { return riff(b, "WAVE"); }},
    {{"MPEG-1 Audio Layer III", "mp3"},
     [](std::string_view b) {
       // A file begins either with an ID3 tag or directly with a frame header. The second byte
       // keeps these headers apart from the JPEG and JPEG XL rows, which also begin with 0xFF but
       // go on with D8 and 0A.
       return starts(b, "ID3") || starts(b, "\xFF\xFB") || starts(b, "\xFF\xF3") || starts(b, "\xFF\xF2");
     }},
    {{"Free Lossless Audio Codec", "flac"}, [](std::string_view b) { return starts(b, "fLaC"); }},
    {{"Ogg", "ogg"}, [](std::string_view b) { return starts(b, "OggS"); }},
    {{"Audio Interchange File Format", "aiff"},
     [](std::string_view b) { return starts(b, "FORM") && (at(b, 8, "AIFF") || at(b, 8, "AIFC")); }},
    {{"Musical Instrument Digital Interface", "mid"}, [](std::string_view b) { return starts(b, "MThd"); }},
    {{"MPEG-4 Audio", "m4a"}, [](std::string_view b) { return ftyp(b, {"M4A ", "M4B "}); }},
    // Video.
    {{"QuickTime Movie", "mov"}, [](std::string_view b) { return ftyp(b, {"qt  "}); }},
    {{"MPEG-4 Part 14", "mp4"}, [](std::string_view b) { return at(b, 4, "ftyp"); }},
    {{"WebM", "webm"},
     [](std::string_view b) { return starts(b, "\x1A\x45\xDF\xA3") && b.substr(0, 64).find("webm") != b.npos; }},
    {{"Matroska", "mkv"}, [](std::string_view b) { return starts(b, "\x1A\x45\xDF\xA3"); }},
    {{"Audio Video Interleave", "avi"}, [](std::string_view b) { return riff(b, "AVI "); }},
    {{"Flash Video", "flv"}, [](std::string_view b) { return starts(b, "FLV\x01"); }},
    // Executables.
    {{"Executable and Linkable Format", "elf"}, [](std::string_view b) { return starts(b, "\x7F" "ELF"); }},
    {{"Windows Executable", "exe"}, [](std::string_view b) { return starts(b, "MZ"); }},
    {{"Mach-O Binary", "macho"},
     [](std::string_view b) {
       // The magic number is stored in the target's byte order, so the 32-bit and the 64-bit value
       // are each listed both ways: FE ED FA CE and its reverse, CE FA ED FE.
       return starts(b, "\xFE\xED\xFA\xCE") || starts(b, "\xFE\xED\xFA\xCF") || starts(b, "\xCE\xFA\xED\xFE") ||
              starts(b, "\xCF\xFA\xED\xFE");
     }},
    {{"WebAssembly Binary", "wasm"}, [](std::string_view b) { return starts(b, "\0asm"sv); }},
};

}  // namespace

FileFormat detect_format(std::string_view bytes) {
  // Without this line empty input would match no row and be reported as unknown.
  if (bytes.empty()) return formats::kEmpty;
  // substr clamps the length, so a short input passes through whole. The window has to reach the
  // end of the farthest signature: "CD001" at 36865 ends at 36870.
  const std::string_view window = bytes.substr(0, kSignatureWindow);
  for (const Signature& signature : kSignatures) {
    // Bytes with the brand "M4A " satisfy both the MPEG-4 Audio row and the general MP4 row;
    // returning at once lets the earlier row answer.
    if (signature.matches(window)) return signature.format;
  }
  // Ordinary text ends here too, as no row stands for it; kind_of accepts it later by its UTF-8
  // check.
  return formats::kUnknown;
}

}  // namespace xfile
