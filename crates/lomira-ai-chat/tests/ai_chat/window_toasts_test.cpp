// The chat window's toasts and what lies under them: with a full stack of
// lasting toasts shown, every title-bar button and window control still
// takes its click at every width and scale.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include <fmt/format.h>

#include "chat_window_support.h"
#include "lomira_ai_chat/xai_chat/toaster.h"
#include "operations_support.h"
#include "zuda/windowing/platform_style.h"
#include "zuda/windowing/window_control_area.h"

namespace lomira_ai_chat::ai_chat {
namespace {

using testing_support::ChatWindowScene;
using tests::execute;
using tests::run;
using zuda::App;
using zuda::windowing::PlatformStyle;
using zuda::windowing::WindowControlArea;

// A stored conversation with a bookmarked message: the sidebar lists it and
// the bookmark button is enabled.
void stored_bookmark(testing::ChatApp& f) {
  run(f, execute({R"(INSERT INTO "conversations" ("name") VALUES ('Kept'))",
                  R"(INSERT INTO "threads" ("conversation_id") VALUES (1))",
                  R"(INSERT INTO "messages" ("thread_id", "role", "content", "is_pinned") VALUES (1, 'User', '"Remember this"', TRUE))"}));
}

void show_toasts(ChatWindowScene& w, std::size_t count) {
  w.f.update([&](App& app) {
    w.state->read(app).toaster.update(app, [&](xai_chat::Toaster& toaster, zuda::Context<xai_chat::Toaster>& cx) {
      for (std::size_t i = 0; i < count; ++i) {
        xai_chat::xtoaster(toaster, xstd::SharedString("The reply could not be read " + std::to_string(i)), cx);
      }
    });
  });
}

std::size_t toasts_listed(ChatWindowScene& w) {
  return w.f.update([&](App& app) { return w.state->read(app).toaster.read(app).toast_entities().entities(app).size(); });
}

std::size_t threads(ChatWindowScene& w) {
  return w.f.update([&](App& app) {
    return w.state->read(app).conversation_entity.read(app).thread_vec_entity.entities(app).size();
  });
}

zuda::element::ElementId theme_mode(bool dark) {
  return zuda::element::ElementId(xstd::SharedString("ThemeMode"), dark ? 1u : 0u);
}

// The pointer over the centre of `ids`; what the platform would do on a
// press there.
std::optional<WindowControlArea> control_under(ChatWindowScene& w, zuda::testing::IdPath ids) {
  const auto found = w.bounds(ids);
  EXPECT_TRUE(found.has_value());
  if (!found) return std::nullopt;
  zuda::mouse::MouseMoveEvent move;
  move.position = {found->origin.x + found->size.width * 0.5f, found->origin.y + found->size.height * 0.5f};
  (void)w.native().simulate_input(move);
  return w.native().simulate_hit_test_window_control();
}

// Each width and scale in a process of its own: the database opens once per process.
struct WindowSize {
  float width;
  float scale;
  friend void PrintTo(const WindowSize& size, std::ostream* out) {
    *out << size.width << " px at scale " << size.scale;
  }
};

class FiveToasts : public ::testing::TestWithParam<WindowSize> {};

TEST_P(FiveToasts, LeaveEveryTitleBarButtonClickable) {
  const auto [width, scale] = GetParam();
  ChatWindowScene w(stored_bookmark);
  w.native().set_platform_style(PlatformStyle::OwnControlsAndMenu);
  w.native().simulate_resize({geometry::px(width), geometry::px(800.0f)}, scale);
  ASSERT_TRUE(w.serve_until([&] {
    return w.f.update([&](App& app) { return !w.state->read(app).bookmarked_message_vec_entity.entities(app).empty(); });
  }));
  show_toasts(w, 5);
  ASSERT_TRUE(w.serve_until([&] { return w.shown({"ToastMessage"}); }));
  // Past the toasts' entrance.
  w.play(std::chrono::milliseconds(200));
  w.settle();

  // The platform acts on a press on a window control: the pointer over
  // each must find it.
  const struct {
    const char* id;
    WindowControlArea area;
  } controls[] = {{"Minimize", WindowControlArea::Min},
                  {"Maximize", WindowControlArea::Max},
                  {"Close", WindowControlArea::Close}};
  for (const auto& control : controls) EXPECT_EQ(control_under(w, {zuda::element::ElementId(std::string(control.id))}), control.area) << control.id;

  w.click({"Sidebar"});
  EXPECT_TRUE(w.serve_until([&] {
    return w.shown({zuda::element::ElementId(std::string("ConversationPreviewButton-1")), std::size_t{1}});
  })) << "Sidebar";

  w.click({theme_mode(false)});
  EXPECT_TRUE(w.serve_until([&] { return w.shown({theme_mode(true)}); })) << "ThemeMode";

  w.click({"Settings"});
  EXPECT_TRUE(w.serve_until([&] {
    return w.f.update([&](App& app) { return w.app_state->read(app).settings_window_handle.has_value(); });
  })) << "Settings";

  w.click({"NewConversation"});
  EXPECT_EQ(w.content_tab(), xai_chat::AIChatContentTab::NewConversation) << "NewConversation";

  w.click({"CreateConversationAndThreads"});
  ASSERT_TRUE(w.serve_until([&] { return w.shown({"CreateThread"}) && threads(w) == 2; }))
      << "CreateConversationAndThreads";

  w.click({"CreateThread"});
  EXPECT_TRUE(w.serve_until([&] { return threads(w) == 3; })) << "CreateThread";

  w.click({"DeleteConversation"});
  EXPECT_TRUE(w.serve_until([&] { return w.shown({"Delete"}); })) << "DeleteConversation";
  w.click({"Cancel"});
  ASSERT_TRUE(w.serve_until([&] { return !w.shown({"Delete"}); }));

  EXPECT_EQ(toasts_listed(w), 5u) << "every click went to its button, none to a toast";
}

INSTANTIATE_TEST_SUITE_P(ChatWindowToasts, FiveToasts,
                         ::testing::Values(WindowSize{800, 1}, WindowSize{800, 2}, WindowSize{1280, 1},
                                           WindowSize{1280, 2}, WindowSize{1920, 1}, WindowSize{1920, 2}),
                         [](const ::testing::TestParamInfo<WindowSize>& info) {
                           return fmt::format("{}PxAtScale{}", info.param.width, info.param.scale);
                         });

}  // namespace
}  // namespace lomira_ai_chat::ai_chat
