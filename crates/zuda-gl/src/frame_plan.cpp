/*
 * Turns a scene into the bytes of one instance buffer and the ordered draw steps that read them,
 * leaving out records that touch no damaged area. plan_frame borrows a buffer, resets the planner
 * to its size and feeds it the scene batch by batch; when a batch does not fit, it grows the store
 * and plans again from the start. The planner writes only to its own memory, and the renderer
 * uploads the bytes and runs the steps afterwards. Step offsets are byte offsets into that block.
 */
#include "zuda_gl/frame_plan.h"

#include <algorithm>
#include <cstring>

#include "drawn_area.h"
#include "xlog/xlog.h"
#include "xstd/overloaded.h"
#include "zuda/scene/fill.h"
#include "zuda/style/style.h"

namespace zuda_gl {
namespace {

using zuda::scene::ScaledBounds;

// Rounds up by integer division: with an alignment of 16, 20 becomes 35 / 16 * 16 = 32, while 32
// stays 32.
constexpr std::size_t align_up(std::size_t offset) {
  return (offset + kInstanceAlignment - 1) / kInstanceAlignment * kInstanceAlignment;
}

// The underline and monochrome sprite programs read their records four words
// to a fetch: each record starts on a multiple of 16 bytes.
static_assert(kInstanceAlignment % 16 == 0 && sizeof(zuda::scene::Underline) % 16 == 0 &&
              sizeof(zuda::scene::MonochromeSprite) % 16 == 0);

// Even bounds of zero size count here by their origin, so an empty operand can still stretch the
// result.
ScaledBounds enclosing(const ScaledBounds& a, const ScaledBounds& b) {
  const auto left = std::min(a.origin.x, b.origin.x);
  const auto top = std::min(a.origin.y, b.origin.y);
  const auto right = std::max(a.origin.x + a.size.width, b.origin.x + b.size.width);
  const auto bottom = std::max(a.origin.y + a.size.height, b.origin.y + b.size.height);
  return {{left, top}, {right - left, bottom - top}};
}

// Solid quads for a fill of one colour in a plain border; quads for
// gradients, patterns and dashed borders.
ProgramKind quad_program(const zuda::scene::Quad& quad) {
  // The quad stores its border style as a plain integer, so the enumerator is converted for the
  // comparison.
  constexpr auto kDashed = static_cast<std::uint32_t>(zuda::style::BorderStyle::Dashed);
  return quad.fill.fill_type == zuda::scene::FillType::Solid && quad.border_style != kDashed ? ProgramKind::SolidQuads
                                                                                              : ProgramKind::Quads;
}

}  // namespace

// Needed before every planning attempt, since a failed one leaves its bytes and steps behind.
// path_sprites_ is not cleared here because add_paths clears it before use.
void FramePlanner::reset(std::size_t buffer_size, bool has_path_target, const Damage& damage) {
  buffer_size_ = buffer_size;
  has_path_target_ = has_path_target;
  damage_ = damage;
  bytes_.clear();
  steps_.clear();
}

template <typename Record>
bool FramePlanner::is_drawn(const Record& record) const {
  // With full damage every record is drawn, so no area has to be computed.
  if (damage_.full) return true;
  const detail::Area area = detail::touched_area(record);
  return std::ranges::any_of(damage_.rects, [&](const DeviceRect& rect) { return detail::meets(area, rect); });
}

// Extends bytes_ by an aligned block and returns its start, or returns nothing and leaves bytes_
// as it was. Growing may move the storage, so a pointer into bytes_ holds only until the next
// reserve.
std::optional<std::size_t> FramePlanner::reserve(std::size_t length) {
  const std::size_t offset = align_up(bytes_.size());
  // The offset is checked first so that the subtraction cannot wrap around. With a size of 100, 90
  // bytes used and an alignment of 16, the offset is 96 and only 4 bytes remain.
  if (offset > buffer_size_ || length > buffer_size_ - offset) return std::nullopt;
  bytes_.resize(offset + length);
  return offset;
}

template <typename Record>
std::optional<std::size_t> FramePlanner::append(std::span<const Record> records) {
  const auto offset = reserve(records.size_bytes());
  // An empty span may have a null data pointer, which memcpy must not be given.
  if (offset && !records.empty()) std::memcpy(bytes_.data() + *offset, records.data(), records.size_bytes());
  return offset;
}

// Returns the block's offset and the number of records kept. on_kept runs once for each kept
// record, in order, and only after the room is reserved, so a failed call never reaches it.
template <typename Record, typename OnKept>
std::optional<std::pair<std::size_t, std::uint32_t>> FramePlanner::append_drawn(std::span<const Record> records,
                                                                                 OnKept&& on_kept) {
  if (damage_.full) {
    const auto offset = append(records);
    if (!offset) return std::nullopt;
    for (const Record& record : records) on_kept(record);
    return std::pair{*offset, static_cast<std::uint32_t>(records.size())};
  }
  // Room for them all (so a plan fits whatever the damage), kept only for
  // the records drawn.
  const auto offset = reserve(records.size_bytes());
  if (!offset) return std::nullopt;
  std::uint32_t kept = 0;
  for (const Record& record : records) {
    if (!is_drawn(record)) continue;
    // Kept records are packed without gaps: if the first and third of three are drawn, they land
    // in slots 0 and 1, as an instanced draw reads consecutive records.
    std::memcpy(bytes_.data() + *offset + kept * sizeof record, &record, sizeof record);
    on_kept(record);
    ++kept;
  }
  // Hands back the room of the skipped records, so the next block starts right after the kept
  // ones.
  bytes_.resize(*offset + kept * sizeof(Record));
  return std::pair{*offset, kept};
}

// False means only that the buffer is too small; a batch with nothing to draw succeeds. After
// false the plan may be half filled and has to be reset.
bool FramePlanner::add(const zuda::scene::SceneBatch& batch) {
  using namespace zuda::scene;
  const auto instanced = [&](ProgramKind program, auto records, AtlasTextureId texture = {}) {
    if (records.empty()) return true;
    const auto block = append_drawn(records, [](const auto&) {});
    if (!block) return false;
    // A batch whose records were all skipped adds no step.
    if (block->second > 0) steps_.push_back(InstancedDraw{program, block->first, block->second, texture});
    return true;
  };
  return std::visit(
      xstd::Overloaded{
          [&](std::span<const Shadow> shadows) { return instanced(ProgramKind::Shadows, shadows); },
          [&](std::span<const Quad> quads) { return add_quads(quads); },
          [&](std::span<const Path> paths) { return add_paths(paths); },
          [&](std::span<const Underline> underlines) { return instanced(ProgramKind::Underlines, underlines); },
          [&](const MonochromeSpriteBatch& sprites) {
            return instanced(ProgramKind::MonochromeSprites, sprites.sprites, sprites.texture_id);
          },
          [&](const PolychromeSpriteBatch& sprites) {
            return instanced(ProgramKind::PolychromeSprites, sprites.sprites, sprites.texture_id);
          },
          // A surface's tiles always count as changed: it is always drawn.
          [&](std::span<const PaintSurface> surfaces) {
            for (const PaintSurface& surface : surfaces) {
              const SurfaceBounds record{surface.bounds, surface.content_mask};
              const auto offset = append(std::span(&record, 1));
              if (!offset) return false;
              // The step keeps a pointer to the scene's surface, whose frame the renderer reads
              // while drawing, so the scene must outlive the steps.
              steps_.push_back(SurfaceDraw{*offset, &surface});
            }
            return true;
          },
      },
      batch);
}

bool FramePlanner::add_quads(std::span<const zuda::scene::Quad> quads) {
  using zuda::scene::Quad;
  if (quads.empty()) return true;
  // One block; a draw for each run of quads the same program draws, in the
  // batch's order. Offsets count from the block's start until it is known.
  const std::size_t first_run = steps_.size();
  std::uint32_t kept = 0;
  const auto block = append_drawn(quads, [&](const Quad& quad) {
    const ProgramKind program = quad_program(quad);
    // Only steps added by this batch are candidates: an earlier batch's draw already has its final
    // offset and must not be extended.
    auto* run = steps_.size() > first_run ? std::get_if<InstancedDraw>(&steps_.back()) : nullptr;
    if (run != nullptr && run->program == program) {
      ++run->instances;
    } else {
      // At this point kept is the index of the current quad among those kept. Two solid quads, a
      // gradient and another solid give three draws, starting at quads 0, 2 and 3.
      steps_.push_back(InstancedDraw{program, kept * sizeof(Quad), 1});
    }
    ++kept;
  });
  if (!block) return false;
  // Every step from first_run on was pushed by the callback above, so each one holds an
  // InstancedDraw.
  for (DrawStep& step : std::span(steps_).subspan(first_run)) std::get<InstancedDraw>(step).offset += block->first;
  return true;
}

// Lays out a batch of paths as one block of vertices followed by one block of sprites, joined by a
// single PathDraw. Without a path target the batch is skipped, which counts as success.
bool FramePlanner::add_paths(std::span<const zuda::scene::Path> paths) {
  using namespace zuda::scene;
  if (paths.empty() || !has_path_target_) return true;
  // A batch's paths share its rasterising pass: all of them or none.
  if (!std::ranges::any_of(paths, [&](const Path& path) { return is_drawn(path); })) return true;

  std::size_t vertex_count = 0;
  for (const Path& path : paths) vertex_count += path.vertices.size();
  const auto vertices_offset = reserve(vertex_count * sizeof(PathRasterizationVertex));
  if (!vertices_offset) return false;
  // Valid only until the append of the sprites below, which may move bytes_, so all vertices are
  // written first.
  auto* vertex = reinterpret_cast<PathRasterizationVertex*>(bytes_.data() + *vertices_offset);
  for (const Path& path : paths) {
    const ScaledBounds clipped = clip(path.bounds, path.content_mask.bounds);
    for (const PathVertex& source : path.vertices) {
      // Each vertex carries its path's colour and clipped bounds, which lets one draw call
      // rasterise paths that differ in both.
      const PathRasterizationVertex record{source.xy_position, source.st_position, path.color, clipped};
      std::memcpy(vertex++, &record, sizeof record);
    }
  }

  path_sprites_.clear();
  // Comparing the first and last order is enough only if the batch is sorted by order. Equal
  // orders get a sprite per path; otherwise one sprite covers them all, so that overlapping
  // sprites do not blend the same rasterised pixels into the frame twice.
  if (paths.front().order == paths.back().order) {
    for (const Path& path : paths) path_sprites_.push_back({clip(path.bounds, path.content_mask.bounds)});
  } else {
    // Starts from the first path, as empty bounds at the origin would stretch the cover to (0, 0).
    ScaledBounds covering = clip(paths.front().bounds, paths.front().content_mask.bounds);
    for (const Path& path : paths.subspan(1)) {
      covering = enclosing(covering, clip(path.bounds, path.content_mask.bounds));
    }
    path_sprites_.push_back({covering});
  }
  const auto sprites_offset = append(std::span<const PathSprite>(path_sprites_));
  if (!sprites_offset) return false;
  steps_.push_back(PathDraw{*vertices_offset, static_cast<std::uint32_t>(vertex_count), *sprites_offset,
                            static_cast<std::uint32_t>(path_sprites_.size())});
  return true;
}

// Stops at the first batch that does not fit, leaving the planner partly filled. The error gives
// the counts of the whole scene, not of the part already planned.
xstd::Result<void> plan_scene(const zuda::scene::Scene& scene, FramePlanner& planner) {
  for (auto batches = scene.batches(); auto batch = batches.next();) {
    if (!planner.add(*batch)) {
      return xstd::fail("scene too large: {} paths, {} shadows, {} quads, {} underlines, {} mono, {} poly, {} surfaces",
                        scene.paths().size(), scene.shadows().size(), scene.quads().size(),
                        scene.underlines().size(), scene.monochrome_sprites().size(),
                        scene.polychrome_sprites().size(), scene.surfaces().size());
    }
  }
  return {};
}

// Loops until the scene fits or the store cannot grow. On success the caller holds the borrowed
// buffer and must give it back once the GPU has finished with it. The caller also picks the level
// at which growth is logged: Info for drawn frames, Warn for screenshots.
xstd::Result<InstanceBuffer> plan_frame(const zuda::scene::Scene& scene, InstanceBufferStore& store,
                                        FramePlanner& planner, bool has_path_target, xlog::Level growth_level,
                                        const Damage& damage) {
  for (;;) {
    const InstanceBuffer buffer = store.borrow();
    // Each attempt uses the size of the buffer just borrowed, as that is the limit reserve checks
    // against.
    planner.reset(buffer.size, has_path_target, damage);
    const auto planned = plan_scene(scene, planner);
    if (planned) return buffer;
    XLOG_ERROR("failed to render: {}. retrying with larger instance buffer size", planned.error());
    const auto grown = store.grow(buffer);
    if (!grown) {
      XLOG_ERROR("{}", grown.error());
      return std::unexpected(grown.error());
    }
    XLOG_LOG_T(growth_level, XLOG_TARGET, "increased instance buffer size to {}", *grown);
  }
}

}  // namespace zuda_gl
