#pragma once

// GroupHitboxes: which hitbox stands for each group name while elements
// paint. An element with a group name pushes its hitbox before its
// listeners and content and pops it after its content, so during the paint
// of a subtree a name resolves to the innermost enclosing element of that
// group; group-hover, group-active and group drag-over styles look it up.
//
// An application global, made empty on first use. Pushes and pops come in
// strictly nested pairs, so every stack is empty between frames; a name,
// once pushed, stays in the map. Main thread only.

#include <optional>
#include <unordered_map>

#include "xstd/shared_string.h"
#include "zuda/hitbox/hitbox.h"
#include "zuda/util/small_vec.h"

namespace zuda::app {
class App;
}

namespace zuda::components {

class GroupHitboxes {
 public:
  static constexpr std::string_view type_name = "zuda::components::interactive::group_hitboxes::GroupHitboxes";

  static void push(xstd::SharedString name, hitbox::HitboxId hitbox, app::App& app);
  // Stops the program for a name never pushed.
  static void pop(const xstd::SharedString& name, app::App& app);
  // The innermost hitbox of the group, or none.
  static std::optional<hitbox::HitboxId> get(const xstd::SharedString& name, app::App& app);

 private:
  std::unordered_map<xstd::SharedString, util::SmallVec<hitbox::HitboxId, 1>> stacks_;
};

}  // namespace zuda::components
