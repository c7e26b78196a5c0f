/*
 * Sends key and modifier events to test windows and compares who hears them, and in what order,
 * with an expected log. The usual window is a root node with an editor node under it; the focus
 * picks the path, so with nothing focused just the root hears an event. A key-down passes the
 * interceptors, then the bindings, then the key listeners down to the focused node and back up,
 * and if nobody takes it, its text goes to the focused input handler. A keystroke that begins a
 * longer binding is held, and the tests move the dispatcher's clock to let it time out.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "zuda/dispatch/keystroke_event.h"
#include "zuda/element/window_seam.h"
#include "zuda/input/input_handler.h"
#include "zuda/keymap/keymap.h"

namespace key_dispatch_actions {
ZUDA_ACTIONS(key_dispatch_test, First, Second, SelectAll, MoveToStart, Quit)
}

namespace zuda::tests {
namespace {

using namespace std::chrono_literals;
using dispatch::DispatchPhase;
using key_dispatch_actions::First;
using key_dispatch_actions::MoveToStart;
using key_dispatch_actions::Quit;
using key_dispatch_actions::Second;
using key_dispatch_actions::SelectAll;
using keymap::KeyBinding;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using windowing::AnyWindowHandle;
using window::Window;

const char* phase_name(DispatchPhase phase) { return phase == DispatchPhase::Capture ? "capture" : "bubble"; }

// Writes out control and the platform key but not shift, so a typed "shift-a" is logged as plain
// "a".
std::string key_text(const keyboard::Keystroke& keystroke) {
  return std::string(keystroke.modifiers.control ? "ctrl-" : "") + (keystroke.modifiers.platform ? "super-" : "") +
         keystroke.key;
}

// A window whose frame is a root node ("Workspace") and, under it, an editor
// node ("Editor") bound to `editor_focus`. Each node logs the key events and
// the actions of `action_types` that reach it; actions are handled in the
// bubble phase of the node named by `handler`.
struct KeyFixture : AppFixture {
  // Shared by the listeners of both nodes, and by application listeners and observers in some
  // tests, so one list shows the order across them.
  std::vector<std::string> log;
  // Read while the frame is drawn, so it has to be filled before the window opens. A type left out
  // has no listener on either node.
  std::vector<xstd::TypeId> action_types;
  // Read when an action arrives, not when the listener is registered. With "root", the editor
  // passes the action on and the root ends it.
  std::string handler = "editor";
  // Compared as each key event arrives, so a test can set it after the window is open.
  std::string stop_keys_at;  // "<node> <phase>": stop propagation of key events there
  std::optional<focus::FocusHandle> editor_focus;
  AnyWindowHandle window{{}, xstd::TypeId::of<FrameView>()};  // set by open()

  void bind(std::vector<KeyBinding> bindings) {
    update([&](AppManager& manager) { manager.app().add_key_bindings(std::move(bindings)); });
  }

  // Registers on whichever node is current, so calls must sit between the right push and pop. The
  // listeners keep a pointer to the fixture, which therefore must stay where it is while the
  // window can call them.
  void listen(Window& window, std::string node) {
    for (const xstd::TypeId type : action_types) {
      window.on_action(type, [this, node](const action::Action& action, DispatchPhase phase, Window&, App& app) {
        log.push_back(node + " " + phase_name(phase) + " " + action.debug_text());
        // Only the handler takes the action; others pass it on.
        if (phase == DispatchPhase::Bubble && node != handler) app.set_propagate_event(true);
      });
    }
    window.on_key_event([this, node](util::AnyRef event, DispatchPhase phase, Window&, App& app) {
      std::string kind = "up";
      const keyboard::Keystroke* keystroke = nullptr;
      if (const auto* down = event.downcast<keyboard::KeyDownEvent>()) {
        kind = "down";
        keystroke = &down->keystroke;
      } else if (const auto* up = event.downcast<keyboard::KeyUpEvent>()) {
        keystroke = &up->keystroke;
      } else {
        return;
      }
      const std::string at = node + " " + phase_name(phase);
      log.push_back(at + " " + kind + " " + key_text(*keystroke));
      // Comes after the logging, so the node that stops the event is still the last one in the
      // log.
      if (at == stop_keys_at) app.stop_propagation();
    });
  }

  void open() {
    // The handle must exist before the window opens, because drawing the frame dereferences it.
    editor_focus = update([](AppManager& manager) { return manager.app().new_focus_handle(); });
    window = open_frame_window([this](Window& window, App&) {
      window.set_key_context(*keymap::KeyContext::parse("Workspace"));
      listen(window, "root");
      // What is registered from here to the pop belongs to the editor node; the context and
      // listeners above belong to the root.
      window::push_dispatch_node(window);
      window.set_key_context(*keymap::KeyContext::parse("Editor"));
      window.set_focus_handle(*editor_focus);
      listen(window, "editor");
      window::pop_dispatch_node(window);
    });
  }

  void focus_editor() {
    // `value()` makes the test fail here if the window is gone, instead of carrying on with
    // nothing focused.
    update_window(window, [&](Window& window, App&) { window.focus(*editor_focus); }).value();
  }

  bool pending() {
    return *update_window(window, [](Window& window, App&) { return window.pending_input().has_value(); });
  }

  // Hands over the log and leaves it empty, so each check sees what was logged since the last one.
  std::vector<std::string> take_log() { return std::exchange(log, {}); }
};

//-----------------------------------------------------------------------------
// Bindings
//-----------------------------------------------------------------------------

TEST(KeyDispatch, CmdBindingsAreControlBindingsOnLinuxAndWinOverThem) {
  for (const bool cmd_first : {true, false}) {
    KeyFixture f;
    f.action_types = {xstd::TypeId::of<SelectAll>(), xstd::TypeId::of<MoveToStart>()};
    KeyBinding cmd("cmd-a", SelectAll{}, "Editor");
    KeyBinding ctrl("ctrl-a", MoveToStart{}, "Editor");
    // Both orders are tried because the cmd binding must win by its kind, not by its place in the
    // list.
    f.bind(cmd_first ? std::vector{cmd, ctrl} : std::vector{ctrl, cmd});
    f.open();
    f.focus_editor();

    // Both actions have listeners, so a MoveToStart that ran as well would show up in the log.
    const window::DispatchEventResult result = f.type(f.window, "ctrl-a");
    EXPECT_THAT(f.take_log(), ElementsAre("root capture SelectAll", "editor capture SelectAll",
                                          "editor bubble SelectAll"))
        << (cmd_first ? "cmd-a pushed first" : "ctrl-a pushed first");
    EXPECT_FALSE(result.propagate) << "a handled keystroke is not typed";

    // Matches neither binding, so it takes the whole path as a plain key event instead of becoming
    // an action.
    f.type(f.window, "super-a");
    EXPECT_THAT(f.take_log(), ElementsAre("root capture down super-a", "editor capture down super-a",
                                          "editor bubble down super-a", "root bubble down super-a"))
        << "the Super key does not stand for cmd";
  }
}

TEST(KeyDispatch, AnActionDispatchedByAKeyListenerLeavesTheKeyDispatchAsItWas) {
  KeyFixture f;
  f.action_types = {xstd::TypeId::of<First>()};
  f.handler = "root";
  f.editor_focus = f.update([](AppManager& manager) { return manager.app().new_focus_handle(); });
  // Built by hand rather than with `open`, because the extra listener has to be registered on the
  // editor node ahead of the logging one.
  f.window = f.open_frame_window([&f](Window& window, App&) {
    f.listen(window, "root");
    window::push_dispatch_node(window);
    window.set_focus_handle(*f.editor_focus);
    // Before the editor's own listeners: the root handles First, which
    // stops that action's dispatch, not the key's.
    window.on_key_event([](util::AnyRef event, DispatchPhase phase, Window& window, App& app) {
      // Without the phase check, First would be dispatched a second time when the key bubbles back
      // through the editor.
      if (phase == DispatchPhase::Capture && event.downcast<keyboard::KeyDownEvent>()) {
        // Node 0 is the root, so First travels a path of one node and the editor logs nothing for
        // it. The root's handling turns propagation off for the action; the key must get its own
        // state back afterwards, or "editor capture down x" would be missing.
        window.dispatch_action_on_node(0, First{}, app);
      }
    });
    f.listen(window, "editor");
    window::pop_dispatch_node(window);
  });
  f.focus_editor();

  const window::DispatchEventResult result = f.type(f.window, "x");
  EXPECT_THAT(f.take_log(), ElementsAre("root capture down x", "root capture First", "root bubble First",
                                        "editor capture down x", "editor bubble down x", "root bubble down x"));
  EXPECT_TRUE(result.propagate) << "nobody stopped the key itself";
}

TEST(KeyDispatch, TheFocusedContextDecidesWhichBindingRuns) {
  KeyFixture f;
  f.action_types = {xstd::TypeId::of<First>(), xstd::TypeId::of<Second>()};
  f.handler = "root";
  // The same keystroke in two contexts: with the root alone on the path, just the Workspace
  // binding can match; with the editor focused, both do and the deeper context goes first.
  f.bind({KeyBinding("ctrl-s", First{}, "Workspace"), KeyBinding("ctrl-s", Second{}, "Editor")});
  f.open();

  f.type(f.window, "ctrl-s");
  EXPECT_THAT(f.take_log(), ElementsAre("root capture First", "root bubble First")) << "nothing focused: the root";

  f.focus_editor();
  f.type(f.window, "ctrl-s");
  EXPECT_THAT(f.take_log(), ElementsAre("root capture Second", "editor capture Second", "editor bubble Second",
                                        "root bubble Second"))
      << "the editor's binding goes first and the root handles it";
}

TEST(KeyDispatch, UnhandledBindingsFallThroughToTheNextAndThenToKeyListeners) {
  KeyFixture f;
  f.action_types = {xstd::TypeId::of<Second>()};  // nobody listens for First
  // First is the better match because it names the deeper context, although nothing can handle it.
  // Trying Second next is what keeps ctrl-x from being lost.
  f.bind({KeyBinding("ctrl-x", Second{}), KeyBinding("ctrl-x", First{}, "Editor")});
  f.open();
  f.focus_editor();

  f.type(f.window, "ctrl-x");
  EXPECT_THAT(f.take_log(), ElementsAre("root capture Second", "editor capture Second", "editor bubble Second"))
      << "First, the better binding, has no listener: Second is tried next";

  const window::DispatchEventResult result = f.type(f.window, "q");
  EXPECT_THAT(f.take_log(), ElementsAre("root capture down q", "editor capture down q", "editor bubble down q",
                                        "root bubble down q"));
  EXPECT_TRUE(result.propagate) << "an unbound keystroke nobody stopped goes on to be typed";
}

TEST(KeyDispatch, KeyListenersRunCaptureThenBubbleUntilOneStops) {
  struct Case {
    std::string stop_at;
    std::vector<std::string> log;
  };
  // One stop in each phase: stopping at the root's capture keeps the editor from hearing the key
  // at all, while stopping at the editor's bubble spares just the root's bubble.
  for (const Case& c : {Case{"root capture", {"root capture down x"}},
                        Case{"editor bubble", {"root capture down x", "editor capture down x", "editor bubble down x"}}}) {
    KeyFixture f;
    f.stop_keys_at = c.stop_at;
    f.open();
    f.focus_editor();
    const window::DispatchEventResult result = f.type(f.window, "x");
    EXPECT_THAT(f.take_log(), ::testing::ElementsAreArray(c.log)) << "stopped at " << c.stop_at;
    // A key stopped by a listener counts as handled, the same as one that ran a binding.
    EXPECT_FALSE(result.propagate);
  }
}

TEST(KeyDispatch, KeyUpEventsReachOnlyTheKeyListeners) {
  KeyFixture f;
  f.action_types = {xstd::TypeId::of<First>()};
  f.bind({KeyBinding("ctrl-k", First{})});
  f.open();
  // ctrl-k is bound to First, yet letting it go must not run the action. Nothing is focused, so
  // the path is the root alone.
  f.send(f.window, keyboard::KeyUpEvent{*keyboard::Keystroke::parse("ctrl-k")});
  EXPECT_THAT(f.take_log(), ElementsAre("root capture up ctrl-k", "root bubble up ctrl-k"));
}

TEST(KeyDispatch, ModifierChangesGoFromTheFocusedNodeToTheRoot) {
  AppFixture f;
  std::vector<std::string> log;
  const focus::FocusHandle editor = f.update([](AppManager& manager) { return manager.app().new_focus_handle(); });
  const auto listen = [&](Window& window, std::string node) {
    // These listeners get no phase: each node is called once, from the focused node up, unlike the
    // round trip of key events.
    window.on_modifiers_changed([&log, node](const keyboard::ModifiersChangedEvent& event, Window&, App&) {
      log.push_back(node + (event.modifiers.shift ? " shift" : " none"));
    });
  };
  const AnyWindowHandle handle = f.open_frame_window([&](Window& window, App&) {
    listen(window, "root");
    window::push_dispatch_node(window);
    window.set_focus_handle(editor);
    listen(window, "editor");
    window::pop_dispatch_node(window);
  });
  f.update_window(handle, [&](Window& window, App&) { window.focus(editor); }).value();
  // Reports propagate as true because neither listener stops the event.
  const window::DispatchEventResult result = f.send(handle, keyboard::ModifiersChangedEvent{{.shift = true}});
  EXPECT_THAT(log, ElementsAre("editor shift", "root shift"));
  EXPECT_TRUE(result.propagate);
}

TEST(KeyDispatch, ActionsTheApplicationListensForFallBackToIt) {
  KeyFixture f;
  f.action_types = {xstd::TypeId::of<First>()};
  f.handler = "root";
  f.bind({KeyBinding("ctrl-q", Quit{}), KeyBinding("ctrl-f", First{})});
  f.update([&](AppManager& manager) {
    for (const xstd::TypeId type : {xstd::TypeId::of<Quit>(), xstd::TypeId::of<First>()}) {
      // The listener leaves propagation alone, so in the bubble phase the application counts as
      // the handler, as a node would. Quit has no listener on a node and ends here; First also has
      // one on the root.
      manager.app().add_global_action_listener(type,
          [&f](const action::Action& action, DispatchPhase phase, App&) {
            f.log.push_back(std::string("app ") + phase_name(phase) + " " + action.debug_text());
          });
    }
  });
  f.open();

  const window::DispatchEventResult quit = f.type(f.window, "ctrl-q");
  EXPECT_THAT(f.take_log(), ElementsAre("app capture Quit", "app bubble Quit"));
  EXPECT_FALSE(quit.propagate) << "the application handled it: no key listener, nothing typed";

  // The root handles First in its bubble phase, so the application's own bubble turn does not come
  // and "app bubble First" is absent.
  f.type(f.window, "ctrl-f");
  EXPECT_THAT(f.take_log(), ElementsAre("app capture First", "root capture First", "root bubble First"))
      << "the application captures first and bubbles last; the root handled it before";
}

//-----------------------------------------------------------------------------
// Pending keystrokes
//-----------------------------------------------------------------------------

TEST(KeyDispatch, APendingKeystrokeIsReplayedAfterTheTimeout) {
  struct Case {
    // Whether ctrl-k has a binding of its own besides starting "ctrl-k ctrl-c". If so, the replay
    // runs First; if not, the key goes to the key listeners as though just typed.
    bool prefix_bound;
    std::vector<std::string> replayed;
  };
  for (const Case& c : {Case{true, {"root capture First", "editor capture First", "editor bubble First"}},
                        Case{false, {"root capture down ctrl-k", "editor capture down ctrl-k",
                                     "editor bubble down ctrl-k", "root bubble down ctrl-k"}}}) {
    KeyFixture f;
    f.action_types = {xstd::TypeId::of<First>(), xstd::TypeId::of<Second>()};
    std::vector<KeyBinding> bindings;
    if (c.prefix_bound) bindings.emplace_back("ctrl-k", First{});
    bindings.emplace_back("ctrl-k ctrl-c", Second{});
    f.bind(std::move(bindings));
    f.open();
    f.focus_editor();

    const window::DispatchEventResult result = f.type(f.window, "ctrl-k");
    EXPECT_FALSE(result.propagate) << "held, so the system does not type it";
    EXPECT_THAT(f.take_log(), IsEmpty()) << "the keystroke waits for the rest of the binding";
    EXPECT_TRUE(f.pending());

    // Stops 1 ms short of the timeout, and the next advance covers that last millisecond, so the
    // two checks pin the replay to the exact moment.
    f.platform->dispatcher().advance_clock(window::kPendingInputTimeout - 1ms);
    EXPECT_THAT(f.take_log(), IsEmpty());
    f.platform->dispatcher().advance_clock(1ms);
    EXPECT_THAT(f.take_log(), ::testing::ElementsAreArray(c.replayed))
        << (c.prefix_bound ? "with" : "without") << " a binding of its own";
    EXPECT_FALSE(f.pending());
  }
}

TEST(KeyDispatch, TheSecondKeystrokeCompletesTheBindingAndCancelsTheTimeout) {
  KeyFixture f;
  f.action_types = {xstd::TypeId::of<First>(), xstd::TypeId::of<Second>()};
  f.handler = "root";
  f.bind({KeyBinding("ctrl-k", First{}), KeyBinding("ctrl-k ctrl-c", Second{})});
  f.open();
  f.type(f.window, "ctrl-k");
  // Has to stay below the timeout, or ctrl-k would be replayed as First before ctrl-c arrives. The
  // later wait of 5 s has to exceed it, to show that no timer is left running.
  f.platform->dispatcher().advance_clock(500ms);
  const window::DispatchEventResult result = f.type(f.window, "ctrl-c");
  EXPECT_THAT(f.take_log(), ElementsAre("root capture Second", "root bubble Second"));
  EXPECT_FALSE(result.propagate);
  f.platform->dispatcher().advance_clock(5s);
  EXPECT_THAT(f.take_log(), IsEmpty()) << "nothing is replayed later";
}

TEST(KeyDispatch, AnAbandonedSequenceIsReplayedBeforeTheNextKeystroke) {
  KeyFixture f;
  f.action_types = {xstd::TypeId::of<Second>()};
  f.bind({KeyBinding("ctrl-k ctrl-c", Second{})});
  f.open();
  f.type(f.window, "ctrl-k");
  // "x" cannot continue "ctrl-k ctrl-c", so the held ctrl-k is released first and then "x" is
  // dispatched. Neither has a binding of its own, so both reach the key listeners in the order
  // they were typed.
  f.type(f.window, "x");
  EXPECT_THAT(f.take_log(), ElementsAre("root capture down ctrl-k", "root bubble down ctrl-k", "root capture down x",
                                        "root bubble down x"));
  EXPECT_FALSE(f.pending());
  f.platform->dispatcher().advance_clock(5s);
  EXPECT_THAT(f.take_log(), IsEmpty());
}

TEST(KeyDispatch, ASequenceIsNotContinuedUnderAnotherFocus) {
  struct Case {
    const char* name;
    bool typed_in_editor;  // else at the root, then the editor is focused
    bool wait;             // for the timeout before typing on
    std::vector<std::string> log;
  };
  // Both expected logs hold ctrl-c alone. First is missing although ctrl-k is bound to it, so the
  // held keystroke is dropped rather than replayed, and Second is missing because the sequence is
  // broken.
  const std::vector<std::string> at_root = {"root capture down ctrl-c", "root bubble down ctrl-c"};
  const std::vector<std::string> in_editor = {"root capture down ctrl-c", "editor capture down ctrl-c",
                                              "editor bubble down ctrl-c", "root bubble down ctrl-c"};
  for (const Case& c : {Case{"focusing drops it at once", false, false, in_editor},
                        Case{"focusing drops it, so the timeout finds nothing", false, true, in_editor},
                        Case{"after a blur the next keystroke does not continue it", true, false, at_root},
                        Case{"after a blur the timeout does not replay it", true, true, at_root}}) {
    KeyFixture f;
    f.action_types = {xstd::TypeId::of<First>(), xstd::TypeId::of<Second>()};
    f.bind({KeyBinding("ctrl-k", First{}), KeyBinding("ctrl-k ctrl-c", Second{})});
    f.open();
    if (c.typed_in_editor) f.focus_editor();
    f.type(f.window, "ctrl-k");
    // Changes the focus while ctrl-k is held: into the editor if it was typed at the root, or away
    // from the editor if it was typed there.
    f.update_window(f.window, [&](Window& window, App&) {
       if (c.typed_in_editor) {
         window.blur();
       } else {
         window.focus(*f.editor_focus);
       }
     }).value();
    if (c.wait) f.platform->dispatcher().advance_clock(5s);
    f.type(f.window, "ctrl-c");
    // Gives a late replay the chance to show up: a leftover ctrl-k or a held ctrl-c would add
    // entries to the log.
    f.platform->dispatcher().advance_clock(5s);
    EXPECT_THAT(f.take_log(), ::testing::ElementsAreArray(c.log)) << c.name;
  }
}

//-----------------------------------------------------------------------------
// Lone modifiers, interceptors and observers
//-----------------------------------------------------------------------------

platform::PlatformInput modifiers_now(keyboard::Modifiers modifiers) {
  // An event carries the modifiers held after the change, so letting go of the last one is sent as
  // an empty set.
  return keyboard::ModifiersChangedEvent{modifiers, false};
}
platform::PlatformInput key_down(std::string_view keystroke) {
  // Dereferences the parse result unchecked, so the text must be a valid keystroke.
  return keyboard::KeyDownEvent{*keyboard::Keystroke::parse(keystroke)};
}

TEST(KeyDispatch, ALoneModifierLetGoIsAKeystrokeOfItsOwn) {
  struct Case {
    const char* name;
    std::vector<platform::PlatformInput> events;
    std::vector<std::string> log;
  };
  // In the third case, shift goes up while control is still down, which triggers nothing; control
  // then goes up last and alone, which runs Second. In the last case two modifiers vanish in one
  // event, so neither was let go on its own and nothing runs.
  for (const Case& c : {
           Case{"shift pressed and let go", {modifiers_now({.shift = true}), modifiers_now({})},
                {"root capture First", "root bubble First"}},
           Case{"shift with a key typed meanwhile",
                {modifiers_now({.shift = true}), key_down("shift-a"), modifiers_now({})},
                {"root capture down a", "root bubble down a"}},
           Case{"control and shift, shift let go first",
                {modifiers_now({.control = true}), modifiers_now({.control = true, .shift = true}),
                 modifiers_now({.control = true}), modifiers_now({})},
                {"root capture Second", "root bubble Second"}},
           Case{"two modifiers let go together", {modifiers_now({.control = true, .shift = true}), modifiers_now({})},
                {}},
       }) {
    KeyFixture f;
    f.action_types = {xstd::TypeId::of<First>(), xstd::TypeId::of<Second>()};
    f.handler = "root";
    f.bind({KeyBinding("shift", First{}), KeyBinding("control", Second{})});
    f.open();
    // Nothing is focused, so in these logs the root is the whole path.
    for (const platform::PlatformInput& event : c.events) f.send(f.window, event);
    EXPECT_THAT(f.take_log(), ::testing::ElementsAreArray(c.log)) << c.name;
  }
}

TEST(KeyDispatch, InterceptorsSeeKeyDownsBeforeTheBindingsAndCanKeepThemUnmatched) {
  KeyFixture f;
  f.action_types = {xstd::TypeId::of<First>()};
  f.bind({KeyBinding("ctrl-f", First{})});
  f.open();
  f.focus_editor();
  std::vector<std::string> intercepted;
  // Captured by reference, so setting it later changes what the registered interceptor does.
  bool stop = false;
  const subscription::Subscription interceptor = f.update([&](AppManager& manager) {
    return manager.app().intercept_keystrokes(
        [&](const dispatch::KeystrokeEvent& event, Window&, App& app) {
          // Records whether the event already has an action. It has none even for the bound
          // ctrl-f, which shows that the interceptor runs before matching. The two contexts are
          // Workspace and Editor.
          intercepted.push_back(key_text(event.keystroke) + (event.action ? " with an action" : "") + " under " +
                                std::to_string(event.context_stack.size()) + " contexts");
          // Stopping here skips the bindings and nothing more. The key listeners still run, and
          // the stop is not carried into the result, which reports propagate as true.
          if (stop) app.stop_propagation();
          return true;
        });
  });

  f.type(f.window, "ctrl-f");
  EXPECT_THAT(f.take_log(), ElementsAre("root capture First", "editor capture First", "editor bubble First"));
  stop = true;
  const window::DispatchEventResult result = f.type(f.window, "ctrl-f");
  EXPECT_THAT(f.take_log(), ElementsAre("root capture down ctrl-f", "editor capture down ctrl-f",
                                        "editor bubble down ctrl-f", "root bubble down ctrl-f"))
      << "no binding matched; the key listeners still hear it";
  EXPECT_TRUE(result.propagate);
  f.send(f.window, keyboard::KeyUpEvent{*keyboard::Keystroke::parse("ctrl-f")});
  EXPECT_THAT(intercepted, ElementsAre("ctrl-f under 2 contexts", "ctrl-f under 2 contexts"))
      << "key-downs only, before any action";
}

TEST(KeyDispatch, KeystrokeObserversHearEachKeyDownThatEndsHandledOrUnstopped) {
  KeyFixture f;
  f.action_types = {xstd::TypeId::of<First>()};
  f.bind({KeyBinding("ctrl-f", First{})});
  f.open();
  f.focus_editor();
  std::vector<std::string> observed;
  const subscription::Subscription observer = *f.update_window(f.window, [&](Window& window, App&) {
    return window.observe_keystrokes([&](const dispatch::KeystrokeEvent& event, Window&, App&) {
      // Unlike an interceptor, an observer runs once the outcome is known, so the event carries
      // the action that handled the key, or none if no binding did.
      observed.push_back(key_text(event.keystroke) + " " + (event.action ? event.action->debug_text() : "none") +
                         " " + std::to_string(event.context_stack.size()));
    });
  });

  f.type(f.window, "ctrl-f");
  f.type(f.window, "x");
  f.send(f.window, keyboard::KeyUpEvent{*keyboard::Keystroke::parse("x")});
  // Set after the first two keystrokes, so just "y" is stopped; it ends neither handled by a
  // binding nor unstopped, and the observer is not told.
  f.stop_keys_at = "editor capture";
  f.type(f.window, "y");
  EXPECT_THAT(observed, ElementsAre("ctrl-f First 2", "x none 2"))
      << "the handled binding's action; a stopped key and a key up are not observed";
}

//-----------------------------------------------------------------------------
// Input handlers
//-----------------------------------------------------------------------------

// Records each call as "<name> <operation>"; answers with its name's length.
// `on_replace` runs after each replace_text_in_range is recorded.
class RecordingInputHandler final : public input::InputHandler {
 public:
  // The window owns the handler once it is registered, so the log is shared for the test to read
  // it from outside.
  RecordingInputHandler(std::string name, std::shared_ptr<std::vector<std::string>> log,
                        std::function<void(App&)> on_replace = {})
      : name_(std::move(name)), log_(std::move(log)), on_replace_(std::move(on_replace)) {}

  // The name's length serves as an answer that tells handlers apart: "last" gives 0 to 4. It
  // equals a UTF-16 length as long as names are plain ASCII.
  std::optional<input::Utf16Selection> selected_text_range(bool, Window&, App&) override {
    record("selected_text_range");
    return input::Utf16Selection{{0, name_.size()}, false};
  }
  std::optional<xstd::Range> marked_text_range(Window&, App&) override {
    record("marked_text_range");
    return xstd::Range{0, name_.size()};
  }
  // Returns the whole name whatever range is asked for and leaves the adjusted range untouched.
  std::optional<std::string> text_for_range(xstd::Range, std::optional<xstd::Range>&, Window&, App&) override {
    record("text_for_range");
    return name_;
  }
  void replace_text_in_range(std::optional<xstd::Range>, std::string_view text, Window&, App& app) override {
    record("replace_text_in_range " + std::string(text));
    // Checked because calling an empty `std::function` throws.
    if (on_replace_) on_replace_(app);
  }
  void replace_and_mark_text_in_range(std::optional<xstd::Range>, std::string_view text, std::optional<xstd::Range>,
                                      Window&, App&) override {
    record("replace_and_mark_text_in_range " + std::string(text));
  }
  void unmark_text(Window&, App&) override { record("unmark_text"); }
  std::optional<geometry::Bounds<geometry::Pixels>> bounds_for_range(xstd::Range, Window&, App&) override {
    record("bounds_for_range");
    // Empty bounds are still an answer, which a caller can tell from the `nullopt` of a closed
    // window.
    return geometry::Bounds<geometry::Pixels>{};
  }
  std::optional<std::size_t> character_index_for_point(geometry::Point<geometry::Pixels>, Window&, App&) override {
    record("character_index_for_point");
    return name_.size();
  }

 private:
  void record(std::string operation) { log_->push_back(name_ + " " + std::move(operation)); }

  std::string name_;
  std::shared_ptr<std::vector<std::string>> log_;
  std::function<void(App&)> on_replace_;
};

// The KeyFixture's window with an input handler on the editor that logs to
// `typed` and runs `on_replace`, the editor focused.
void open_with_input(KeyFixture& f, const std::shared_ptr<std::vector<std::string>>& typed,
                     std::function<void(App&)> on_replace = {}) {
  // Neither node gets a key context here, so bindings used with this window must not name one.
  f.editor_focus = f.update([](AppManager& manager) { return manager.app().new_focus_handle(); });
  f.window = f.open_frame_window([&f, typed, on_replace](Window& window, App& app) {
    f.listen(window, "root");
    window::push_dispatch_node(window);
    window.set_focus_handle(*f.editor_focus);
    f.listen(window, "editor");
    // Makes a new handler whenever the frame is drawn, so `on_replace` is copied in rather than
    // moved; a later draw needs it again.
    window.handle_input(*f.editor_focus, std::make_unique<RecordingInputHandler>("editor", typed, on_replace), app);
    window::pop_dispatch_node(window);
  });
  f.focus_editor();
}

TEST(KeyDispatch, AKeyNothingHandledTypesTheTextItCarries) {
  struct Case {
    std::string name;
    std::string keystroke;
    // The text the event carries, which may differ from the key: "e" with "é" must type "é".
    std::string text;
    std::string stop_keys_at;
    std::vector<std::string> typed;
    // False as soon as the key is used up, whether by a binding, a listener or typing. It stays
    // true when there is nothing to type.
    bool propagate;
  };
  const Case cases[] = {
      {"a letter", "a", "a", "", {"editor replace_text_in_range a"}, false},
      {"the input method's text, not the key's", "e", "\u00e9", "", {"editor replace_text_in_range \u00e9"}, false},
      {"a bound key", "b", "b", "", {}, false},
      {"a key a listener stopped", "c", "c", "editor capture", {}, false},
      {"a key that types nothing", "ctrl-d", "", "", {}, true},
      {"a control character", "tab", "\t", "", {}, true},
      {"text with a control character in it", "x", "x\x7f", "", {}, true},
  };
  // The two control character cases show that such text is refused as a whole: "x\x7f" types
  // nothing, not even its "x".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyFixture f;
    f.action_types = {xstd::TypeId::of<First>()};
    f.bind({KeyBinding("b", First{})});
    f.stop_keys_at = c.stop_keys_at;
    const auto typed = std::make_shared<std::vector<std::string>>();
    open_with_input(f, typed);

    // Sent as a complete event because `text` has to be set separately from the keystroke.
    const window::DispatchEventResult result =
        f.send(f.window, keyboard::KeyDownEvent{*keyboard::Keystroke::parse(c.keystroke), false, c.text});
    EXPECT_EQ(*typed, c.typed);
    EXPECT_EQ(result.propagate, c.propagate) << "typed text is a handled key to the platform";
  }
}

TEST(KeyDispatch, ATypedKeyReachesTheInputHandlerOnceInOneDispatchAndOneFlush) {
  KeyFixture f;
  const auto typed = std::make_shared<std::vector<std::string>>();
  // An entity whose notifications can be counted, playing the part of the text input's state.
  const Entity<Counter> input = f.update([](AppManager& manager) { return new_counter(manager.app()); });
  // The input's state changes where a text input's would: a keystroke
  // observer and the handler both notify it. One flush handles both
  // notifications as one; a second entry for the text would notify it again.
  open_with_input(f, typed, [&](App& app) { app.notify_entity(input.entity_id()); });
  int notified = 0;
  const subscription::Subscription counted = f.update([&](AppManager& manager) {
    return manager.app().on_notify_entity(input, [&](AppManager&) {
      ++notified;
      return true;
    });
  });
  const subscription::Subscription listener = *f.update_window(f.window, [&](Window& window, App&) {
    return window.observe_keystrokes([&](const dispatch::KeystrokeEvent&, Window&, App& app) {
      f.log.push_back("observed");
      app.notify_entity(input.entity_id());
    });
  });

  // A single event enters at the platform window and sets off both notifications, from the
  // observer and from the input handler, so a count of 1 means they shared a flush.
  const window::DispatchEventResult result = f.platform->window(f.window)->simulate_input(
      keyboard::KeyDownEvent{*keyboard::Keystroke::parse("a"), false, "a"});
  EXPECT_THAT(f.take_log(), ElementsAre("root capture down a", "editor capture down a", "editor bubble down a",
                                        "root bubble down a", "observed"));
  EXPECT_THAT(*typed, ElementsAre("editor replace_text_in_range a"));
  EXPECT_EQ(notified, 1);
  EXPECT_FALSE(result.propagate);
}

TEST(KeyDispatch, AReplayedKeystrokeTypesItsCharacterOnceIntoTheFocusedHandler) {
  KeyFixture f;
  f.action_types = {xstd::TypeId::of<Second>()};
  // Makes "a" the start of a longer binding, so a key that would otherwise be typed at once is
  // held.
  f.bind({KeyBinding("a b", Second{})});
  const auto typed = std::make_shared<std::vector<std::string>>();
  f.editor_focus = f.update([](AppManager& manager) { return manager.app().new_focus_handle(); });
  f.window = f.open_frame_window([&f, typed](Window& window, App& app) {
    f.listen(window, "root");
    window::push_dispatch_node(window);
    window.set_focus_handle(*f.editor_focus);
    f.listen(window, "editor");
    window.handle_input(*f.editor_focus, std::make_unique<RecordingInputHandler>("editor", typed), app);
    window::pop_dispatch_node(window);
  });
  f.focus_editor();

  const keyboard::Keystroke a{.key = "a", .key_text = "a", .modifiers = {}};
  // The event itself carries no text; the character typed by the replay can come just from the
  // keystroke's `key_text`.
  const window::DispatchEventResult held = f.send(f.window, keyboard::KeyDownEvent{a, false});
  EXPECT_FALSE(held.propagate) << "the system must not type it: the replay will";
  EXPECT_THAT(*typed, IsEmpty());
  // After the timeout the key takes the full path through the listeners and, since nobody claims
  // it, ends as text in the handler, once.
  f.platform->dispatcher().advance_clock(window::kPendingInputTimeout);
  EXPECT_THAT(f.take_log(), ElementsAre("root capture down a", "editor capture down a", "editor bubble down a",
                                        "root bubble down a"));
  EXPECT_THAT(*typed, ElementsAre("editor replace_text_in_range a"));
}

TEST(InputHandlers, TheLastFocusedRegistrationAnswersTheInputMethodWhileItsWindowLives) {
  AppFixture f;
  const auto log = std::make_shared<std::vector<std::string>>();
  const auto [focused, other] = f.update([](AppManager& manager) {
    return std::pair{manager.app().new_focus_handle(), manager.app().new_focus_handle()};
  });
  const AnyWindowHandle handle = f.open_frame_window([&, log](Window& window, App& app) {
    window::push_dispatch_node(window);
    window.set_focus_handle(focused);
    // Two registrations share the focused handle, with an unfocused one between them. The answer
    // must come from "last", which shows that a later registration replaces an earlier one and
    // that an unfocused one does not count.
    window.handle_input(focused, std::make_unique<RecordingInputHandler>("first", log), app);
    window.handle_input(other, std::make_unique<RecordingInputHandler>("unfocused", log), app);
    window.handle_input(focused, std::make_unique<RecordingInputHandler>("last", log), app);
    window::pop_dispatch_node(window);
  });
  f.update_window(handle, [&](Window& window, App& app) {
     window.focus(focused);
     // Drawn after focusing, so that the registrations are made with `focused` in effect.
     window.draw(app);
   }).value();
  zuda::testing::TestWindow& native = *f.platform->window(handle);
  // The test now holds the handler itself and can go on asking it after the window has closed.
  std::optional<input::PlatformInputHandler> handler = native.take_input_handler();
  ASSERT_TRUE(handler);

  std::optional<xstd::Range> adjusted;
  // 4 is the length of "last", where "first" would give 5 and "unfocused" 9.
  EXPECT_EQ(handler->selected_text_range(false), (input::Utf16Selection{{0, 4}, false}));
  EXPECT_EQ(handler->marked_text_range(), (xstd::Range{0, 4}));
  EXPECT_EQ(handler->text_for_range({0, 1}, adjusted), "last");
  handler->replace_text_in_range(std::nullopt, "x");
  handler->replace_and_mark_text_in_range(std::nullopt, "y", std::nullopt);
  handler->unmark_text();
  EXPECT_TRUE(handler->bounds_for_range({0, 1}));
  EXPECT_EQ(handler->character_index_for_point({}), 4u);
  EXPECT_THAT(*log, ElementsAre("last selected_text_range", "last marked_text_range", "last text_for_range",
                                "last replace_text_in_range x", "last replace_and_mark_text_in_range y",
                                "last unmark_text", "last bounds_for_range", "last character_index_for_point"));

  native.simulate_close();
  // Empties what the live window recorded, so the last check sees just calls made after closing.
  log->clear();
  // The same question got an answer above. With the window gone it yields `nullopt`, and the
  // replacement below is dropped without reaching the recording handler.
  EXPECT_EQ(handler->selected_text_range(false), std::nullopt);
  EXPECT_EQ(handler->character_index_for_point({}), std::nullopt);
  handler->replace_text_in_range(std::nullopt, "z");
  EXPECT_THAT(*log, IsEmpty()) << "a released window answers nothing";
}

//-----------------------------------------------------------------------------
// Actions from code and menus
//-----------------------------------------------------------------------------

TEST(WindowActions, DispatchActionReachesTheFocusedNodeWhenTheFlushRunsIt) {
  KeyFixture f;
  f.action_types = {xstd::TypeId::of<First>()};
  f.open();
  f.focus_editor();
  f.update_window(f.window, [&](Window& window, App& app) {
     window.dispatch_action(std::make_unique<First>(), app);
     // Looks at the log directly, while the update is still running; the action is dispatched by
     // the time `update_window` has returned.
     EXPECT_THAT(f.log, IsEmpty()) << "deferred to the effect flush";
   }).value();
  EXPECT_THAT(f.take_log(), ElementsAre("root capture First", "editor capture First", "editor bubble First"));
}

TEST(WindowActions, AvailabilityAndContextsFollowTheFocusedPath) {
  AppFixture f;
  const focus::FocusHandle editor = f.update([](AppManager& manager) { return manager.app().new_focus_handle(); });
  // Only the editor node listens for First.
  const AnyWindowHandle handle = f.open_frame_window([&](Window& window, App&) {
    window.set_key_context(*keymap::KeyContext::parse("Workspace"));
    window::push_dispatch_node(window);
    window.set_key_context(*keymap::KeyContext::parse("Editor"));
    window.set_focus_handle(editor);
    // Does nothing on purpose: being registered on the focused path is enough to make the action
    // available.
    window.on_action(xstd::TypeId::of<First>(), [](const action::Action&, DispatchPhase, Window&, App&) {});
    window::pop_dispatch_node(window);
  });
  // Reads both answers in one update, so they describe the same focus. Contexts come outermost
  // first, each reduced to its first entry, which is the single word it was parsed from.
  const auto query = [&] {
    return *f.update_window(handle, [](Window& window, App&) {
      std::vector<std::string> contexts;
      for (const keymap::KeyContext& context : window.context_stack()) {
        contexts.push_back(context.entries().front().key.to_string());
      }
      return std::pair{window.action_available(First{}), contexts};
    });
  };

  // With nothing focused the path ends at the root, so the editor's listener for First is out of
  // reach.
  EXPECT_EQ(query(), (std::pair{false, std::vector<std::string>{"Workspace"}}));
  // The focus counts at once, through the frame already drawn.
  f.update_window(handle, [&](Window& window, App&) { window.focus(editor); }).value();
  EXPECT_EQ(query(), (std::pair{true, std::vector<std::string>{"Workspace", "Editor"}}));
}

}  // namespace
}  // namespace zuda::tests
