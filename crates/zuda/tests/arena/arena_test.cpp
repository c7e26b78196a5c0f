/*
 * Pins down how Arena places, keeps and destroys values. Most tests build values with put(), which
 * drops or returns the box, then use place_of() to turn the box into a chunk index and offset that
 * can be compared with hand-computed numbers. The growth tests watch capacity and chunk addresses
 * over several clears, since a clear keeps chunks that recent generations needed. The clear tests
 * let values write to a log on destruction; that log is declared before the arena because the
 * arena's destructor may still append to it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "xlog/testing/log_capture.h"
#include "zuda/arena/arena.h"
#include "arena_values.h"

namespace zuda::arena {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::Bytes;
using testing::Tracked;

// Eight bytes that must sit on an 8-byte boundary.
struct alignas(8) Word {
  std::array<std::byte, 8> bytes;
};

template <typename T>
ArenaBox<T> put(Arena& arena) {
  // The returned temporary initialises the value where it is stored, so T needs no copy or move
  // for this step.
  return arena.alloc([] { return T{}; });
}

// Where a value sits: the chunk that holds it and its distance from that chunk's start.
struct Place {
  std::size_t chunk;
  std::ptrdiff_t offset;
  bool operator==(const Place&) const = default;
};

void PrintTo(const Place& place, std::ostream* out) {
  *out << "chunk " << place.chunk << " + " << place.offset;
}

template <typename T>
Place place_of(const Arena& arena, ArenaBox<T>& box) {
  // get() checks the generation, so the box must come from the arena's current one; a box from
  // before a clear would abort the test program.
  const auto* address = reinterpret_cast<const std::byte*>(&box.get());
  for (std::size_t i = 0; i < arena.chunks().size(); ++i) {
    const Chunk& chunk = arena.chunks()[i];
    // The end is exclusive. Two mappings can be neighbours in memory, and then the end of one
    // chunk is the start address of the other.
    if (address >= chunk.start() && address < chunk.end()) return {i, address - chunk.start()};
  }
  ADD_FAILURE() << "value lies in no chunk";
  return {};
}

// Counts bytes skipped for alignment as well as the values: one byte followed by an 8-byte Word
// gives 16, not 9.
std::ptrdiff_t used(const Chunk& chunk) { return chunk.offset() - chunk.start(); }

// The chunks are mappings of their own, aligned to a page and so for every
// fundamental type; the alignment cases count on it to know which addresses
// are aligned.
void expect_aligned_chunks(const Arena& arena) {
  for (const Chunk& chunk : arena.chunks()) {
    // A failing ASSERT leaves only this helper; the calling test carries on.
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(chunk.start()) % alignof(std::max_align_t), 0u);
  }
}

// 40 + 24 is exactly 64, so the value may touch the end of the chunk. The chunk is then full, but
// the second one appears only when the next value asks for room.
TEST(ArenaPlacement, ValueEndingExactlyAtTheChunkEndStaysThere) {
  Arena arena(64);
  put<Bytes<40>>(arena);
  auto last = put<Bytes<24>>(arena);

  EXPECT_EQ(place_of(arena, last), (Place{0, 40}));
  EXPECT_EQ(arena.chunks()[0].offset(), arena.chunks()[0].end());
  EXPECT_EQ(arena.chunks().size(), 1u);

  auto next = put<Bytes<1>>(arena);
  EXPECT_EQ(place_of(arena, next), (Place{1, 0}));
}

// 40 + 25 is 65, one more than the chunk holds. A value is not split, so it starts afresh in chunk
// 1 and the offset of chunk 0 stays at 40.
TEST(ArenaPlacement, OneByteMoreMovesTheValueToTheNextChunk) {
  Arena arena(64);
  put<Bytes<40>>(arena);
  auto last = put<Bytes<25>>(arena);

  EXPECT_EQ(place_of(arena, last), (Place{1, 0}));
  EXPECT_EQ(used(arena.chunks()[0]), 40);
  EXPECT_EQ(arena.current_chunk_index(), 1u);
}

// The free position is 1 after the first byte; rounded up to a multiple of 8 the word starts at 8
// and ends at 16.
TEST(ArenaPlacement, AlignedValueSkipsToTheNextAlignedAddress) {
  Arena arena(64);
  expect_aligned_chunks(arena);
  put<Bytes<1>>(arena);
  auto word = put<Word>(arena);

  EXPECT_EQ(place_of(arena, word), (Place{0, 8}));
  EXPECT_EQ(used(arena.chunks()[0]), 16);
}

TEST(ArenaPlacement, SkipThatOverflowsTheChunkGoesToTheNextChunk) {
  // 25 + 8 bytes would fit into 36; aligned, the word needs bytes 32 to 40.
  Arena arena(36);
  put<Bytes<25>>(arena);
  auto word = put<Word>(arena);
  // Checked after both allocations so that the second chunk is covered too.
  expect_aligned_chunks(arena);

  EXPECT_EQ(place_of(arena, word), (Place{1, 0}));
  EXPECT_EQ(used(arena.chunks()[0]), 25) << "the skipped bytes stay free until the clear";
}

// The 30 bytes do not fit after the 40, so chunk 1 becomes current. The last byte would fit into
// chunk 0, yet it follows at offset 30 of chunk 1: placement only moves forward until a clear.
TEST(ArenaPlacement, NeverReturnsToAnEarlierChunk) {
  Arena arena(64);
  put<Bytes<40>>(arena);
  put<Bytes<30>>(arena);
  auto small = put<Bytes<1>>(arena);

  EXPECT_EQ(place_of(arena, small), (Place{1, 30})) << "chunk 0 still has 24 free bytes";
  EXPECT_EQ(used(arena.chunks()[0]), 40);
}

TEST(ArenaPlacement, ValuesSitBackToBackInBuildOrder) {
  Arena arena(64);
  auto a = put<Bytes<3>>(arena);
  auto b = put<Bytes<5>>(arena);
  auto c = put<Bytes<7>>(arena);

  EXPECT_EQ(place_of(arena, a), (Place{0, 0}));
  EXPECT_EQ(place_of(arena, b), (Place{0, 3}));
  EXPECT_EQ(place_of(arena, c), (Place{0, 8}));
}

// At most 63 bytes are skipped after the first one, so the line ends by 1 + 63 + 64 = 128 and must
// stay in chunk 0 of 256 bytes. The address itself is checked, because an offset alone says
// nothing about alignment.
TEST(ArenaPlacement, HonoursAlignmentLargerThanTheChunkStart) {
  struct alignas(64) Line {
    std::array<std::byte, 64> bytes;
  };
  Arena arena(256);
  put<Bytes<1>>(arena);
  auto line = put<Line>(arena);

  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&line.get()) % 64, 0u);
  EXPECT_EQ(place_of(arena, line).chunk, 0u);
}

TEST(ArenaGrowth, AppendsOneChunkAtATimeAndKeepsThemAcrossClears) {
  Arena arena(64);
  EXPECT_EQ(arena.capacity(), 64u);
  put<Bytes<64>>(arena);
  put<Bytes<64>>(arena);
  EXPECT_EQ(arena.capacity(), 128u);
  put<Bytes<64>>(arena);
  EXPECT_EQ(arena.capacity(), 192u);
  EXPECT_EQ(arena.current_chunk_index(), 2u);

  arena.clear();
  EXPECT_EQ(arena.capacity(), 192u);
  EXPECT_EQ(arena.current_chunk_index(), 0u);
  EXPECT_EQ(arena.value_count(), 0u);
  for (const Chunk& chunk : arena.chunks()) EXPECT_TRUE(chunk.is_empty());

  // A smaller frame, then one as large as the first: the kept chunks serve both.
  put<Bytes<64>>(arena);
  arena.clear();
  // Taken after a generation that used one chunk only. Finding the same address again below shows
  // that the third chunk was kept, not released and mapped anew.
  const std::byte* third_chunk = arena.chunks()[2].start();
  put<Bytes<64>>(arena);
  put<Bytes<64>>(arena);
  auto third = put<Bytes<64>>(arena);
  EXPECT_EQ(arena.capacity(), 192u);
  EXPECT_EQ(reinterpret_cast<const std::byte*>(&third.get()), third_chunk);
}

// Capacity follows the largest of the last kRecentGenerations generations. One generation of 40
// chunks is followed by small ones of 2; as long as the large one is in that window nothing
// shrinks, and the first clear after it drops out cuts the arena to 2 chunks.
TEST(ArenaGrowth, GivesBackWhatNoRecentGenerationNeeded) {
  Arena arena(64);
  // Each value fills a whole 64-byte chunk, so the argument is the number of chunks the generation
  // needs. The closing clear() is what ends the generation.
  const auto generation = [&](int chunks) {
    for (int i = 0; i < chunks; ++i) put<Bytes<64>>(arena);
    arena.clear();
  };
  generation(40);
  EXPECT_EQ(arena.capacity(), 40 * 64u);
  const std::size_t large_records = arena.value_capacity();

  // The large generation is still among the recent ones: all its room stays.
  for (std::size_t i = 1; i < Arena::kRecentGenerations; ++i) generation(2);
  EXPECT_EQ(arena.capacity(), 40 * 64u);
  EXPECT_EQ(arena.value_capacity(), large_records);

  // This is small generation number kRecentGenerations, which pushes the large one out of the
  // window.
  generation(2);
  EXPECT_EQ(arena.capacity(), 2 * 64u);
  // Room for value records shrinks along with the chunks; the bound leaves some slack over the two
  // records a small generation needs.
  EXPECT_LE(arena.value_capacity(), 4u);
}

TEST(ArenaGrowth, SteadyGenerationsKeepTheirChunks) {
  // One large generation among small ones, more often than the window of
  // recent ones turns over: its chunks are never given back and asked again.
  Arena arena(64);
  put<Bytes<64>>(arena);
  put<Bytes<64>>(arena);
  put<Bytes<64>>(arena);
  const std::byte* third_chunk = arena.chunks()[2].start();
  arena.clear();
  for (std::size_t i = 0; i < 3 * Arena::kRecentGenerations; ++i) {
    put<Bytes<64>>(arena);
    // A large generation of three chunks comes every half window, so any run of kRecentGenerations
    // generations contains one. The constant must be at least 2, or the divisor here would be
    // zero.
    if (i % (Arena::kRecentGenerations / 2) == 0) {
      put<Bytes<64>>(arena);
      put<Bytes<64>>(arena);
    }
    arena.clear();
    ASSERT_EQ(arena.capacity(), 3 * 64u) << "after generation " << i;
    ASSERT_EQ(arena.chunks()[2].start(), third_chunk);
  }
}

// Two values of 600000 bytes cannot share a chunk of 1048576, so the second one appends a chunk: 2
// * 1048576 bytes are 2048kb. The first chunk is not traced, hence a single record, and the refill
// after the clear reuses both chunks in silence.
TEST(ArenaGrowth, TracesOnlyWhenAChunkIsAppended) {
  xlog::testing::LogCapture capture;
  Arena arena(1048576);
  auto fill_two_chunks = [&] {
    put<Bytes<600000>>(arena);
    put<Bytes<600000>>(arena);
  };

  fill_two_chunks();
  const auto records = capture.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, xlog::Level::Trace);
  EXPECT_EQ(records[0].target, "zuda::arena::arena");
  EXPECT_EQ(records[0].message, "increased element arena capacity to 2048kb");

  arena.clear();
  capture.clear();
  fill_two_chunks();
  EXPECT_THAT(capture.messages(), IsEmpty());
}

TEST(ArenaDeathTest, ValueLargerThanAChunkStops) {
  EXPECT_DEATH(
      {
        Arena arena(64);
        put<Bytes<65>>(arena);
      },
      "Arena chunk_size of 64 is too small to allocate 65 bytes");
  // A partly filled chunk changes nothing: a value larger than a whole chunk would not fit into a
  // new one either.
  EXPECT_DEATH(
      {
        Arena arena(1048576);
        put<Bytes<8>>(arena);
        put<Bytes<1048577>>(arena);
      },
      "Arena chunk_size of 1048576 is too small to allocate 1048577 bytes");
}

TEST(ArenaDeathTest, ZeroChunkSizeStops) {
  EXPECT_DEATH(Arena arena(0), "Arena chunk_size must be greater than zero");
}

// Appends its id to a shared log when destroyed. Neither copyable nor
// movable: values are built where they live.
// Another type, larger, so one frame mixes destroy functions and spans chunks.
struct TrackedWide {
  Tracked tracked;
  std::array<std::byte, 200> padding{};
};

// With a Tracked of 40 bytes, for example, the wide value of 240 does not fit behind it in 256,
// and the third does not fit behind the wide one. The order of destruction is thus checked across
// three chunks and two types.
TEST(ArenaClear, DestroysEachValueOnceInAllocationOrder) {
  std::vector<std::string> log;
  Arena arena(256);
  {
    auto first = arena.alloc([&] { return Tracked(log, "first, a long enough id to live on the heap"); });
    auto second = arena.alloc([&] { return TrackedWide{Tracked(log, "second"), {}}; });
    auto third = arena.alloc([&] { return Tracked(log, "third"); });
    ASSERT_EQ(arena.current_chunk_index(), 2u) << "one value per chunk";
  }
  EXPECT_THAT(log, IsEmpty()) << "destroying boxes leaves the values alone";

  arena.clear();
  EXPECT_THAT(log, ElementsAre("first, a long enough id to live on the heap", "second", "third"));

  arena.clear();
  EXPECT_EQ(log.size(), 3u) << "a second clear has nothing to destroy";
}

TEST(ArenaClear, BoxOutlivingTheClearDoesNotDestroyItsValueAgain) {
  std::vector<std::string> log;
  Arena arena(128);
  // The optional lets the test end the box's life after the clear. Destroying an outdated box is
  // allowed; only access through it stops the program.
  std::optional<ArenaBox<Tracked>> kept = arena.alloc([&] { return Tracked(log, "kept"); });
  arena.clear();
  kept.reset();
  EXPECT_THAT(log, ElementsAre("kept"));
}

TEST(ArenaClear, DestroyingTheArenaDestroysItsValues) {
  std::vector<std::string> log;
  {
    Arena arena(128);
    arena.alloc([&] { return Tracked(log, "a"); });
    arena.alloc([&] { return Tracked(log, "b"); });
  }
  EXPECT_THAT(log, ElementsAre("a", "b"));
}

struct ThrowsWhenDestroyed {
  std::vector<std::string>& log;
  std::string id;
  // Destructors are noexcept by default, and a throw would then terminate the program. The id is
  // logged before the throw so that the attempt shows in the log.
  ~ThrowsWhenDestroyed() noexcept(false) {
    log.push_back(id);
    throw std::runtime_error("failed to destroy " + id);
  }
};

TEST(ArenaClear, FailingDestructorStillLetsTheRestBeDestroyed) {
  std::vector<std::string> log;
  Arena arena(64);
  arena.alloc([&] { return Tracked(log, "before"); });
  arena.alloc([&] { return ThrowsWhenDestroyed{log, "failing"}; });
  arena.alloc([&] { return Tracked(log, "after"); });
  // 60 bytes cannot share a 64-byte chunk with a Tracked, so the arena is certainly past chunk 0
  // when the clear starts, and the index check below means something.
  arena.alloc([&] { return Bytes<60>{}; });

  // The exception reaches the caller only after the remaining values were destroyed and the arena
  // was reset.
  EXPECT_THROW(arena.clear(), std::runtime_error);
  EXPECT_THAT(log, ElementsAre("before", "failing", "after"));
  EXPECT_EQ(arena.value_count(), 0u);
  EXPECT_EQ(arena.current_chunk_index(), 0u);
  EXPECT_TRUE(arena.chunks()[0].is_empty());
}

TEST(ArenaAlloc, MakeThatThrowsRecordsNothing) {
  Arena arena(64);
  // The return type is spelled out because a lambda that only throws would deduce void. A record
  // left behind would make the next clear() destroy a value that was never built.
  EXPECT_THROW(arena.alloc([]() -> Bytes<8> { throw std::runtime_error("no value"); }), std::runtime_error);
  EXPECT_EQ(arena.value_count(), 0u);
  arena.clear();
}

TEST(ArenaAlloc, BoxesReachTheirValues) {
  Arena arena(64);
  auto number = arena.alloc([] { return 41; });
  auto text = arena.alloc([] { return std::string("label"); });
  ++number.get();
  text.get() += "s";

  EXPECT_EQ(std::as_const(number).get(), 42);
  EXPECT_EQ(std::as_const(text).get(), "labels");
  EXPECT_EQ(arena.value_count(), 2u);
}

}  // namespace
}  // namespace zuda::arena
