#pragma once

// Runs futures at once and yields their outputs in the order given:
//
//   std::vector<Future<Result<Link>>> fetches = ...;
//   std::vector<Result<Link>> links = co_await join_all(std::move(fetches));
//
// Each future is a task of the current runtime; the joining future owns
// their tasks, so dropping it aborts every one still running. Off a runtime
// (no current one) the futures run one after another instead.

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "xruntime/runtime.h"
#include "zuda/future/future.h"
#include "zuda/future/task.h"

namespace lomira_ai_chat::detail {

template <typename T>
using JoinSlots = std::shared_ptr<std::vector<std::optional<T>>>;

// The tasks finish without an output of their own and leave it in their
// slot: each task writes only its own, and the joining future reads them
// only after every task has ended.
template <typename T>
zuda::future::Future<void> run_into_slot(zuda::future::Future<T> future, JoinSlots<T> slots, std::size_t index) {
  T output = co_await std::move(future);
  (*slots)[index].emplace(std::move(output));
}

template <typename T>
zuda::future::Future<std::vector<T>> join_all(std::vector<zuda::future::Future<T>> futures) {
  std::vector<T> outputs;
  outputs.reserve(futures.size());
  const std::optional<xruntime::Handle> runtime = xruntime::Handle::try_current();
  if (!runtime) {
    for (auto& future : futures) {
      T output = co_await std::move(future);
      outputs.push_back(std::move(output));
    }
    co_return outputs;
  }
  auto slots = std::make_shared<std::vector<std::optional<T>>>(futures.size());
  std::vector<zuda::future::Task<void>> tasks;
  tasks.reserve(futures.size());
  for (std::size_t index = 0; index < futures.size(); ++index) {
    tasks.push_back(runtime->spawn_task(run_into_slot(std::move(futures[index]), slots, index)));
  }
  for (auto& task : tasks) co_await std::move(task);
  for (auto& slot : *slots) outputs.push_back(std::move(*slot));
  co_return outputs;
}

}  // namespace lomira_ai_chat::detail
