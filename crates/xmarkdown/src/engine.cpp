#include "engine.h"

#include <algorithm>

#include "xstd/overloaded.h"

namespace xmarkdown::detail {

Engine::Engine(const Options& options)
    : options_(options), blocks_(options), writer_(options), growing_(options) {
  blocks_.save(snapshot_);
}

bool Engine::front_matter_open() const {
  return snapshot_.open.size() > 1 && snapshot_.open_blocks[1].kind == BlockKind::MetadataBlock;
}

void Engine::move_source(const SourceMove& move) {
  move(std::span<Event>(events_));
  for (auto& [index, leaf] : leaves_) move(std::span<Event>(leaf.events));
  growing_.move_source(move);
}

void Engine::update(std::string_view source) {
  source_ = source;
  blocks_.set_source(source);

  // 1. Back to the state after the complete lines of the last update.
  blocks_.restore(snapshot_);
  events_.resize(stable_events_);

  // 2. The lines completed since.
  blocks_.read_complete_lines();
  blocks_.save(snapshot_);

  // 3. Definitions that resolve a label a stable block looked up in vain.
  if (const auto first = first_resolved_pending(permanent_definitions_)) rewind_to(*first);
  permanent_definitions_ = blocks_.definitions().count();

  // 4. The stable events.
  advance_stable();

  // 5. The last line, everything closed.
  blocks_.finish();

  // 6. Tentative definitions may resolve labels of stable blocks as well.
  if (const auto first = first_resolved_pending(permanent_definitions_)) rewind_to(*first);

  // 7. The tentative events.
  write_tentative();

  // The starts of blocks still open after the complete lines are not final
  // (their ranges grow); after going back for a definition, the walk's
  // containers may be closed ones, whose starts are.
  std::size_t final_count = stable_events_;
  for (const OpenStart& open : stable_.stack) {
    if (std::find(snapshot_.open.begin(), snapshot_.open.end(), open.block) != snapshot_.open.end()) {
      final_count = std::min<std::size_t>(final_count, open.event);
      break;
    }
  }
  if (stable_.partial_leaf != kNone) final_count = std::min<std::size_t>(final_count, stable_.partial_start_event);
  if (!pending_.empty()) final_count = std::min<std::size_t>(final_count, pending_.front().event);
  if (front_matter_open()) final_count = 0;
  final_count_ = final_count;
}

std::optional<std::size_t> Engine::first_resolved_pending(std::uint32_t known) const {
  const Definitions& definitions = blocks_.definitions();
  if (pending_.empty() || definitions.count() <= known) return std::nullopt;
  for (std::size_t k = 0; k < pending_.size(); ++k) {
    // It found no definition among the known ones: any it finds now is new.
    if (definitions.find(pending_[k].lookup.label)) return k;
  }
  return std::nullopt;
}

void Engine::rewind_to(std::size_t pending) {
  const std::uint32_t event = pending_[pending].event;
  std::size_t first = pending;
  while (first > 0 && pending_[first - 1].event >= event) --first;
  WalkState state = pending_[first].state;
  pending_.resize(first);
  events_.resize(event);
  stable_ = std::move(state);
  stable_events_ = event;
}

bool Engine::settled_start(const BlockTree& tree, std::uint32_t index) const {
  const Block& b = tree.blocks[index];
  switch (b.kind) {
    case BlockKind::Paragraph: {
      // It may still become a heading, a table or a title, or take more lines.
      if (b.open) return false;
      // Whether it shows a start depends on its list being loose.
      const Block& parent = tree.blocks[b.parent];
      if (parent.kind == BlockKind::Item || parent.kind == BlockKind::DefinitionListDefinition) {
        const Block& list = tree.blocks[parent.parent];
        return !list.open || list.loose;
      }
      return true;
    }
    case BlockKind::MetadataBlock:
      return !b.open;  // without its closing fence it is no front matter at all
    default:
      return true;
  }
}

std::uint32_t Engine::settled_lines(const BlockTree& tree, const Block& block) const {
  if (block.kind != BlockKind::CodeBlock || block.fenced) return block.line_count;
  // Blank lines at the end of an indented code block leave it if it ends there.
  std::uint32_t count = block.line_count;
  while (count > 0) {
    const Line& line = tree.lines[block.first_line + count - 1];
    const std::string_view text = source_.substr(line.start, line.end - line.start);
    if (text.find_first_not_of(" \t") != std::string_view::npos) break;
    --count;
  }
  return count;
}

void Engine::patch_start(const BlockTree& tree, std::uint32_t block, std::uint32_t event) {
  const Block& b = tree.blocks[block];
  events_[event].range = Range{b.start, b.end};
}

void Engine::close_top(const BlockTree& tree, WalkState& walk, bool patch) {
  const OpenStart top = walk.stack.back();
  walk.stack.pop_back();
  if (patch) patch_start(tree, top.block, top.event);
  writer_.write_end(tree, top.block, events_);
}

Engine::LeafKey Engine::key_of(const BlockTree& tree, std::uint32_t index) const {
  const Block& b = tree.blocks[index];
  return {index, b.line_count > 0 ? tree.lines[b.first_line].start : b.start, b.line_count, b.end};
}

void Engine::write_inline_leaf(const BlockTree& tree, std::uint32_t index, const LabelResolver& resolver,
                               bool closed_for_good, bool last_block, std::vector<Lookup>& lookups) {
  BlockEvents& blocks = writer_.blocks();
  writer_.write_leaf_start(tree, index, source_, events_);

  const LeafKey key = key_of(tree, index);
  const auto resolves_as_before = [&](const std::vector<Lookup>& recorded) {
    return std::all_of(recorded.begin(), recorded.end(), [&](const Lookup& lookup) {
      return resolver.serial(lookup.label) == lookup.found;
    });
  };
  const auto cached = leaves_.find(index);
  const bool was_growing = growing_key_.index == index && growing_key_.first_start == key.first_start;
  if (was_growing || last_block) {
    // The paragraph that was growing goes on from its checkpoint; the
    // text's last block may grow, so its parse is kept going.
    if (!was_growing) {
      growing_.reset();
      growing_key_ = {index, key.first_start, 0, 0};
    }
    blocks.inline_text(tree, index, source_, text_);
    growing_.parse_growing(text_, resolver);
    events_.insert(events_.end(), growing_.events().begin(), growing_.events().end());
    lookups.insert(lookups.end(), growing_.lookups().begin(), growing_.lookups().end());
  } else if (cached != leaves_.end() && cached->second.key == key && resolves_as_before(cached->second.lookups)) {
    events_.insert(events_.end(), cached->second.events.begin(), cached->second.events.end());
    lookups.insert(lookups.end(), cached->second.lookups.begin(), cached->second.lookups.end());
  } else {
    InlineParser& parser = writer_.inline_parser();
    const std::size_t first = events_.size();
    blocks.inline_text(tree, index, source_, text_);
    parser.parse(text_, resolver, events_);
    lookups.insert(lookups.end(), parser.lookups().begin(), parser.lookups().end());
    if (closed_for_good)
      leaves_[index] = CachedLeaf{key, std::vector<Event>(events_.begin() + static_cast<std::ptrdiff_t>(first),
                                                          events_.end()),
                                  parser.lookups()};
  }
  writer_.write_end(tree, index, events_);
}

void Engine::advance_stable() {
  const BlockTree& tree = blocks_.tree();
  const LabelResolver permanent{&blocks_.definitions(), permanent_definitions_};
  WalkState& walk = stable_;
  while (true) {
    if (walk.partial_leaf != kNone) {
      // A code or HTML block written line by line while it is open.
      const Block& b = tree.blocks[walk.partial_leaf];
      const std::uint32_t settled = b.open ? settled_lines(tree, b) : b.line_count;
      if (settled > walk.partial_lines) {
        writer_.blocks().write_lines(tree, walk.partial_leaf, walk.partial_lines, settled, source_, events_);
        walk.partial_lines = settled;
      }
      if (b.open) break;
      patch_start(tree, walk.partial_leaf, walk.partial_start_event);
      writer_.write_end(tree, walk.partial_leaf, events_);
      walk.partial_leaf = kNone;
      continue;
    }
    if (walk.next_block >= tree.blocks.size()) {
      while (!walk.stack.empty() && !tree.blocks[walk.stack.back().block].open) close_top(tree, walk, true);
      break;
    }
    const std::uint32_t index = walk.next_block;
    const Block& b = tree.blocks[index];
    while (!walk.stack.empty() && walk.stack.back().block != b.parent) close_top(tree, walk, true);
    if (!settled_start(tree, index)) break;
    const auto first_event = static_cast<std::uint32_t>(events_.size());
    ++walk.next_block;
    if (has_walk_children(b.kind)) {
      writer_.blocks().write_start(tree, index, source_, events_);
      walk.stack.push_back({index, first_event});
      continue;
    }
    const LeafContent content = leaf_content(b.kind);
    if (content == LeafContent::Lines && b.open) {
      writer_.blocks().write_start(tree, index, source_, events_);
      walk.partial_leaf = index;
      walk.partial_lines = 0;
      walk.partial_start_event = first_event;
      continue;
    }
    scratch_lookups_.clear();
    if (content == LeafContent::Inline) {
      write_inline_leaf(tree, index, permanent, true, false, scratch_lookups_);
      leaves_.erase(index);  // in the stable events for good
    } else
      writer_.write_block(tree, index, source_, permanent, events_, &scratch_lookups_);
    // Labels no definition answers yet: a later one may, and then this block changes.
    bool before_taken = false;
    WalkState before;
    for (Lookup& lookup : scratch_lookups_) {
      if (lookup.found) continue;
      if (!before_taken) {
        before = walk;
        before.next_block = index;
        before_taken = true;
      }
      pending_.push_back({std::move(lookup), first_event, before});
    }
  }
  stable_events_ = events_.size();
}

void Engine::write_tentative() {
  const BlockTree& tree = blocks_.tree();
  const LabelResolver all{&blocks_.definitions()};
  WalkState walk = stable_;
  for (const OpenStart& open : walk.stack) patch_start(tree, open.block, open.event);
  if (walk.partial_leaf != kNone) {
    const Block& b = tree.blocks[walk.partial_leaf];
    patch_start(tree, walk.partial_leaf, walk.partial_start_event);
    writer_.blocks().write_lines(tree, walk.partial_leaf, walk.partial_lines, b.line_count, source_, events_);
    writer_.write_end(tree, walk.partial_leaf, events_);
  }
  // Blocks that complete lines closed keep their content: their parse can be kept.
  const auto closed_for_good = [&](std::uint32_t index) {
    return index < snapshot_.block_count &&
           std::find(snapshot_.open.begin(), snapshot_.open.end(), index) == snapshot_.open.end();
  };
  const auto count = static_cast<std::uint32_t>(tree.blocks.size());
  for (std::uint32_t index = walk.next_block; index < count; ++index) {
    const Block& b = tree.blocks[index];
    while (!walk.stack.empty() && walk.stack.back().block != b.parent) close_top(tree, walk, false);
    if (has_walk_children(b.kind)) {
      const auto first_event = static_cast<std::uint32_t>(events_.size());
      writer_.blocks().write_start(tree, index, source_, events_);
      walk.stack.push_back({index, first_event});
      continue;
    }
    scratch_lookups_.clear();
    if (leaf_content(b.kind) == LeafContent::Inline)
      write_inline_leaf(tree, index, all, closed_for_good(index), index + 1 == count, scratch_lookups_);
    else
      writer_.write_block(tree, index, source_, all, events_, nullptr);
  }
  while (!walk.stack.empty()) close_top(tree, walk, false);
}

}  // namespace xmarkdown::detail
