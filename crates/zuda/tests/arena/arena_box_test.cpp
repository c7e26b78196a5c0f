/*
 * Exercises ArenaBox, the handle that Arena::alloc returns, from three sides: mapping a box to an
 * interface or a member, using a box made after a clear, and the process stops on misuse. A box is
 * tied to the arena generation it was allocated in, and clear() ends that generation, so get() and
 * map() on an older box abort. The death tests run their statement in a child process and match
 * what it writes to standard error.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "zuda/arena/arena.h"

namespace zuda::arena {
namespace {

class Shape {
 public:
  virtual int area() const = 0;
  virtual void scale(int factor) = 0;

 protected:
  // Protected and non-virtual: code holding a Shape cannot destroy it, so the arena has to destroy
  // the value as the Square it was built as.
  ~Shape() = default;
};

class Square final : public Shape {
 public:
  explicit Square(int side) : side_(side) {}
  int area() const override { return side_ * side_; }
  void scale(int factor) override { side_ *= factor; }

 private:
  int side_;
};

ArenaBox<Shape> as_shape(ArenaBox<Square> square) {
  // The explicit Shape& return type matters: with a deduced type the lambda would return a copy of
  // the Square instead of a reference to the value in the arena.
  return std::move(square).map([](Square& value) -> Shape& { return value; });
}

TEST(ArenaBox, MapSeesTheSameValueThroughAnInterface) {
  Arena arena(64);
  ArenaBox<Shape> shape = as_shape(arena.alloc([] { return Square(3); }));
  // The scaling goes through the interface and must reach the stored Square: side 3 becomes 6,
  // hence area 36 below.
  shape.get().scale(2);
  EXPECT_EQ(std::as_const(shape).get().area(), 36);
}

TEST(ArenaBox, MapCanReachAPartOfTheValue) {
  struct Labelled {
    int id;
    std::string label;
  };
  Arena arena(128);
  auto labelled = arena.alloc([] { return Labelled{7, "seven"}; });
  ArenaBox<std::string> label =
      std::move(labelled).map([](Labelled& value) -> std::string& { return value.label; });
  EXPECT_EQ(label.get(), "seven");
}

TEST(ArenaBox, BoxOfTheNextGenerationWorks) {
  Arena arena(64);
  { auto stale = arena.alloc([] { return 1; }); }
  arena.clear();
  auto fresh = arena.alloc([] { return 2; });
  fresh.validate();
  EXPECT_EQ(fresh.get(), 2);
}

// The stack is printed on standard output; the death tests send it to
// standard error, where the death test's matcher looks.
void stdout_to_stderr() { ::dup2(STDERR_FILENO, STDOUT_FILENO); }

// [^\n]+ keeps the frame pattern on one line, while the later .* may run over further frames until
// the error line.
constexpr const char* kInvalidAccess =
    "Invalid access detected\\. Stacktrace:\n"
    "#0 [^\n]+\\+0x[0-9a-f]+\\)\n.*"  // at least one frame
    "\n"
    ".*arena_box_test\\.cpp:[0-9]+ .* - ERROR - "
    "attempted to dereference an ArenaRef after its Arena was cleared";

TEST(ArenaBoxDeathTest, ExclusiveAccessAfterTheClearStops) {
  EXPECT_DEATH(
      {
        stdout_to_stderr();
        Arena arena(64);
        auto value = arena.alloc([] { return 5; });
        arena.clear();
        value.get() = 6;
      },
      kInvalidAccess);
}

TEST(ArenaBoxDeathTest, SharedAccessAfterTheClearStops) {
  EXPECT_DEATH(
      {
        stdout_to_stderr();
        Arena arena(64);
        const auto value = arena.alloc([] { return 5; });
        arena.clear();
        (void)value.get();
      },
      kInvalidAccess);
}

TEST(ArenaBoxDeathTest, MappedBoxSharesItsGeneration) {
  EXPECT_DEATH(
      {
        stdout_to_stderr();
        Arena arena(64);
        ArenaBox<Shape> shape = as_shape(arena.alloc([] { return Square(3); }));
        arena.clear();
        (void)shape.get().area();
      },
      kInvalidAccess);
  // Here map() itself must stop: the box is already outdated when it is mapped, and no get()
  // follows.
  EXPECT_DEATH(
      {
        stdout_to_stderr();
        Arena arena(64);
        auto square = arena.alloc([] { return Square(3); });
        arena.clear();
        (void)std::move(square).map([](Square& value) -> Shape& { return value; });
      },
      kInvalidAccess);
}

TEST(ArenaBoxDeathTest, AccessFromADestructorDuringTheClearStops) {
  // A value that reaches a sibling through its box while the clear destroys it.
  struct Peeker {
    ArenaBox<int>* sibling;
    // By the time this runs, clear() must already have ended the generation, otherwise the read
    // would go through unnoticed.
    ~Peeker() { (void)sibling->get(); }
  };
  EXPECT_DEATH(
      {
        Arena arena(64);
        auto sibling = arena.alloc([] { return 1; });
        arena.alloc([&] { return Peeker{&sibling}; });
        arena.clear();
      },
      "attempted to dereference an ArenaRef after its Arena was cleared");
}

// The arena is never cleared here, so the generation is still current and only the box's own
// moved-from state can cause the stop.
TEST(ArenaBoxDeathTest, MovedFromBoxStops) {
  EXPECT_DEATH(
      {
        Arena arena(64);
        auto value = arena.alloc([] { return 5; });
        auto taken = std::move(value);
        (void)value.get();  // NOLINT(bugprone-use-after-move)
      },
      "attempted to use a moved-from ArenaBox");
}

}  // namespace
}  // namespace zuda::arena
