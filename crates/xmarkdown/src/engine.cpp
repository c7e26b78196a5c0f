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
  unchanged_ = events_.size();

  // 1. Back to the state after the complete lines of the last update.
  blocks_.restore(snapshot_);
  tail_kept_ = true;

  // 2. The lines completed since.
  blocks_.read_complete_lines();
  blocks_.save(snapshot_);

  // 3. What they change of what the stable events assumed.
  revisit(blocks_.definitions().count() > permanent_definitions_);
  permanent_definitions_ = blocks_.definitions().count();
  // Lists that closed tight were written right.
  std::erase_if(tight_lists_, [&](const TightList& tight) { return !blocks_.tree().blocks[tight.list].open; });

  // 4. The stable events.
  advance_stable();

  // 5. The last line, everything closed.
  blocks_.finish();

  // 6. What the last line changes of it.
  revisit(blocks_.definitions().count() > permanent_definitions_);

  // 7. The tentative events.
  write_tentative();

  // The starts of blocks still open after the complete lines are not final
  // (their ranges grow); after going back, the walk's containers may be
  // closed ones, whose starts are.
  std::size_t final_count = stable_events_;
  for (const OpenStart& open : stable_.stack) {
    if (std::find(snapshot_.open.begin(), snapshot_.open.end(), open.block) != snapshot_.open.end()) {
      final_count = std::min<std::size_t>(final_count, open.event);
      break;
    }
  }
  if (stable_.partial_leaf != kNone) final_count = std::min<std::size_t>(final_count, stable_.partial_start_event);
  if (!pending_.empty()) final_count = std::min<std::size_t>(final_count, pending_.front().event);
  if (!tight_lists_.empty()) final_count = std::min<std::size_t>(final_count, tight_lists_.front().event);
  if (front_matter_open()) final_count = 0;
  final_count_ = final_count;
}

void Engine::revisit(bool new_definitions) {
  std::optional<Revisit> first;
  const auto consider = [&](const Revisit& place) {
    if (!first || place.event < first->event) first = place;
  };
  if (new_definitions) {
    // A pending lookup found no definition among those it saw: any it finds now is new.
    for (const PendingLookup& pending : pending_) {
      if (blocks_.definitions().find(pending.label)) {
        consider(pending);
        break;
      }
    }
  }
  for (const TightList& tight : tight_lists_) {
    if (blocks_.tree().blocks[tight.list].loose) {
      consider(tight);
      break;
    }
  }
  if (first) rewind(first->event, std::move(first->state));
}

void Engine::rewind(std::uint32_t event, WalkState state) {
  std::erase_if(pending_, [&](const PendingLookup& pending) { return pending.event >= event; });
  std::erase_if(tight_lists_, [&](const TightList& tight) { return tight.event >= event; });
  truncate_events(event);
  tail_kept_ = false;
  stable_ = std::move(state);
  stable_events_ = event;
}

void Engine::drop_tail() {
  if (!tail_kept_) return;
  truncate_events(stable_events_);
  tail_kept_ = false;
}

void Engine::truncate_events(std::size_t size) {
  if (size < events_.size()) events_.resize(size);
  unchanged_ = std::min(unchanged_, size);
}

namespace {

// Whether `now` says what `before` said; the range of a block's start grows with the block.
bool same_event(const Event& before, const Event& now) {
  if (std::holds_alternative<Start>(now.body)) return now.body == before.body && now.range.start == before.range.start;
  return now == before;
}

}  // namespace

void Engine::overwrite_tail_start() {
  for (std::size_t i = 0; i < tail_start_.size(); ++i) {
    Event& old = events_[stable_events_ + i];
    if (!same_event(old, tail_start_[i])) unchanged_ = std::min(unchanged_, stable_events_ + i);
    old = std::move(tail_start_[i]);
  }
}

std::vector<Event>& Engine::stable_out() {
  drop_tail();
  return events_;
}

bool Engine::settled_start(const BlockTree& tree, std::uint32_t index) const {
  const Block& b = tree.blocks[index];
  switch (b.kind) {
    case BlockKind::Paragraph: {
      // It may still become a heading, a table or a title, or take more lines.
      if (b.open) return false;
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

void Engine::close_top(const BlockTree& tree, WalkState& walk, std::vector<Event>& out, bool patch) {
  const OpenStart top = walk.stack.back();
  walk.stack.pop_back();
  if (patch) patch_start(tree, top.block, top.event);
  writer_.write_end(tree, top.block, out);
}

Engine::LeafKey Engine::key_of(const BlockTree& tree, std::uint32_t index) const {
  const Block& b = tree.blocks[index];
  return {index, b.kind, b.line_count > 0 ? tree.lines[b.first_line].start : b.start, b.line_count, b.end};
}

void Engine::write_inline_leaf(const BlockTree& tree, std::uint32_t index, const LabelResolver& resolver,
                               bool cache, std::vector<Lookup>& lookups, std::vector<Event>& out) {
  BlockEvents& blocks = writer_.blocks();
  writer_.write_leaf_start(tree, index, source_, out);
  const LeafKey key = key_of(tree, index);
  const auto resolves_as_before = [&](const std::vector<Lookup>& recorded) {
    return std::all_of(recorded.begin(), recorded.end(),
                       [&](const Lookup& lookup) { return resolver.serial(lookup.label) == lookup.found; });
  };
  const auto cached = leaves_.find(index);
  if (growing_key_.index == index && growing_key_.first_start == key.first_start) {
    // The paragraph that was growing: go on from its checkpoint.
    blocks.inline_text(tree, index, source_, text_);
    growing_.parse_growing(text_, resolver);
    out.insert(out.end(), growing_.events().begin(), growing_.events().end());
    lookups.insert(lookups.end(), growing_.lookups().begin(), growing_.lookups().end());
  } else if (cached != leaves_.end() && cached->second.key == key && resolves_as_before(cached->second.lookups)) {
    out.insert(out.end(), cached->second.events.begin(), cached->second.events.end());
    lookups.insert(lookups.end(), cached->second.lookups.begin(), cached->second.lookups.end());
  } else {
    InlineParser& parser = writer_.inline_parser();
    const std::size_t first = out.size();
    blocks.inline_text(tree, index, source_, text_);
    parser.parse(text_, resolver, out);
    lookups.insert(lookups.end(), parser.lookups().begin(), parser.lookups().end());
    if (cache)
      leaves_[index] = CachedLeaf{
          key, std::vector<Event>(out.begin() + static_cast<std::ptrdiff_t>(first), out.end()), parser.lookups()};
  }
  writer_.write_end(tree, index, out);
}

bool Engine::adopt_growing_tail(const BlockTree& tree, std::uint32_t index, const LabelResolver& resolver,
                                std::vector<Lookup>& lookups) {
  if (!tail_kept_ || !growing_place_.valid || growing_place_.block != index || growing_key_.index != index ||
      growing_key_.first_start != key_of(tree, index).first_start)
    return false;
  tail_start_.clear();
  writer_.write_leaf_start(tree, index, source_, tail_start_);
  if (stable_events_ + tail_start_.size() != growing_place_.position) return false;
  // Its start as it is now over last time's, then the events its parse kept.
  writer_.blocks().inline_text(tree, index, source_, text_);
  growing_.parse_growing(text_, resolver);
  overwrite_tail_start();
  const std::size_t kept = std::min(growing_.kept_events(), growing_place_.count);
  truncate_events(growing_place_.position + kept);
  events_.insert(events_.end(), growing_.events().begin() + static_cast<std::ptrdiff_t>(kept),
                 growing_.events().end());
  writer_.write_end(tree, index, events_);
  lookups.insert(lookups.end(), growing_.lookups().begin(), growing_.lookups().end());
  tail_kept_ = false;
  growing_place_.valid = false;
  return true;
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
        writer_.blocks().write_lines(tree, walk.partial_leaf, walk.partial_lines, settled, source_, stable_out());
        walk.partial_lines = settled;
      }
      if (b.open) break;
      patch_start(tree, walk.partial_leaf, walk.partial_start_event);
      writer_.write_end(tree, walk.partial_leaf, stable_out());
      walk.partial_leaf = kNone;
      continue;
    }
    if (walk.next_block >= tree.blocks.size()) {
      while (!walk.stack.empty() && !tree.blocks[walk.stack.back().block].open)
        close_top(tree, walk, stable_out(), true);
      break;
    }
    const std::uint32_t index = walk.next_block;
    const Block& b = tree.blocks[index];
    while (!walk.stack.empty() && walk.stack.back().block != b.parent) close_top(tree, walk, stable_out(), true);
    if (!settled_start(tree, index)) break;
    // The block's events start where the stable ones end (last time's tail
    // may still be there: the paragraph that grew can keep its events).
    const auto first_event = static_cast<std::uint32_t>(tail_kept_ ? stable_events_ : events_.size());
    ++walk.next_block;
    if (has_walk_children(b.kind)) {
      writer_.blocks().write_start(tree, index, source_, stable_out());
      walk.stack.push_back({index, first_event});
      continue;
    }
    const LeafContent content = leaf_content(b.kind);
    if (content == LeafContent::Lines && b.open) {
      writer_.blocks().write_start(tree, index, source_, stable_out());
      walk.partial_leaf = index;
      walk.partial_lines = 0;
      walk.partial_start_event = first_event;
      continue;
    }
    if (b.kind == BlockKind::Paragraph && in_list_item(tree, b)) {
      // Written as the list now is; if it turns loose, from its first paragraph again.
      const std::uint32_t list = tree.blocks[b.parent].parent;
      const Block& l = tree.blocks[list];
      const bool assumed = std::any_of(tight_lists_.begin(), tight_lists_.end(),
                                       [&](const TightList& tight) { return tight.list == list; });
      if (l.open && !l.loose && !assumed) {
        TightList tight;
        tight.event = first_event;
        tight.state = walk;
        tight.state.next_block = index;
        tight.list = list;
        tight_lists_.push_back(std::move(tight));
      }
    }
    scratch_lookups_.clear();
    if (content == LeafContent::Inline) {
      if (!adopt_growing_tail(tree, index, permanent, scratch_lookups_))
        write_inline_leaf(tree, index, permanent, false, scratch_lookups_, stable_out());
      leaves_.erase(index);  // in the stable events for good
    } else {
      writer_.write_block(tree, index, source_, permanent, stable_out(), &scratch_lookups_);
    }
    // Labels no definition answers yet: a later one may, and then this block changes.
    for (Lookup& lookup : scratch_lookups_) {
      if (lookup.found) continue;
      PendingLookup pending;
      pending.event = first_event;
      pending.state = walk;
      pending.state.next_block = index;
      pending.label = std::move(lookup.label);
      pending_.push_back(std::move(pending));
    }
  }
  if (!tail_kept_) stable_events_ = events_.size();
}

void Engine::write_tentative() {
  const BlockTree& tree = blocks_.tree();
  const LabelResolver all{&blocks_.definitions()};
  const auto count = static_cast<std::uint32_t>(tree.blocks.size());
  const std::uint32_t last = count - 1;
  // The text's last block, when it is a paragraph (or heading, or title), may
  // grow: its parse goes on from its checkpoint next time. When it is the
  // same one as last time and nothing was written over last time's tail,
  // the events its parse kept are still in place there.
  const bool last_grows = last >= stable_.next_block && leaf_content(tree.blocks[last].kind) == LeafContent::Inline;
  const bool same_growing =
      last_grows && growing_key_.index == last && growing_key_.first_start == key_of(tree, last).first_start;
  const bool may_reuse = same_growing && tail_kept_ && growing_place_.valid && growing_place_.block == last;
  if (!may_reuse) drop_tail();
  tail_start_.clear();
  std::vector<Event>* out = may_reuse ? &tail_start_ : &events_;

  WalkState walk = stable_;
  for (const OpenStart& open : walk.stack) patch_start(tree, open.block, open.event);
  if (walk.partial_leaf != kNone) {
    const Block& b = tree.blocks[walk.partial_leaf];
    patch_start(tree, walk.partial_leaf, walk.partial_start_event);
    writer_.blocks().write_lines(tree, walk.partial_leaf, walk.partial_lines, b.line_count, source_, *out);
    writer_.write_end(tree, walk.partial_leaf, *out);
  }
  growing_place_.valid = false;
  for (std::uint32_t index = walk.next_block; index < count; ++index) {
    const Block& b = tree.blocks[index];
    while (!walk.stack.empty() && walk.stack.back().block != b.parent) close_top(tree, walk, *out, false);
    if (has_walk_children(b.kind)) {
      writer_.blocks().write_start(tree, index, source_, *out);
      walk.stack.push_back({index, kNone});
      continue;
    }
    if (index == last && last_grows) {
      writer_.write_leaf_start(tree, index, source_, *out);
      if (!same_growing) {
        growing_.reset();
        growing_key_ = key_of(tree, index);
      }
      writer_.blocks().inline_text(tree, index, source_, text_);
      growing_.parse_growing(text_, all);
      std::size_t kept = 0;
      if (may_reuse && stable_events_ + tail_start_.size() == growing_place_.position) {
        // As many events as last time before the paragraph's: write them
        // over last time's, and keep the paragraph's events its parse kept.
        overwrite_tail_start();
        kept = std::min(growing_.kept_events(), growing_place_.count);
        truncate_events(growing_place_.position + kept);
      } else {
        drop_tail();
        std::move(tail_start_.begin(), tail_start_.end(), std::back_inserter(events_));
      }
      tail_kept_ = false;
      out = &events_;
      growing_place_ = {true, index, events_.size() - kept, growing_.events().size()};
      events_.insert(events_.end(), growing_.events().begin() + static_cast<std::ptrdiff_t>(kept),
                     growing_.events().end());
      writer_.write_end(tree, index, events_);
      continue;
    }
    scratch_lookups_.clear();
    if (leaf_content(b.kind) == LeafContent::Inline)
      write_inline_leaf(tree, index, all, true, scratch_lookups_, *out);
    else
      writer_.write_block(tree, index, source_, all, *out, nullptr);
  }
  while (!walk.stack.empty()) close_top(tree, walk, *out, false);
  if (out != &events_) {
    drop_tail();
    std::move(tail_start_.begin(), tail_start_.end(), std::back_inserter(events_));
  }
  tail_kept_ = true;  // this tail stays until something is written over it
}

}  // namespace xmarkdown::detail
