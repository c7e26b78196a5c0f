// Keystroke dispatch asks the keymap once per keystroke, scanning every
// binding and evaluating predicates along the focused context stack.

#include <benchmark/benchmark.h>

#include <string>

#include "zuda/keymap/key_binding_context_predicate.h"
#include "zuda/keymap/keymap.h"

namespace bench_actions {
ZUDA_ACTIONS(bench, Move, Select, Edit)
}

namespace {

using namespace zuda;

// Builds 306 bindings: five contexts times 26 letters under two modifiers plus nine named keys, 5
// × (52 + 9) = 305, and the one two-keystroke binding.
keymap::Keymap application_sized_keymap() {
  const char* const contexts[] = {"TextInput", "MenuContent", "SelectContent", "DialogContent", "Table"};
  std::vector<keymap::KeyBinding> bindings;
  for (const char* context : contexts) {
    for (char key = 'a'; key <= 'z'; ++key) {
      bindings.emplace_back(std::string("cmd-") + key, bench_actions::Edit{}, context);
      bindings.emplace_back(std::string("alt-shift-") + key, bench_actions::Select{}, context);
    }
    for (const char* named : {"left", "right", "up", "down", "home", "end", "enter", "escape", "tab"})
      bindings.emplace_back(named, bench_actions::Move{}, context);
  }
  // The one binding that starts with ctrl-k. The benchmark types ctrl-k alone, so the input
  // matches just the first half of this sequence.
  bindings.emplace_back("ctrl-k ctrl-c", bench_actions::Edit{}, "TextInput && !DialogContent");
  keymap::Keymap keymap;
  keymap.push_key_bindings(std::move(bindings));
  return keymap;
}

void BM_BindingsForInput(benchmark::State& state) {
  const keymap::Keymap keymap = application_sized_keymap();
  // Of the five bound contexts, TextInput alone appears in this stack, and with no DialogContent
  // the predicate of the ctrl-k ctrl-c binding holds. Each parse is dereferenced unchecked, so
  // these strings must stay parseable.
  const std::vector stack{*keymap::KeyContext::parse("Workspace os=linux"), *keymap::KeyContext::parse("Pane"),
                          *keymap::KeyContext::parse("TextInput mode=full")};
  const std::vector typed{*keyboard::Keystroke::parse("ctrl-k")};
  // The keymap, stack and keystroke are built before the loop, so the time is that of the lookup
  // alone.
  for (auto _ : state) benchmark::DoNotOptimize(keymap.bindings_for_input(typed, stack));
  state.counters["bindings"] = static_cast<double>(keymap.bindings().size());
}
BENCHMARK(BM_BindingsForInput);

void BM_ParsePredicate(benchmark::State& state) {
  // The expression combines >, &&, ||, ==, ! and parentheses, and is parsed from text afresh each
  // iteration.
  for (auto _ : state)
    benchmark::DoNotOptimize(keymap::KeyBindingContextPredicate::parse("Workspace > Editor && (mode == full || !Modal)"));
}
BENCHMARK(BM_ParsePredicate);

}  // namespace
