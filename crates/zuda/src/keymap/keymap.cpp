/*
 * Stores key bindings in push order and answers which of them fit the typed keystrokes or a given
 * action. bindings_ and states_ run in parallel, and indices_by_action_type_ refers to the same
 * positions. Pushing rewrites platform modifiers to control and hides bindings that then collide,
 * and later queries skip the hidden ones. Input lookup ranks complete matches by context depth and
 * then by recency, and separately decides whether to wait for more keys.
 */
#include "zuda/keymap/keymap.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "zuda/action/no_action.h"
#include "zuda/keymap/key_binding_context_predicate.h"

namespace zuda::keymap {
namespace {

bool same_predicate(const std::shared_ptr<const KeyBindingContextPredicate>& a,
                    const std::shared_ptr<const KeyBindingContextPredicate>& b) {
  // With a predicate missing, only two missing ones count as the same.
  if (a == nullptr || b == nullptr) return a == b;
  return *a == *b;
}

// The depth at which the predicate holds: the longest prefix of the stack it
// holds on; none when it holds on no prefix. Without a predicate, the whole stack.
std::optional<std::size_t> match_depth(const KeyBinding& binding, std::span<const KeyContext> context_stack) {
  // A binding without a predicate thus ranks level with the deepest possible match.
  if (binding.predicate() == nullptr) return context_stack.size();
  for (std::size_t depth = context_stack.size(); depth > 0; --depth)
    if (binding.predicate()->eval_inner(context_stack.first(depth), context_stack)) return depth;
  return std::nullopt;
}

bool is_no_action(const KeyBinding& binding) { return binding.action().is<action::NoAction>(); }

}  // namespace

// All the names sit in one context, so "Workspace && Editor" holds here but "Workspace > Editor"
// cannot, as Child needs two levels.
std::span<const KeyContext> default_context() {
  static const std::vector<KeyContext> stack = [] {
    KeyContext context;
    context.set("os", xstd::SharedString::from_static(kOsContextValue));
    for (const std::string_view name : {"Workspace", "Pane", "Editor"}) {
      context.add(xstd::SharedString::from_static(name));
    }
    return std::vector<KeyContext>{std::move(context)};
  }();
  return stack;
}

void Keymap::push_key_bindings(std::vector<KeyBinding> bindings) {
  for (KeyBinding& binding : bindings) {
    const std::size_t index = bindings_.size();
    BindingState state;
    // Must run before the collision check, which compares the rewritten keystrokes: "cmd-s" is
    // stored as ctrl-s and marked converted.
    for (keyboard::KeybindingKeystroke& keystroke : binding.keystrokes_) {
      if (!keystroke.modifiers.platform) continue;
      keystroke.modifiers.platform = false;
      keystroke.modifiers.control = true;
      state.converted = true;
    }
    // Reads the action while binding still owns it; the next line moves it away.
    indices_by_action_type_[binding.action().type_id()].push_back(index);
    bindings_.push_back(std::move(binding));
    states_.push_back(state);
    // Needs both pushes done, since it reads bindings_ and states_ at index.
    resolve_collisions(index);
  }
  ++version_;
}

// A converted binding beats an unconverted one with equal keystrokes and predicate, whichever came
// first: pushing "cmd-s" hides an existing "ctrl-s", and a "ctrl-s" pushed later is hidden itself.
void Keymap::resolve_collisions(std::size_t index) {
  const KeyBinding& added = bindings_[index];
  for (std::size_t earlier = 0; earlier < index; ++earlier) {
    // Two bindings of the same origin are both kept; recency settles them at lookup.
    if (states_[earlier].hidden || states_[earlier].converted == states_[index].converted) continue;
    const KeyBinding& existing = bindings_[earlier];
    if (!std::ranges::equal(existing.keystrokes_, added.keystrokes_) ||
        !same_predicate(existing.predicate_, added.predicate_)) {
      continue;
    }
    if (states_[index].converted) {
      states_[earlier].hidden = true;
    } else {
      states_[index].hidden = true;
      return;
    }
  }
}

BindingsForInput Keymap::bindings_for_input(std::span<const keyboard::Keystroke> input,
                                            std::span<const KeyContext> context_stack) const {
  struct FullMatch {
    std::size_t depth;
    std::size_t index;
  };
  std::vector<FullMatch> full_matches;      // latest pushed first
  std::vector<std::size_t> pending_matches;  // latest pushed first

  for (std::size_t index = bindings_.size(); index-- > 0;) {
    if (states_[index].hidden) continue;
    const KeyBinding& binding = bindings_[index];
    const auto keystrokes = binding.keystrokes();
    // Also guarantees that first(input.size()) below stays in range.
    if (keystrokes.size() < input.size()) continue;
    const bool typed_so_far = std::ranges::equal(input, keystrokes.first(input.size()), [](const auto& typed, const auto& written) {
      return typed.should_match(written);
    });
    if (!typed_so_far) continue;
    const auto depth = match_depth(binding, context_stack);
    if (!depth) continue;
    if (keystrokes.size() > input.size()) {
      pending_matches.push_back(index);
    } else {
      full_matches.push_back({*depth, index});
    }
  }

  // Deepest first; at equal depth the walk order (latest pushed first) stays.
  std::ranges::stable_sort(full_matches, std::greater{}, &FullMatch::depth);

  BindingsForInput result;
  std::optional<std::size_t> first_returned;
  for (const FullMatch& match : full_matches) {
    // NoAction cuts off the matches ranked after it, shallower or pushed earlier, while better
    // ones already collected stay.
    if (is_no_action(bindings_[match.index])) break;
    if (!first_returned) first_returned = match.index;
    result.bindings.push_back(bindings_[match.index]);
  }

  // A full match pushed later than a longer binding wins at once; a later
  // NoAction with the same keystrokes cancels an earlier longer binding.
  std::vector<std::span<const keyboard::KeybindingKeystroke>> pending_sequences;
  // Walks back into push order, so a NoAction meets the sequences pushed before it.
  for (auto it = pending_matches.rbegin(); it != pending_matches.rend(); ++it) {
    // If "ctrl-k" at index 5 wins, "ctrl-k ctrl-s" at index 3 no longer causes waiting, but at
    // index 7 it would.
    if (first_returned && *it < *first_returned) continue;
    const KeyBinding& binding = bindings_[*it];
    const auto sequence = binding.keystrokes();
    const auto same = std::ranges::find_if(pending_sequences, [&](auto other) { return std::ranges::equal(other, sequence); });
    if (is_no_action(binding)) {
      // Sequences are kept unique, so one erase is enough; a later real binding can add the
      // sequence again.
      if (same != pending_sequences.end()) pending_sequences.erase(same);
    } else if (same == pending_sequences.end()) {
      pending_sequences.push_back(sequence);
    }
  }
  result.pending = !pending_sequences.empty();
  return result;
}

// Results follow push order and point into bindings_, so pushing more bindings may invalidate
// them.
std::vector<const KeyBinding*> Keymap::action_bindings(const action::Action& action) const {
  std::vector<const KeyBinding*> found;
  const auto indices = indices_by_action_type_.find(action.type_id());
  if (indices == indices_by_action_type_.end()) return found;
  for (const std::size_t index : indices->second)
    if (!states_[index].hidden && bindings_[index].action().partial_eq(action)) found.push_back(&bindings_[index]);
  return found;
}

// Takes the earliest pushed binding that holds in the default context, unlike input lookup, which
// prefers later ones. If none holds, the first candidate is still returned; null means the action
// has no visible binding.
const KeyBinding* Keymap::menu_shortcut(const action::Action& action) const {
  const std::vector<const KeyBinding*> candidates = action_bindings(action);
  if (candidates.empty()) return nullptr;
  const auto context = default_context();
  for (const KeyBinding* binding : candidates)
    if (binding->predicate() == nullptr || binding->predicate()->eval_inner(context, context)) return binding;
  return candidates.front();
}

}  // namespace zuda::keymap
