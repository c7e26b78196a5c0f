#pragma once

// The clipboard's byte form: a ClipboardItem as a map from type names to
// bytes, the form every platform stores and other programs (other instances
// of this one among them) read and write.
//
// write_pasteboard, by the item's entries:
//   none          - nothing: the pasteboard is left empty;
//   one text      - kTextType: its UTF-8 bytes; with metadata also
//                   kTextHashType: the text hash (text_hash), 8 bytes, most
//                   significant first, and kMetadataType: the metadata's bytes;
//   one image     - image_type(format): the encoded bytes, unchanged;
//   two or more   - kTextType: the texts of the string entries joined with no
//                   separator; images and all metadata are dropped.
//
// read_pasteboard gives one entry or none:
//   - text when kTextType is offered: invalid UTF-8 becomes U+FFFD; the
//     metadata is kept only when kTextHashType holds exactly 8 bytes equal to
//     the hash of the decoded text and kMetadataType holds valid UTF-8;
//   - else the first image offered, in ImageFormat order, with its id from
//     Image::from_bytes;
//   - else none.
//
// Whatever comes from another program is outside input: a source hands over
// at most kMaxBytes of one type (kMaxMetadataBytes of metadata) and reads a
// larger one as absent. The metadata is handed on as text, unparsed; its
// readers parse it strictly.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuda/clipboard/clipboard_item.h"
#include "zuda/image/image.h"

namespace zuda::clipboard {

using Bytes = std::vector<std::uint8_t>;
using PasteboardContents = std::map<std::string, Bytes, std::less<>>;

inline constexpr std::string_view kTextType = "text/plain;charset=utf-8";
inline constexpr std::string_view kTextHashType = "ruz-text-hash";
inline constexpr std::string_view kMetadataType = "ruz-metadata";

inline constexpr std::size_t kMaxBytes = std::size_t{256} << 20;
inline constexpr std::size_t kMaxMetadataBytes = std::size_t{16} << 20;

// The type an image of `format` is stored under: "image/png", "image/jpeg",
// "image/webp", "image/gif", "image/svg+xml", "image/bmp", "image/tiff",
// "image/vnd.microsoft.icon".
std::string_view image_type(image::ImageFormat format);
// Every image format, in the order a read prefers them.
inline constexpr image::ImageFormat kImageFormats[] = {
    image::ImageFormat::Png, image::ImageFormat::Jpeg, image::ImageFormat::Webp, image::ImageFormat::Gif,
    image::ImageFormat::Svg, image::ImageFormat::Bmp,  image::ImageFormat::Tiff, image::ImageFormat::Ico,
};

// SeaHash of the text's bytes followed by one byte 0xFF.
std::uint64_t text_hash(std::string_view text);

PasteboardContents write_pasteboard(const ClipboardItem& item);

// A pasteboard being read: what it offers, and the bytes of one type.
class PasteboardSource {
 public:
  virtual ~PasteboardSource() = default;
  virtual bool offers(std::string_view type) = 0;
  // The bytes of `type`; none when there are none after all, or more than
  // `limit` of them.
  virtual std::optional<Bytes> data(std::string_view type, std::size_t limit) = 0;
};

std::optional<ClipboardItem> read_pasteboard(PasteboardSource& source);
std::optional<ClipboardItem> read_pasteboard(const PasteboardContents& contents);

}  // namespace zuda::clipboard
