#pragma once

// BlockParser: the first of the two phases of a parse. It reads the text line
// by line and builds its block structure (blocks.h): for each line it walks
// the open blocks from the document down, matching what each needs to
// continue (">" for a block quote, indentation for a list item), then looks
// for new block starts, then gives the rest of the line to the deepest block
// that takes it (a paragraph, a code block…), lazily continuing a paragraph
// whose containers did not match.
//
// It reads complete lines and the last line separately, so that a text that
// grows keeps what its complete lines built: save() records the state after
// the complete lines (blocks and lines are only ever appended; of the blocks
// built so far, only those still open can change), finish() reads the last
// line and closes everything, and restore() goes back to the saved state
// before the text grows again.
//
// Link reference definitions are taken from the start of a paragraph when it
// closes; those that complete lines of a still open paragraph settle (a
// further line shows the definition ended) are taken at once.

#include <cstdint>
#include <string_view>
#include <vector>

#include "blocks.h"
#include "definitions.h"
#include "xmarkdown/options.h"

namespace xmarkdown::detail {

class BlockParser {
 public:
  explicit BlockParser(const Options& options);

  // The whole text so far: the last call's text, perhaps grown at its end
  // (it may have moved since).
  void set_source(std::string_view source) { source_ = source; }
  // Makes room for the blocks and lines of a text of `bytes` at once, as a
  // whole text is read (growing step by step would copy them again and again).
  void reserve_for(std::size_t bytes);

  // Reads every complete line from position(): those whose line ending is in
  // the text (a carriage return at the very end may still meet its line feed).
  void read_complete_lines();
  // Reads what is left as the last line and closes every block, as at the
  // end of the text.
  void finish();

  struct Snapshot {
    std::uint32_t position = 0;
    std::uint32_t block_count = 0;
    std::uint32_t line_count = 0;
    std::uint32_t alignment_count = 0;
    std::uint32_t link_definitions = 0;
    std::vector<std::uint32_t> open;
    std::vector<Block> open_blocks;  // copies of the blocks in `open`
  };
  void save(Snapshot& snapshot) const;
  void restore(const Snapshot& snapshot);

  const BlockTree& tree() const { return tree_; }
  const Definitions& definitions() const { return definitions_; }
  // Where the next line starts.
  std::uint32_t position() const { return position_; }
  // The open blocks, from the document down.
  const std::vector<std::uint32_t>& open_blocks() const { return open_; }
  // After finish(): the text began with a front matter fence that was never closed.
  bool front_matter_unclosed() const { return front_matter_unclosed_; }

 private:
  struct Cursor;

  // The first line ending from position(), or the end of the text.
  std::uint32_t next_line_ending();
  void process_line(std::uint32_t start, std::uint32_t content_end, std::uint32_t eol_end);
  bool match_open_block(Block& block, Cursor& cursor, bool& line_done);
  std::uint32_t add_block(BlockKind kind, std::uint32_t start);
  void add_line(std::uint32_t block, const Cursor& cursor, std::uint32_t from);
  void close_tip();
  void close_until(std::size_t open_count);
  void finalize(std::uint32_t index);
  // Marks the list that `parent` belongs to loose when a blank line
  // separates `previous_child` (or ended `parent`'s content) from what comes now.
  void mark_loose_between(std::uint32_t parent, std::uint32_t previous_child);
  bool ends_with_blank(std::uint32_t index) const;
  // Takes the link reference definitions at the start of a paragraph; with
  // `settled_only`, only those that more text cannot change.
  void take_definitions(std::uint32_t paragraph, bool settled_only);
  void start_paragraph(const Cursor& cursor);

  Block& block(std::uint32_t index) { return tree_.blocks[index]; }
  const Block& block(std::uint32_t index) const { return tree_.blocks[index]; }
  Block& tip() { return tree_.blocks[open_.back()]; }

  Options options_;
  std::string_view source_;
  BlockTree tree_;
  Definitions definitions_;
  std::vector<std::uint32_t> open_;
  std::uint32_t position_ = 0;
  // A stretch of the text with no line ending: a last line that is still
  // growing is searched again only where it grew.
  struct NoLineEnding {
    std::uint32_t from = 0;
    std::uint32_t to = 0;
  } no_line_ending_;
  bool front_matter_unclosed_ = false;
  std::vector<Line> scratch_lines_;
};

}  // namespace xmarkdown::detail
