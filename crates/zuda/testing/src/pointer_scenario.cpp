/*
 * Opens one test window around a caller's build function and plays mouse, wheel and key input into
 * it. Each input event goes through send, which hands it to the test window and then runs one
 * frame, so the next event or bounds query meets whatever the last one changed. The element
 * helpers turn an id path into bounds and aim at their centre. The build function sits behind a
 * shared pointer, because the window's builder and the view need it after the constructor has
 * handed it over.
 */
#include "zuda/testing/pointer_scenario.h"

#include <string_view>
#include <utility>

#include "geometry/length.h"
#include "zuda/asset/asset_manager.h"
#include "zuda/components/window_root.h"
#include "zuda/element/any_view.h"
#include "zuda/entity/context.h"
#include "zuda/keyboard/key_event.h"
#include "zuda/keyboard/keystroke.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/testing/element_locator.h"
#include "zuda/window/window_builder.h"

namespace zuda::testing {

namespace {

using geometry::px;

// Half the size is added to the origin on each axis: an origin x of 10 with a width of 40 gives
// 30.
PointerScenario::Position centre_of(const geometry::Bounds<geometry::Pixels>& bounds) {
  return {px(bounds.origin.x.value + bounds.size.width.value / 2), px(bounds.origin.y.value + bounds.size.height.value / 2)};
}

// Renders whatever the scenario's build returns.
struct ScenarioView {
  static constexpr std::string_view type_name = "zuda::testing::ScenarioView";
  // Shared with the scenario and the window builder, so a view calls the same callable, with the
  // same captured state, on each render.
  std::shared_ptr<PointerScenario::Build> build;

  components::Div render(window::Window& window, entity::Context<ScenarioView>& cx) {
    return (*build)(window, cx.app());
  }
};

// The text must be one that Keystroke::parse accepts, because the result is dereferenced straight
// away.
keyboard::Keystroke keystroke(std::string_view text) { return *keyboard::Keystroke::parse(text); }

}  // namespace

components::Div sized_box(float width, float height) {
  components::Div box;
  box.style().size.width = geometry::Length(px(width));
  box.style().size.height = geometry::Length(px(height));
  return box;
}

// Absolute positioning takes the box out of its siblings' flow, so x and y alone place it. Only
// the left and top insets are set; the far edges follow from the size.
components::Div box_at(float x, float y, float width, float height) {
  components::Div box = sized_box(width, height);
  style::StyleRefinement& style = box.style();
  style.position = style::Position::Absolute;
  style.inset.left = geometry::Length(px(x));
  style.inset.top = geometry::Length(px(y));
  return box;
}

PointerScenario::PointerScenario(Build build) : PointerScenario(std::make_shared<TestPlatform>(), std::move(build)) {}

// open_window uses cell_ and build_, so handle_ has to be initialised after both of them; keep
// that in mind when reordering members.
PointerScenario::PointerScenario(std::shared_ptr<TestPlatform> platform, Build build, ScenarioRoot root, Setup setup)
    : platform_(std::move(platform)),
      cell_(app::AppManager::create(std::make_shared<asset::EmptyAssetManager>(), platform_)),
      build_(std::make_shared<Build>(std::move(build))),
      handle_(open_window(root, setup)) {}

// Joins an app that already exists. The cell must have been created on this same platform, since
// native() later looks for the window in the platform's own list. No setup step runs here.
PointerScenario::PointerScenario(std::shared_ptr<TestPlatform> platform, std::shared_ptr<app::AppCell> cell,
                                 Build build, ScenarioRoot root)
    : platform_(std::move(platform)),
      cell_(std::move(cell)),
      build_(std::make_shared<Build>(std::move(build))),
      handle_(open_window(root, {})) {}

// Setup runs first, within the same app update that opens the window, so whatever it installs is
// in place before the build function is called. A failed window opening is not handled: the handle
// is taken directly from the result.
windowing::AnyWindowHandle PointerScenario::open_window(ScenarioRoot root, const Setup& setup) {
  return cell_->borrow_mut()->update_app([this, root, &setup](app::AppManager& manager) {
    if (setup) setup(manager.app());
    if (root == ScenarioRoot::WindowRoot) {
      // The builder copies the shared pointer rather than capturing this, so the view does not
      // depend on the scenario's address.
      return *manager.new_window(window::window_builder([build = build_](window::Window&, app::App& app) {
        entity::Entity<ScenarioView> view =
            app.new_entity<ScenarioView>([&](entity::Context<ScenarioView>&) { return ScenarioView{build}; });
        return components::WindowRoot(element::AnyView(view));
      }));
    }
    return *manager.new_window(
        window::window_builder([build = build_](window::Window&, app::App&) { return ScenarioView{build}; }));
  });
}

PointerScenario::~PointerScenario() = default;

// The window must still be open, as the platform's lookup returns null for a handle it does not
// list.
TestWindow& PointerScenario::native() const { return *platform_->window(handle_); }

// The result is taken before the frame runs, so it describes how the event was dispatched and not
// what the redraw did.
platform::DispatchEventResult PointerScenario::send(platform::PlatformInput input) {
  const platform::DispatchEventResult result = native().simulate_input(std::move(input));
  frame();
  return result;
}

// A move with a pressed button reads as part of a drag; with nullopt it is a plain hover.
platform::DispatchEventResult PointerScenario::move_to(float x, float y, std::optional<mouse::MouseButton> pressed) {
  return send(mouse::MouseMoveEvent{.position = {px(x), px(y)}, .pressed_button = pressed, .modifiers = {}});
}

// The click count is fixed at 1, so two presses in a row still arrive as two single clicks.
platform::DispatchEventResult PointerScenario::press(float x, float y, mouse::MouseButton button,
                                                     keyboard::Modifiers modifiers) {
  return send(mouse::MouseDownEvent{
      .button = button, .position = {px(x), px(y)}, .modifiers = modifiers, .click_count = 1, .first_mouse = false});
}

platform::DispatchEventResult PointerScenario::release(float x, float y, mouse::MouseButton button) {
  return send(mouse::MouseUpEvent{.button = button, .position = {px(x), px(y)}, .modifiers = {}, .click_count = 1});
}

// Since press and release each run a frame, the release meets a window that has already had a
// frame after the press.
void PointerScenario::click(float x, float y, mouse::MouseButton button) {
  press(x, y, button);
  release(x, y, button);
}

platform::DispatchEventResult PointerScenario::scroll(float x, float y, mouse::ScrollDelta delta) {
  return send(mouse::ScrollWheelEvent{.position = {px(x), px(y)}, .delta = delta, .modifiers = {},
                                      .touch_phase = mouse::TouchPhase::Moved});
}

// The start point gets the press but no move. From x 0 to x 100 in 4 steps, the moves go to 25,
// 50, 75 and 100, and the release follows at 100. With 0 steps the loop is skipped, leaving a
// press and a release.
void PointerScenario::drag(Position from, Position to, std::size_t steps) {
  press(from.x.value, from.y.value);
  for (std::size_t step = 1; step <= steps; ++step) {
    // Both operands are cast first, because integer division would give 0 for every step but the
    // last.
    const float part = static_cast<float>(step) / static_cast<float>(steps);
    move_to(from.x.value + (to.x.value - from.x.value) * part, from.y.value + (to.y.value - from.y.value) * part,
            mouse::MouseButton::Left);
  }
  release(to.x.value, to.y.value);
}

std::optional<geometry::Bounds<geometry::Pixels>> PointerScenario::element_bounds(IdPath ids) {
  return update([&](window::Window& window, app::App&) { return testing::element_bounds(window, ids); });
}

// Does nothing when the element has no bounds. A test that must not pass by accident should check
// element_bounds itself.
void PointerScenario::hover_element(IdPath ids) {
  const std::optional<geometry::Bounds<geometry::Pixels>> bounds = element_bounds(ids);
  if (!bounds) return;
  const Position centre = centre_of(*bounds);
  move_to(centre.x.value, centre.y.value);
}

// Presses straight at the centre without moving there first; call hover_element beforehand if the
// target needs a hover. Missing bounds mean no click at all.
void PointerScenario::click_element(IdPath ids, mouse::MouseButton button) {
  const std::optional<geometry::Bounds<geometry::Pixels>> bounds = element_bounds(ids);
  if (!bounds) return;
  const Position centre = centre_of(*bounds);
  click(centre.x.value, centre.y.value, button);
}

platform::DispatchEventResult PointerScenario::key_down(std::string_view text) {
  return send(keyboard::KeyDownEvent{keystroke(text)});
}

platform::DispatchEventResult PointerScenario::key_up(std::string_view text) {
  return send(keyboard::KeyUpEvent{keystroke(text)});
}

void PointerScenario::frame() { native().simulate_request_frame(); }

// For changes that did not come from input: the window is asked to refresh first, then given the
// frame in which to do it.
void PointerScenario::redraw() {
  update([](window::Window& window, app::App&) { window.refresh(); });
  frame();
}

}  // namespace zuda::testing
