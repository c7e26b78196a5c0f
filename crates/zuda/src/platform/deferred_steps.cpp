#include "zuda/platform/deferred_steps.h"

#include <utility>

#include "zuda/future/future.h"

namespace zuda::platform {
namespace {

template <typename Owner>
future::Future<void> run_step(std::weak_ptr<Owner> owner, std::move_only_function<void()> step) {
  if (!owner.expired()) step();
  co_return;
}

}  // namespace

DeferredSteps::DeferredSteps(executor::ForegroundExecutor executor) : executor_(std::move(executor)) {}

DeferredSteps::~DeferredSteps() = default;

void DeferredSteps::defer(std::move_only_function<void()> step, xlog::Location caller) {
  // The main queue is first in, first out: steps keep their order.
  executor_.spawn(run_step(std::weak_ptr<Owner>(owner_), std::move(step)), caller).detach();
}

}  // namespace zuda::platform
