#pragma once

// FramePlanner: how one frame of a scene is laid out in an instance buffer and
// which draws read it, worked out without touching the GPU.
//
// The scene's batches come in draw order (scene/batch.h); for each the planner
// copies the records the shaders read into the frame's instance bytes, at an
// offset rounded up to 256 bytes, and adds the draw that reads them:
//   shadows, underlines, sprites          one block of the scene's records,
//                                         one instanced draw (sprites with
//                                         their atlas texture);
//   quads                                 one block, one instanced draw for
//                                         each run of quads the same program
//                                         draws: solid quads (programs.h)
//                                         for one-colour fills without
//                                         dashes, quads for the others;
//   paths                                 the rasterising vertices (each path
//                                         vertex with its path's fill and
//                                         clipped bounds), then the sprites
//                                         that copy the result to the target:
//                                         one per path when the batch's
//                                         first and last paths share an
//                                         order, else one covering them all;
//   surfaces                              one block and one draw each.
// A block fits when its end is not beyond the buffer's size. A batch that
// does not fit ends the plan: the renderer grows the shared store and plans
// again. Paths need the intermediate target, which a zero drawable does not
// have; their batches are then skipped (there is nothing to draw them into,
// and a larger buffer would not help).
//
// A frame drawn in part (damage.h) plans only what can tint its damaged
// areas: a record is left out when its touched area (drawn_area.h) meets
// none of them, a batch of paths when none of its paths does; surfaces are
// always kept. Inside the areas the pixels come out as a whole plan's would,
// and a small change under a long scene uploads, shades and bins a small
// plan.
//
// The planner is backend-neutral and pure: a renderer uploads its bytes and
// runs its steps. The renderer keeps one planner and resets it for each
// attempt, so the byte and step lists keep their memory from frame to frame.
// A plan points into the scene (surfaces): run it before the scene changes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "xlog/level.h"
#include "xstd/error.h"
#include "zuda/scene/batch.h"
#include "zuda/scene/scene.h"
#include "zuda_gl/damage.h"
#include "zuda_gl/instance_buffer_store.h"
#include "zuda_gl/programs.h"

namespace zuda_gl {

// Every block of instance data starts at a multiple of this.
inline constexpr std::size_t kInstanceAlignment = 256;

// `instances` records at `offset`, each drawn over the six unit vertices.
struct InstancedDraw {
  ProgramKind program;
  std::size_t offset;
  std::uint32_t instances;
  zuda::scene::AtlasTextureId atlas_texture{};  // sprites only

  friend bool operator==(const InstancedDraw&, const InstancedDraw&) = default;
};

// A batch of paths: `vertices` rasterising vertices at `vertices_offset` drawn
// into the intermediate target, then `sprites` path sprites at
// `sprites_offset` copying it to the frame.
struct PathDraw {
  std::size_t vertices_offset;
  std::uint32_t vertices;
  std::size_t sprites_offset;
  std::uint32_t sprites;

  friend bool operator==(const PathDraw&, const PathDraw&) = default;
};

// One surface: its SurfaceBounds at `offset`, its planes from the scene.
struct SurfaceDraw {
  std::size_t offset;
  const zuda::scene::PaintSurface* surface;

  friend bool operator==(const SurfaceDraw&, const SurfaceDraw&) = default;
};

using DrawStep = std::variant<InstancedDraw, PathDraw, SurfaceDraw>;

class FramePlanner {
 public:
  // Starts a plan for a buffer of `buffer_size` bytes of what `damage` asks
  // to draw; `has_path_target` says whether paths can be drawn.
  void reset(std::size_t buffer_size, bool has_path_target, const Damage& damage = Damage::everything());

  // Plans one batch; false when its blocks do not fit (the plan is then
  // unusable until the next reset).
  bool add(const zuda::scene::SceneBatch& batch);

  std::span<const DrawStep> steps() const { return steps_; }
  // The bytes to upload, from offset 0 to the end of the last block.
  std::span<const std::byte> instance_bytes() const { return bytes_; }

 private:
  // Reserves `length` bytes at the next aligned offset; nothing when they do
  // not fit.
  std::optional<std::size_t> reserve(std::size_t length);
  template <typename Record>
  std::optional<std::size_t> append(std::span<const Record> records);
  // Appends the records that can tint the damaged areas, calling `on_kept`
  // with each in order; the block's offset and their count, or nothing
  // (before any call) when the whole span would not fit.
  template <typename Record, typename OnKept>
  std::optional<std::pair<std::size_t, std::uint32_t>> append_drawn(std::span<const Record> records, OnKept&& on_kept);
  template <typename Record>
  bool is_drawn(const Record& record) const;

  bool add_quads(std::span<const zuda::scene::Quad> quads);
  bool add_paths(std::span<const zuda::scene::Path> paths);

  std::size_t buffer_size_ = 0;
  bool has_path_target_ = false;
  Damage damage_ = Damage::everything();
  std::vector<std::byte> bytes_;
  std::vector<DrawStep> steps_;
  std::vector<zuda::scene::PathSprite> path_sprites_;  // a path batch's, before they are copied
};

// Plans every batch of a finished scene, or fails with "scene too large: "
// and the scene's counts when a batch does not fit.
xstd::Result<void> plan_scene(const zuda::scene::Scene& scene, FramePlanner& planner);

// A frame's plan in a buffer of the shared store: borrows a buffer, plans
// the scene into it and returns it. While the scene does not fit it logs
// "failed to render: " with the error, grows the store (logging the new size
// at `growth_level`: a drawn frame reports it as information, a screenshot
// as a warning) and tries again; at the store's limit it logs and returns
// the failure, with no buffer borrowed.
xstd::Result<InstanceBuffer> plan_frame(const zuda::scene::Scene& scene, InstanceBufferStore& store,
                                        FramePlanner& planner, bool has_path_target, xlog::Level growth_level,
                                        const Damage& damage = Damage::everything());

}  // namespace zuda_gl
