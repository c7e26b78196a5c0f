#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/app_fixture.h"
#include "zuda/future/waker.h"
#include "zuda/window/prompt.h"

namespace zuda::tests {
namespace {

using window::PromptLevel;
using window::PromptRequest;
using window::Window;
using Answer = std::optional<std::optional<std::size_t>>;  // none: still waiting
const Answer kUnanswered{std::in_place, std::nullopt};

const PromptRequest kQuit{PromptLevel::Warning, "Quit?", "Unsaved work is lost.", {"Quit", "Cancel"}};

struct PromptFixture : AppFixture {
  window::AnyWindowHandle window = open_window("main");

  future::Task<std::optional<std::size_t>> ask(PromptRequest request) {
    return *update_window(window, [&](Window& window, App& app) { return window.prompt(std::move(request), app); });
  }
  const PromptRequest* shown() {
    return *update_window(window, [](Window& window, App&) {
      return window.pending_prompt() ? &window.pending_prompt()->request() : nullptr;
    });
  }
  bool answer(std::size_t index) {
    return *update_window(window, [&](Window& window, App&) { return window.answer_prompt(index); });
  }
  Answer poll(future::Task<std::optional<std::size_t>>& task) {
    platform->dispatcher().run_until_parked();
    return task.poll(future::Waker::noop());
  }
};

TEST(WindowPrompt, TheWindowKeepsTheRequestUntilItIsAnswered) {
  PromptFixture f;
  auto task = f.ask(kQuit);
  ASSERT_NE(f.shown(), nullptr);
  EXPECT_EQ(*f.shown(), kQuit);
  EXPECT_EQ(f.poll(task), std::nullopt) << "the task waits for the answer";

  EXPECT_FALSE(f.answer(2)) << "an index past the answers sends nothing";
  EXPECT_TRUE(f.answer(1));
  EXPECT_EQ(f.shown(), nullptr);
  EXPECT_EQ(f.poll(task), Answer(1u));
  EXPECT_FALSE(f.answer(0)) << "a prompt is answered once";
}

TEST(WindowPrompt, AnUnansweredPromptEndsWithNone) {
  PromptFixture f;
  auto replaced = f.ask(kQuit);
  auto second = f.ask({PromptLevel::Info, "About", std::nullopt, {"OK"}});
  EXPECT_EQ(f.poll(replaced), kUnanswered) << "replaced by the second prompt";
  EXPECT_EQ(f.shown()->message, "About");

  f.update_window(f.window, [](Window& window, App&) { window.remove(); }).value();
  EXPECT_EQ(f.poll(second), kUnanswered) << "its window closed";
}

}  // namespace
}  // namespace zuda::tests
