/*
 * Converts a clipboard item to typed byte blobs for the pasteboard and back. Metadata is stored
 * under its own type beside a hash of its text, so a reader can tell whether the text has been
 * replaced since. Reading pulls one type at a time from a source, text before images and with a
 * size limit on each request; a contents map is read the same way through a wrapping source.
 */
#include "zuda/clipboard/pasteboard.h"

#include <variant>

#include "xstd/sea_hash.h"
#include "xstd/utf8.h"

namespace zuda::clipboard {
namespace {

std::string_view as_chars(const Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

Bytes as_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Puts the most significant byte first whatever the host's byte order: 0x0102 becomes six zero
// bytes, then 01 and 02.
Bytes big_endian(std::uint64_t value) {
  Bytes bytes(8);
  for (std::size_t i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (56 - 8 * i));
  return bytes;
}

class ContentsSource final : public PasteboardSource {
 public:
  explicit ContentsSource(const PasteboardContents& contents) : contents_(contents) {}
  bool offers(std::string_view type) override { return contents_.contains(type); }
  std::optional<Bytes> data(std::string_view type, std::size_t limit) override {
    const auto found = contents_.find(type);
    // Data over the limit counts as absent and is not cut short.
    if (found == contents_.end() || found->second.size() > limit) return std::nullopt;
    return found->second;
  }

 private:
  // Borrowed, so the contents must outlive the source.
  const PasteboardContents& contents_;
};

// The metadata stored beside `text`, when its hash vouches for it.
std::optional<std::string> vouched_metadata(PasteboardSource& source, std::string_view text) {
  // Checked before the metadata is fetched: a missing, wrongly sized or different hash drops the
  // metadata, while the caller still keeps the text.
  const std::optional<Bytes> hash = source.data(kTextHashType, 8);
  if (!hash || hash->size() != 8 || *hash != big_endian(text_hash(text))) return std::nullopt;
  std::optional<Bytes> metadata = source.data(kMetadataType, kMaxMetadataBytes);
  if (!metadata || !xstd::utf8::is_valid(as_chars(*metadata))) return std::nullopt;
  return std::string(as_chars(*metadata));
}

}  // namespace

std::string_view image_type(image::ImageFormat format) {
  using image::ImageFormat;
  switch (format) {
    case ImageFormat::Png: return "image/png";
    case ImageFormat::Jpeg: return "image/jpeg";
    case ImageFormat::Webp: return "image/webp";
    case ImageFormat::Gif: return "image/gif";
    case ImageFormat::Svg: return "image/svg+xml";
    case ImageFormat::Bmp: return "image/bmp";
    case ImageFormat::Tiff: return "image/tiff";
    case ImageFormat::Ico: return "image/vnd.microsoft.icon";
  }
  return "application/octet-stream";
}

std::uint64_t text_hash(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() + 1);
  // The end byte is part of the stored hash, so changing it would make metadata written earlier
  // fail its check.
  bytes.append(text).push_back('\xFF');
  return xstd::sea_hash(bytes);
}

PasteboardContents write_pasteboard(const ClipboardItem& item) {
  PasteboardContents contents;
  const std::vector<ClipboardEntry>& entries = item.entries();
  if (entries.empty()) return contents;
  if (entries.size() > 1) {
    // Several entries collapse to their joined text, so images and metadata are not written;
    // without a string among them the contents stay empty.
    if (const std::optional<std::string> joined = item.text()) contents.emplace(kTextType, as_bytes(*joined));
    return contents;
  }
  if (const auto* string = std::get_if<ClipboardString>(&entries.front())) {
    contents.emplace(kTextType, as_bytes(string->text));
    if (string->metadata) {
      contents.emplace(kTextHashType, big_endian(text_hash(string->text)));
      contents.emplace(kMetadataType, as_bytes(*string->metadata));
    }
  } else {
    const auto& picture = std::get<image::Image>(entries.front());
    contents.emplace(image_type(picture.format()), picture.bytes());
  }
  return contents;
}

std::optional<ClipboardItem> read_pasteboard(PasteboardSource& source) {
  if (source.offers(kTextType)) {
    const std::optional<Bytes> bytes = source.data(kTextType, kMaxBytes);
    // Offered text that cannot be delivered ends the read; images are not tried after it.
    if (!bytes) return std::nullopt;
    std::string text = xstd::utf8::lossy(as_chars(*bytes));
    // The hash is checked against the repaired text, so text altered by the repair loses its
    // metadata.
    std::optional<std::string> metadata = vouched_metadata(source, text);
    return ClipboardItem({ClipboardString{std::move(text), std::move(metadata)}});
  }
  for (const image::ImageFormat format : kImageFormats) {
    if (!source.offers(image_type(format))) continue;
    std::optional<Bytes> bytes = source.data(image_type(format), kMaxBytes);
    // An image type that is offered but not delivered gives way to the next format.
    if (!bytes) continue;
    return ClipboardItem({image::Image::from_bytes(format, *std::move(bytes))});
  }
  return std::nullopt;
}

std::optional<ClipboardItem> read_pasteboard(const PasteboardContents& contents) {
  ContentsSource source(contents);
  return read_pasteboard(source);
}

}  // namespace zuda::clipboard
