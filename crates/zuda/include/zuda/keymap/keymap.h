#pragma once

// The keymap holds every key binding of the application in the order it was
// pushed (a binding's position is its index; a higher index was pushed later)
// and answers the one question keystroke dispatch asks: given the keystrokes
// typed so far and the focused element's context stack, which bindings match
// now, best first, and could a longer binding still match?
//
// Precedence: a binding whose predicate holds deeper in the context stack wins;
// at equal depth the later pushed wins. A binding to NoAction hides every
// binding of lower precedence for the same keystrokes.
//
// This program runs on Linux, where the platform modifier of written bindings
// ("cmd-", "secondary-"; "super-" and "win-" set the same flag) means control:
// pushing a binding turns its platform flags into control flags. Where the
// result collides with a plain control binding of the same keystrokes and
// predicate, the converted binding wins whichever was pushed first; the other
// one never matches.
//
// Owned by the App; bindings are only ever added.

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "xstd/type_id.h"
#include "zuda/keyboard/keystroke.h"
#include "zuda/keymap/key_binding.h"
#include "zuda/keymap/key_context.h"

namespace zuda::keymap {

// The value of the "os" key-context entry.
inline constexpr std::string_view kOsContextValue = "linux";

// The context stack menu shortcuts are judged against: one context with
// "os" = "linux", "Workspace", "Pane" and "Editor". Built once.
std::span<const KeyContext> default_context();

struct BindingsForInput {
  std::vector<KeyBinding> bindings;  // highest precedence first
  bool pending = false;              // a longer binding may still match
};

class Keymap {
 public:
  Keymap() = default;

  // Appends the bindings in order; raises the version once per call.
  void push_key_bindings(std::vector<KeyBinding> bindings);

  // `input`: the typed keystrokes, oldest first. `context_stack`: root first.
  BindingsForInput bindings_for_input(std::span<const keyboard::Keystroke> input,
                                      std::span<const KeyContext> context_stack) const;

  // The bindings of an action equal to `action`, in push order.
  std::vector<const KeyBinding*> action_bindings(const action::Action& action) const;

  // The binding a menu item for `action` shows: the first whose predicate is
  // absent or holds in default_context(), else the first; null when none.
  const KeyBinding* menu_shortcut(const action::Action& action) const;

  // Every binding pushed, in push order, as stored (platform flags turned
  // into control; bindings hidden by a converted one included).
  std::span<const KeyBinding> bindings() const { return bindings_; }
  std::uint64_t version() const { return version_; }

 private:
  struct BindingState {
    bool converted = false;  // written with the platform modifier
    bool hidden = false;     // lost to a converted binding
  };

  void resolve_collisions(std::size_t index);

  std::vector<KeyBinding> bindings_;
  std::vector<BindingState> states_;
  std::unordered_map<xstd::TypeId, std::vector<std::size_t>> indices_by_action_type_;
  std::uint64_t version_ = 0;
};

}  // namespace zuda::keymap
