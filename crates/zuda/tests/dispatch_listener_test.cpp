/*
 * Checks that typed_listener and typed_mouse_listener turn a handler for one event type into a
 * callable that takes an erased event and runs the handler just when the event holds that type.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zuda/dispatch/listener.h"

namespace zuda::dispatch {
namespace {

struct KeyUp {
  std::string key;
};
struct KeyDown {
  std::string key;
};

TEST(TypedListener, CallsItsListenerOnlyForItsEventType) {
  std::vector<std::string> calls;
  auto listener = typed_listener<KeyUp>([&](const KeyUp& event, DispatchPhase phase, int& count) {
    calls.push_back(event.key + (is_bubble(phase) ? " bubble" : " capture"));
    ++count;
  });

  int count = 0;
  const KeyUp up{"enter"};
  const KeyDown down{"space"};
  // The count goes through the wrapper by reference. Three calls are made and one carries a
  // KeyDown, so the handler raises it to 2.
  listener(util::AnyRef::to(up), DispatchPhase::Capture, count);
  listener(util::AnyRef::to(down), DispatchPhase::Bubble, count);
  listener(util::AnyRef::to(up), DispatchPhase::Bubble, count);

  EXPECT_EQ(calls, (std::vector<std::string>{"enter capture", "enter bubble"}));
  EXPECT_EQ(count, 2);
}

TEST(TypedMouseListener, PassesTheHitboxItWasRegisteredWith) {
  // The handler is given this hitbox rather than one from the event; the KeyUp call must add no
  // second 7.
  const hitbox::Hitbox registered{.id = 7};
  std::vector<hitbox::HitboxId> seen;
  auto listener = typed_mouse_listener<KeyDown>(
      registered, [&](const KeyDown&, DispatchPhase, const hitbox::Hitbox& hitbox) { seen.push_back(hitbox.id); });

  const KeyDown down{"a"};
  const KeyUp up{"a"};
  listener(util::AnyRef::to(down), DispatchPhase::Bubble);
  listener(util::AnyRef::to(up), DispatchPhase::Bubble);

  EXPECT_EQ(seen, (std::vector<hitbox::HitboxId>{7}));
}

}  // namespace
}  // namespace zuda::dispatch
