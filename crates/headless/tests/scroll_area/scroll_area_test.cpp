/*
 * Checks what a scroll area paints from one frame to the next: its children come from the latest
 * render alone, its offset outlasts frames, and its scrollbar is gone after an idle second.
 * AreaScene builds the view through the scenario's callback; a test changes the scene or sends
 * input, asks for frames, then reads the top edges of the painted quads.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

#include "headless/scroll_area/scroll_area.h"
#include "zuda/app/app_templates.h"
#include "zuda/mouse/scroll_delta.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/test_dispatcher.h"
#include "zuda/window/window.h"

namespace headless::scroll_area {
namespace {

using namespace std::chrono_literals;
using geometry::px;
using zuda::app::App;
using zuda::entity::Context;
using zuda::entity::Entity;
using zuda::window::Window;

constexpr color::Hsla kContentFill{0.6f, 0.5f, 0.5f, 1.0f};

// A 300 × 200 scroll area at the window's origin, created with the first
// frame; while `with_children`, each frame gives it one 800 px high box.
class AreaScene {
 public:
  explicit AreaScene(bool with_children = true) : with_children(with_children) {}

  // The painted quads' top edges, content first, then the scrollbar's thumb.
  std::vector<float> painted_tops() {
    return scenario.update([](Window& window, App&) {
      std::vector<float> tops;
      for (const zuda::scene::Quad& quad : window.rendered_frame().scene.quads()) {
        tops.push_back(quad.bounds.origin.y.value);
      }
      return tops;
    });
  }

  float offset_y() const { return scroll_handle->offset().y.value; }

  bool with_children;
  std::optional<Entity<ScrollArea>> area;
  std::optional<zuda::components::ScrollHandle> scroll_handle;
  // The callback captures `this`, so a scene must stay where it was constructed. Being declared
  // after the members that `build` uses, it finds them already constructed.
  zuda::testing::PointerScenario scenario{[this](Window&, App& app) { return build(app); }};

 private:
  zuda::components::Div build(App& app) {
    // Creating the entity needs an App, which the callback is given. Later frames reuse the
    // entity, so state such as the offset can carry over.
    if (!area) {
      area = scroll_area_entity(app);
      scroll_handle = area->read(app).scroll_handle();
    }
    area->update(app, [&](ScrollArea& area, Context<ScrollArea>&) {
      area.style().size_full_();
      if (with_children) area.child_(zuda::testing::sized_box(300, 800).bg(kContentFill));
    });
    return zuda::testing::box_at(0, 0, 300, 200).child(*area);
  }
};

TEST(ScrollArea, ShowsTheChildrenOfItsLastRenderOnly) {
  AreaScene scene;
  EXPECT_EQ(scene.painted_tops(), (std::vector<float>{0, 5})) << "the content and the thumb";

  scene.with_children = false;
  scene.scenario.redraw();
  EXPECT_EQ(scene.painted_tops(), (std::vector<float>{})) << "rendered again without new children: none";
}

TEST(ScrollArea, ItsOffsetSurvivesFramesAndItsScrollbarHidesASecondLater) {
  AreaScene scene;
  // The content is 800 px high in a 200 px area, so it can move by 600 px and this 100 px scroll
  // is not cut short.
  scene.scenario.scroll(100, 100, zuda::mouse::ScrollDelta::Pixels{px(0), px(-100)});
  scene.scenario.redraw();
  scene.scenario.redraw();
  EXPECT_EQ(scene.offset_y(), -100.0f);
  const std::vector<float> scrolled = scene.painted_tops();
  ASSERT_EQ(scrolled.size(), 2u) << "the content and the thumb";
  EXPECT_EQ(scrolled[0], -100.0f);

  // The clock belongs to the test dispatcher, so the second passes without waiting; the frame
  // after it paints without the thumb.
  scene.scenario.platform().dispatcher().advance_clock(1s);
  scene.scenario.frame();
  EXPECT_EQ(scene.painted_tops(), (std::vector<float>{-100})) << "only the content";
}

}  // namespace
}  // namespace headless::scroll_area
