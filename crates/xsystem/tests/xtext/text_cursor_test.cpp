#include "xsystem/xtext/text_cursor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "xlog/testing/log_capture.h"
#include "xsystem/xtext/text.h"
#include "xtext_test_app.h"

namespace xsystem::xtext {
namespace {

using namespace std::chrono_literals;
using geometry::px;
using zuda::entity::Context;

// A caret entity whose notifications are counted.
struct CaretApp : testing::XtextTestApp {
  zuda::entity::Entity<TextCursor> cursor =
      update([](zuda::app::App& app) { return app.new_entity<TextCursor>([](Context<TextCursor>&) { return TextCursor(); }); });
  int notifications = 0;
  zuda::subscription::Subscription counting = update([&](zuda::app::App& app) {
    return app.on_notify_entity(cursor, [this](zuda::app::AppManager&) {
      ++notifications;
      return true;
    });
  });

  template <typename F>
  void with_cursor(F&& f) {
    update([&](zuda::app::App& app) { cursor.update(app, [&](TextCursor& state, Context<TextCursor>& cx) { f(state, cx); }); });
  }
  bool shown() {
    return update([&](zuda::app::App& app) { return cursor.read(app).is_shown(); });
  }
  // Whether the caret is shown at each of `marks`, given in time from now.
  std::vector<bool> shown_at(std::initializer_list<std::chrono::milliseconds> marks) {
    std::vector<bool> seen;
    std::chrono::milliseconds now{};
    for (const auto mark : marks) {
      advance(mark - now);
      now = mark;
      seen.push_back(shown());
    }
    return seen;
  }
};

TEST(TextCursor, AFocusedCaretStartsHiddenThenAlternatesEveryHalfSecond) {
  CaretApp f;
  EXPECT_FALSE(f.shown()) << "a new caret is neither focused nor visible";
  f.with_cursor([](TextCursor& cursor, Context<TextCursor>& cx) { cursor.set_focused_(true).start_blink_(cx); });
  EXPECT_THAT(f.shown_at({0ms, 499ms, 500ms, 999ms, 1000ms, 1500ms}),
              ::testing::ElementsAre(false, false, true, true, false, true));
  EXPECT_EQ(f.notifications, 4) << "the start and one per phase change";

  // Losing focus stops the chain at its next step.
  f.with_cursor([](TextCursor& cursor, Context<TextCursor>&) { cursor.set_focused_(false); });
  const int before = f.notifications;
  f.advance(3s);
  EXPECT_EQ(f.notifications, before);
  EXPECT_FALSE(f.shown());
}

TEST(TextCursor, AnUnfocusedStartOnlyMakesItVisible) {
  CaretApp f;
  f.with_cursor([](TextCursor& cursor, Context<TextCursor>& cx) { cursor.start_blink_(cx); });
  f.advance(2s);
  EXPECT_EQ(f.notifications, 0);
  EXPECT_FALSE(f.shown());
  // The visible phase was kept: focusing shows it at once.
  f.with_cursor([](TextCursor& cursor, Context<TextCursor>&) { cursor.set_focused_(true); });
  EXPECT_TRUE(f.shown());
}

TEST(TextCursor, KeysKeepItShownAndOnlyTheLastKeysHoldRestartsTheBlink) {
  CaretApp f;
  f.with_cursor([](TextCursor& cursor, Context<TextCursor>& cx) { cursor.set_focused_(true).start_blink_(cx); });
  // Keys every 100 ms from t = 0 to 400, in the hidden phase: each key's hold
  // ends as the key three later holds again.
  for (int key = 0; key < 5; ++key) {
    if (key > 0) f.advance(1ms);
    f.with_cursor([](TextCursor& cursor, Context<TextCursor>& cx) { cursor.skip_blinking_(cx); });
    EXPECT_TRUE(f.shown()) << "key " << key;
    f.advance(99ms);
    EXPECT_TRUE(f.shown()) << "after key " << key;
  }
  const int after_keys = f.notifications;
  // From t = 499: the stale holds end without releasing the caret, which
  // stays solid until the last key's hold ends at 700; that one turns the
  // phase and blinking resumes, hidden from 1200.
  EXPECT_THAT(f.shown_at({0ms, 1ms, 200ms, 201ms, 700ms, 701ms}),
              ::testing::ElementsAre(true, true, true, true, true, false));
  EXPECT_EQ(f.notifications, after_keys + 2);
}

TEST(TextCursor, AResetWhileBlinkingLeavesOneChain) {
  CaretApp f;
  f.with_cursor([](TextCursor& cursor, Context<TextCursor>& cx) { cursor.set_focused_(true).start_blink_(cx); });
  f.advance(250ms);
  f.with_cursor([](TextCursor& cursor, Context<TextCursor>& cx) { cursor.reset_().start_blink_(cx); });
  const int restarted = f.notifications;
  // The first chain's step, due at 500, finds its epoch gone.
  EXPECT_THAT(f.shown_at({250ms, 499ms, 500ms, 999ms, 1000ms}), ::testing::ElementsAre(false, false, true, true, false));
  EXPECT_EQ(f.notifications, restarted + 2);
}

TEST(TextCursor, ReleasingTheCaretEndsItsChain) {
  CaretApp f;
  f.with_cursor([](TextCursor& cursor, Context<TextCursor>& cx) { cursor.set_focused_(true).start_blink_(cx); });
  f.platform->dispatcher().run_until_parked();
  EXPECT_EQ(f.platform->dispatcher().pending_timers(), 1u);
  f.cursor = f.update([](zuda::app::App& app) { return app.new_entity<TextCursor>([](Context<TextCursor>&) { return TextCursor(); }); });
  f.advance(500ms);  // the released caret's step finds nothing and ends the chain
  EXPECT_EQ(f.platform->dispatcher().pending_timers(), 0u);
}

TEST(TextCursor, MovesAndPlacementKeepOrUpdateTheRememberedX) {
  CaretApp f;
  const auto state = [&] { return f.update([&](zuda::app::App& app) { return f.cursor.read(app); }); };
  // An empty text places the caret at its start, with no height.
  f.with_cursor([](TextCursor& cursor, Context<TextCursor>&) {
    cursor.set_parent_position_({px(3), px(4)});
    cursor.move_to(0);
  });
  EXPECT_TRUE(state().is_scroll_offset_outdated());
  f.update([&](zuda::app::App& app) {
    place_text_cursor(f.cursor, {}, app);
  });
  EXPECT_EQ(state().position_height(), zuda::line::PositionHeight{});
  // A byte in no line leaves the caret where it was, its index moved.
  f.update([&](zuda::app::App& app) {
    move_text_cursor(f.cursor, 7, app);
    place_text_cursor(f.cursor, {}, app);
  });
  EXPECT_EQ(state().utf8_ix(), 7u);
  EXPECT_EQ(state().position_height(), zuda::line::PositionHeight{});
  // A reset brings the index and the remembered x back to the start.
  f.with_cursor([](TextCursor& cursor, Context<TextCursor>&) { cursor.reset_(); });
  EXPECT_EQ(state().utf8_ix(), 0u);
  EXPECT_EQ(state().preferred_position_x(), px(0));
}

// The caret of an empty text has no height, so the window culls its quad:
// what paint reached shows in its debug line.
TEST(TextCursor, PaintsOnlyWhenShown) {
  CaretApp f;
  const auto painted = [&](bool focused) {
    xlog::testing::LogCapture capture;
    (void)f.paint([&f, focused](zuda::window::Window& window, zuda::app::App& app) {
      f.cursor.update(app, [&](TextCursor& cursor, Context<TextCursor>&) {
        cursor.set_focused_(focused).set_parent_position_({px(10), px(20)}).paint(window.paint_context());
      });
    });
    int lines = 0;
    for (const auto& record : capture.records()) {
      lines += record.target == "xsystem::xtext::text_cursor::text_cursor" &&
               record.message.starts_with("paint, parent_position=Point { x: 10 px, y: 20 px }");
    }
    return lines > 0;
  };
  EXPECT_FALSE(painted(true)) << "focused but hidden and not held";
  f.with_cursor([](TextCursor& cursor, Context<TextCursor>& cx) { cursor.skip_blinking_(cx); });
  EXPECT_FALSE(painted(false)) << "held but not focused";
  EXPECT_TRUE(painted(true));
  f.with_cursor([](TextCursor& cursor, Context<TextCursor>&) { cursor.set_disabled_(true); });
  EXPECT_FALSE(painted(true)) << "disabled";
}

}  // namespace
}  // namespace xsystem::xtext
