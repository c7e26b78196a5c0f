// kept(): a subtree built only when its key or what it is drawn under
// changed, replayed otherwise, drawn in a real window inside a cached view.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "components/box_fixture.h"
#include "geometry/length.h"
#include "zuda/components/div.h"
#include "zuda/element/any_view.h"
#include "zuda/element/any_view_element.h"
#include "zuda/element/into_element.h"
#include "zuda/element/kept.h"
#include "zuda/focus/focus_handle.h"
#include "zuda/style/style.h"
#include "zuda/testing/test_window.h"
#include "zuda/window/window.h"

namespace zuda::tests {
namespace {

using components::Div;
using geometry::px;
using window::Window;

constexpr color::Hsla kKeptColumn{0.3f, 0.5f, 0.5f, 1.0f};
constexpr color::Hsla kKeptRow{0.7f, 0.5f, 0.5f, 1.0f};
constexpr color::Hsla kKeptBelow{0.8f, 0.5f, 0.5f, 1.0f};

struct KeptModel {
  static constexpr std::string_view type_name = "zuda::tests::KeptModel";
  int value = 0;
};

// What the kept row is drawn from and under; the tests change it between frames.
struct KeptScene {
  int key = 0;
  float above = 0;    // the spacer over the row
  float width = 200;  // the column the row fills
  std::optional<Entity<KeptModel>> read;  // what the row's drawing reads
  std::optional<focus::FocusHandle> inside;  // the row's middle box's handle
  int builds = 0;
};

std::shared_ptr<const style::StyleRefinement> kept_host_style(float left) {
  auto style = std::make_shared<style::StyleRefinement>();
  style->size.width = geometry::Length(px(300));
  style->size.height = geometry::Length(px(200));
  style->margin.left = geometry::Length(px(left));
  return style;
}

// A column `width` wide: a spacer, a kept row of three 40 × 20 boxes that
// wrap at the column's width (their colours from the key), a box below.
// Drawn around another such view instead, it draws that one cached.
struct KeptHostView {
  static constexpr std::string_view type_name = "zuda::tests::KeptHostView";
  std::shared_ptr<KeptScene> scene;
  std::optional<Entity<KeptHostView>> around;

  Div render(Window&, Context<KeptHostView>&) {
    if (around) return components::div().child(element::AnyView(*around).cached(kept_host_style(0)));
    Div column = components::div().bg(kKeptColumn);
    column.style().display = xlayout::Display::Flex;
    column.style().flex_direction = xlayout::FlexDirection::Column;
    column.style().size.width = geometry::Length(px(scene->width));
    element::AnyElement row = element::kept(
        element::ElementId("row"), scene->key,
        [scene = scene, key = scene->key, read = scene->read, inside = *scene->inside](App& app) {
          ++scene->builds;
          if (read) (void)read->read(app).value;
          Div row = components::div().w_full().bg(kKeptRow);
          row.style().display = xlayout::Display::Flex;
          row.style().flex_wrap = xlayout::FlexWrap::Wrap;
          for (int box = 0; box < 3; ++box) {
            const float hue = 0.1f * static_cast<float>(key) + 0.2f * static_cast<float>(box);
            Div shown = sized_box(40, 20).bg(color::Hsla{hue, 1.0f, 0.5f, 1.0f});
            if (box == 1) shown = std::move(shown).focusable(inside);
            row = std::move(row).child(std::move(shown));
          }
          return element::into_any_element(std::move(row));
        });
    return std::move(column)
        .child(sized_box(10, scene->above))
        .child(std::move(row))
        .child(sized_box(30, 10).bg(kKeptBelow));
  }
};

// What a frame shows and where it takes input, the quads' draw orders aside.
struct KeptDrawn {
  std::vector<scene::Quad> quads;
  std::vector<geometry::Bounds<geometry::Pixels>> hitboxes;
};

// How a case draws its first frame.
struct KeptSetup {
  bool nested = false;  // the row's view drawn inside another cached view
  bool reads = false;   // the row's drawing reads an entity
  float width = 200;
};

struct KeptFixture : BoxFixture {
  std::shared_ptr<KeptScene> scene = std::make_shared<KeptScene>();
  focus::FocusHandle inside = update([](AppManager& manager) { return manager.app().new_focus_handle(); });
  Entity<KeptHostView> host = new_host(std::nullopt);
  std::optional<Entity<KeptHostView>> outer;
  float left = 0;

  // The row's view drawn cached in the window's root, or in a cached view
  // drawn there.
  explicit KeptFixture(const KeptSetup& setup) {
    scene->width = setup.width;
    scene->inside = inside;
    if (setup.reads) {
      scene->read = update([](AppManager& manager) {
        return manager.app().new_entity<KeptModel>([](Context<KeptModel>&) { return KeptModel{}; });
      });
    }
    if (setup.nested) outer = new_host(host);
    build = [this, drawn = outer.value_or(host)](Window&, App&) {
      return components::div().size_full().child(element::AnyView(drawn).cached(kept_host_style(left)));
    };
    move_to(250, 150);  // away from the row, which starts at the window's origin
    redraw();
  }

  Entity<KeptHostView> new_host(std::optional<Entity<KeptHostView>> around) {
    return update([&](AppManager& manager) {
      return manager.app().new_entity<KeptHostView>(
          [&](Context<KeptHostView>&) { return KeptHostView{scene, std::move(around)}; });
    });
  }

  // `view` notified, then a frame drawn without a refresh.
  void notified_frame(entity::EntityId view) {
    update([&](AppManager& manager) { manager.app().notify_entity(view); });
    in_window([](Window& window, App& app) { window.draw(app); });
  }
  void host_notified() { notified_frame(host.entity_id()); }
  void root_notified() {
    notified_frame(in_window([](Window& window, App&) { return window.root_view()->entity_id(); }));
  }
  // The frame the platform asks for: drawn when the window wants one.
  void platform_frame() { platform->window(handle)->simulate_request_frame(); }

  KeptDrawn drawn() {
    KeptDrawn now{quads(), {}};
    for (scene::Quad& quad : now.quads) quad.order = 0;
    in_window([&](Window& window, App&) {
      for (const hitbox::Hitbox& hitbox : window.rendered_frame().hitboxes) now.hitboxes.push_back(hitbox.bounds);
    });
    return now;
  }
};

struct KeptCase {
  const char* name;
  std::function<void(KeptFixture&)> step;  // what changes, and the frames drawn then
  int built;        // the row's builds in those frames
  int built_after;  // and in one more frame of its view notified alone
  KeptSetup setup = {};
};

// After each step, and after one more frame of the row's view notified
// alone, the window shows what a frame built whole shows.
TEST(Kept, BuildsWhenItsKeyOrWhatItIsDrawnUnderChangedAndReplaysOtherwise) {
  const KeptCase cases[] = {
      {"its view notified", [](KeptFixture& f) { f.host_notified(); }, 0, 0},
      {"another key",
       [](KeptFixture& f) {
         f.scene->key = 1;
         f.host_notified();
       },
       1, 0},
      {"moved by its view",
       [](KeptFixture& f) {
         f.scene->above = 15;
         f.host_notified();
       },
       0, 0},
      // The root draws the row's view moved: the row's record moves with the view's.
      {"moved with its view",
       [](KeptFixture& f) {
         f.left = 20;
         f.root_notified();
       },
       0, 0},
      {"a whole-window refresh", [](KeptFixture& f) { f.redraw(); }, 1, 0},
      {"rendered because the view around it rendered", [](KeptFixture& f) { f.notified_frame(f.outer->entity_id()); },
       1, 0, {.nested = true}},
      {"the pointer over it",
       [](KeptFixture& f) {
         f.move_to(10, 5);
         f.host_notified();
       },
       1, 1},
      {"the pointer over it when it was drawn",
       [](KeptFixture& f) {
         f.move_to(10, 5);
         f.host_notified();
         f.move_to(250, 150);
         f.host_notified();
       },
       2, 0},
      // Focusing refreshes the window; inside, the focus keeps it from replaying after.
      {"the focus inside it",
       [](KeptFixture& f) {
         f.in_window([&](Window& window, App& app) {
           window.focus(f.inside);
           window.draw(app);
         });
       },
       1, 1},
      {"its drawing reads an entity", [](KeptFixture& f) { f.host_notified(); }, 1, 1, {.reads = true}},
      // Built again in its place at the new width, within the frame.
      {"a narrower column of the same height",
       [](KeptFixture& f) {
         f.scene->width = 150;
         f.host_notified();
       },
       1, 0},
      // Two rows at that width: the next frame lays the column out around them.
      {"a narrower column it wraps in",
       [](KeptFixture& f) {
         f.scene->width = 100;
         f.host_notified();
         f.platform_frame();
       },
       2, 0},
      {"a wider column it unwraps in",
       [](KeptFixture& f) {
         f.scene->width = 200;
         f.host_notified();
         f.platform_frame();
       },
       2, 0, {.width = 100}},
  };
  for (const KeptCase& c : cases) {
    SCOPED_TRACE(c.name);
    KeptFixture f(c.setup);
    ASSERT_EQ(f.scene->builds, 1) << "the first frame";
    c.step(f);
    EXPECT_EQ(f.scene->builds, 1 + c.built);
    const KeptDrawn stepped = f.drawn();
    f.host_notified();
    EXPECT_EQ(f.scene->builds, 1 + c.built + c.built_after) << "its view notified again";
    const KeptDrawn after = f.drawn();
    f.redraw();
    const KeptDrawn whole = f.drawn();
    EXPECT_EQ(stepped.quads, whole.quads);
    EXPECT_EQ(stepped.hitboxes, whole.hitboxes);
    EXPECT_EQ(after.quads, whole.quads) << "its view notified again";
    EXPECT_EQ(after.hitboxes, whole.hitboxes) << "its view notified again";
  }
}

}  // namespace
}  // namespace zuda::tests
