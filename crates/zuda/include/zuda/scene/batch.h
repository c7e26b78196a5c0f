#pragma once

// Batches: how the renderer walks a finished scene. Each kind of primitive has
// its own pipeline, and each sprite draw binds one atlas texture, so the
// renderer draws runs of one kind; the BatchIterator merges the scene's seven
// sorted lists into such runs, coming out in draw order:
//
//   for (auto batches = scene.batches(); auto batch = batches.next();)
//     std::visit(encoder, *batch);
//
// A batch is a slice of the scene's own list, not a copy, so the iterator
// must not outlive the scene or see it change. At one draw order the kinds
// come out in kind order (primitive.h); a run of one kind continues across
// orders until another kind has something in between, and a sprite run also
// ends where the atlas texture changes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <tuple>
#include <variant>

#include "zuda/scene/primitive.h"

namespace zuda::scene {

template <typename Sprite>
struct SpriteBatch {
  AtlasTextureId texture_id;  // the texture every sprite of the run samples
  std::span<const Sprite> sprites;
};

using MonochromeSpriteBatch = SpriteBatch<MonochromeSprite>;
using PolychromeSpriteBatch = SpriteBatch<PolychromeSprite>;

// One run, never empty; the alternative's index is the kind number.
using SceneBatch =
    std::variant<std::span<const Shadow>, std::span<const Quad>, std::span<const Path>, std::span<const Underline>,
                 MonochromeSpriteBatch, PolychromeSpriteBatch, std::span<const PaintSurface>>;

// The scene's seven lists, in kind order.
using PrimitiveLists =
    std::tuple<std::span<const Shadow>, std::span<const Quad>, std::span<const Path>, std::span<const Underline>,
               std::span<const MonochromeSprite>, std::span<const PolychromeSprite>, std::span<const PaintSurface>>;

class BatchIterator {
 public:
  // Each list sorted by draw order (Scene::finish).
  explicit BatchIterator(PrimitiveLists lists);

  // The next run, or nothing once every list is exhausted.
  std::optional<SceneBatch> next();

 private:
  // What decides which list goes next: the draw order of its next record,
  // then the kind number.
  struct Key {
    std::uint32_t order;
    std::uint32_t kind;
    friend constexpr auto operator<=>(Key, Key) = default;
  };

  template <std::size_t Kind>
  Key next_key() const;
  // Takes the run of `kind` that starts at its read position and ends before
  // the first record whose key is not below `limit`.
  SceneBatch take(std::size_t kind, Key limit);
  template <std::size_t Kind>
  SceneBatch take_run(Key limit);

  PrimitiveLists lists_;
  std::array<std::size_t, kPrimitiveKinds> sizes_{};
  std::array<std::size_t, kPrimitiveKinds> positions_{};
};

}  // namespace zuda::scene
