/*
 * Gathers the byte ranges that make up a code block and cuts the code out of the tag text, builds
 * image and embed tags, and converts offsets between a span's rich text and the text shown for it.
 * A code block tag starts with no pieces; add_piece_ supplies them in text order and code_text
 * joins them. The two offset conversions walk the same list of stretches and differ in where an
 * offset inside a stretch lands.
 */
#include "headless/rich_text/rich_text_tags.h"

namespace headless::rich_text {

CodeBlockTag::CodeBlockTag(std::optional<xstd::SharedString> syntax_name, RichTextIx rich_text_ix,
                           RichTextRange text_rich_text_range)
    : syntax_name(std::move(syntax_name)), rich_text_ix(rich_text_ix), text_rich_text_range_(text_rich_text_range) {}

void CodeBlockTag::add_piece_(RichTextRange piece) {
  // A piece that starts where the last one ended extends it: 4..9 then 9..12 is kept as 4..12.
  // After a gap, as with 11..14, a new piece starts, so the skipped bytes stay out of code_text.
  if (!pieces_.empty() && pieces_.back().end.tag_text_utf8_ix == piece.start.tag_text_utf8_ix) {
    pieces_.back().end = piece.end;
  } else {
    pieces_.push_back(piece);
  }
  text_rich_text_range_ = {pieces_.front().start, pieces_.back().end};
}

std::string CodeBlockTag::code_text(std::string_view tag_text) const {
  std::string code;
  for (const RichTextRange& piece : pieces_) {
    code += tag_text.substr(piece.start.tag_text_utf8_ix, piece.end.tag_text_utf8_ix - piece.start.tag_text_utf8_ix);
  }
  // Drops one line ending at most, so "a\n\n" still gives "a\n".
  if (code.ends_with('\n')) code.pop_back();
  return code;
}

CodeBlockTag rich_text_code_block_tag(std::optional<xstd::SharedString> syntax_name, RichTextIx rich_text_ix,
                                      RichTextRange text_rich_text_range) {
  return CodeBlockTag(std::move(syntax_name), rich_text_ix, text_rich_text_range);
}

ImageTag rich_text_image_tag(xstd::SharedString url, std::optional<xstd::SharedString> title,
                             RichTextIx rich_text_ix) {
  ImageTag tag;
  tag.url = std::move(url);
  tag.title = std::move(title);
  tag.rich_text_ix = rich_text_ix;
  return tag;
}

EmbedTag rich_text_embed_tag(xstd::SharedString url, RichTextIx rich_text_ix) {
  EmbedTag tag;
  tag.rich_text_ix = rich_text_ix;
  tag.url = std::move(url);
  return tag;
}

// Needs the stretches in ascending order without overlap. With one stretch shown at 5 for 3 bytes
// and rich at 5 for 7, shown 6 snaps back to rich 5, and shown 10 gives 12 + (10 - 8) = 14.
std::size_t RichTextSpanLayout::rich_from_shown(std::size_t shown) const {
  std::size_t shown_at = 0;
  std::size_t rich_at = 0;
  for (const ShownStretch& stretch : stretches) {
    if (shown <= stretch.shown_start) break;
    if (shown < stretch.shown_start + stretch.shown_size) return stretch.rich_start;
    shown_at = stretch.shown_start + stretch.shown_size;
    rich_at = stretch.rich_start + stretch.rich_size;
  }
  return rich_at + (shown - shown_at);
}

// An offset inside a stretch snaps forward to its shown end, unlike in rich_from_shown: with the
// same stretch, rich 6 gives 8, and rich 14 gives 8 + (14 - 12) = 10.
std::size_t RichTextSpanLayout::shown_from_rich(std::size_t rich) const {
  std::size_t shown_at = 0;
  std::size_t rich_at = 0;
  for (const ShownStretch& stretch : stretches) {
    if (rich <= stretch.rich_start) break;
    if (rich < stretch.rich_start + stretch.rich_size) return stretch.shown_start + stretch.shown_size;
    shown_at = stretch.shown_start + stretch.shown_size;
    rich_at = stretch.rich_start + stretch.rich_size;
  }
  return shown_at + (rich - rich_at);
}

}  // namespace headless::rich_text
