#pragma once

// Telling a file's format from its first bytes, by a table of signatures:
// the formats the program acts on (PNG, JPEG, PDF, WAV), the images that
// display but are not sent (GIF, WebP, BMP, TIFF), and common image,
// document, archive, audio, video and executable formats, so a refusal can
// name what it refused. Only the first kSignatureWindow bytes are looked at
// (deep enough for a disc image's descriptor).
//
// Content without bytes is kEmpty; content that matches no signature is
// kUnknown, "arbitrary binary data" with the extension "bin". Text is never
// recognised as such here: whether bytes are text is is_text_file's question.

#include <cstddef>
#include <string_view>

namespace xfile {

inline constexpr std::size_t kSignatureWindow = 36870;

struct FileFormat {
  // What people call it: "Portable Network Graphics".
  std::string_view name;
  // The usual file-name extension, without the dot: "png".
  std::string_view extension;

  friend constexpr bool operator==(const FileFormat&, const FileFormat&) = default;
};

namespace formats {
inline constexpr FileFormat kEmpty{"Empty", "empty"};
inline constexpr FileFormat kUnknown{"Arbitrary Binary Data", "bin"};
inline constexpr FileFormat kPng{"Portable Network Graphics", "png"};
inline constexpr FileFormat kJpeg{"Joint Photographic Experts Group", "jpg"};
inline constexpr FileFormat kPdf{"Portable Document Format", "pdf"};
inline constexpr FileFormat kWav{"Waveform Audio", "wav"};
inline constexpr FileFormat kGif{"Graphics Interchange Format", "gif"};
inline constexpr FileFormat kWebp{"WebP", "webp"};
inline constexpr FileFormat kBmp{"Windows Bitmap", "bmp"};
inline constexpr FileFormat kTiff{"Tagged Image File Format", "tif"};
}  // namespace formats

// The format of `bytes`, judged by their first kSignatureWindow bytes.
FileFormat detect_format(std::string_view bytes);

}  // namespace xfile
