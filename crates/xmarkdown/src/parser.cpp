#include "xmarkdown/parser.h"

#include "block_parser.h"
#include "tree_writer.h"

namespace xmarkdown {

namespace detail {

namespace {

// Front matter needs its closing fence: without one, the text reads as if
// front matter did not exist.
Options without_metadata(Options options) {
  options.yaml_metadata_blocks = false;
  options.plus_metadata_blocks = false;
  return options;
}

}  // namespace

// The block tree of the whole text, then its blocks' events one block at a time.
class PullState {
 public:
  PullState(std::string_view text, const Options& options)
      : text_(text), blocks_(options), writer_(options) {
    blocks_.set_source(text);
    blocks_.reserve_for(text.size());
    blocks_.read_complete_lines();
    blocks_.finish();
    if (blocks_.front_matter_unclosed()) {
      const Options plain = without_metadata(options);
      blocks_ = BlockParser(plain);
      writer_ = TreeWriter(plain);
      blocks_.set_source(text);
      blocks_.read_complete_lines();
      blocks_.finish();
    }
    resolver_.definitions = &blocks_.definitions();
  }

  const Event* next() {
    while (read_ == queue_.size()) {
      queue_.clear();
      read_ = 0;
      if (!fill()) return nullptr;
    }
    return &queue_[read_++];
  }

 private:
  bool fill() {
    const BlockTree& tree = blocks_.tree();
    if (next_block_ < tree.blocks.size()) {
      const std::uint32_t index = next_block_++;
      const std::uint32_t parent = tree.blocks[index].parent;
      while (!stack_.empty() && stack_.back() != parent) {
        writer_.write_end(tree, stack_.back(), queue_);
        stack_.pop_back();
      }
      writer_.write_block(tree, index, text_, resolver_, queue_, nullptr);
      if (has_walk_children(tree.blocks[index].kind)) stack_.push_back(index);
      return true;
    }
    if (stack_.empty()) return false;
    writer_.write_end(tree, stack_.back(), queue_);
    stack_.pop_back();
    return true;
  }

  std::string_view text_;
  BlockParser blocks_;
  TreeWriter writer_;
  LabelResolver resolver_;
  std::vector<std::uint32_t> stack_;  // open blocks whose end is still to come (not the document)
  std::uint32_t next_block_ = 1;
  std::vector<Event> queue_;
  std::size_t read_ = 0;
};

}  // namespace detail

Parser::Parser(std::string_view text, Options options)
    : state_(std::make_unique<detail::PullState>(text, options)) {}
Parser::Parser(Parser&&) noexcept = default;
Parser& Parser::operator=(Parser&&) noexcept = default;
Parser::~Parser() = default;

const Event* Parser::next() { return state_->next(); }

std::vector<Event> parse(std::string_view text, Options options) {
  std::vector<Event> events;
  Parser parser(text, options);
  while (const Event* event = parser.next()) events.push_back(*event);
  return events;
}

}  // namespace xmarkdown
