#pragma once

// Runs a future to its end on a test dispatcher, for futures that never wait
// on anything outside the dispatcher.

#include <gtest/gtest.h>

#include <utility>

#include "zuda/future/task.h"
#include "zuda/testing/test_dispatcher.h"

namespace http_client::testing {

template <typename T>
T drive(zuda::future::Future<T> future) {
  zuda::testing::TestDispatcher dispatcher;
  auto task = dispatcher.background_executor().spawn(std::move(future));
  dispatcher.run_until_parked();
  auto output = task.poll(zuda::future::Waker::noop());
  if (!output) ADD_FAILURE() << "the future did not finish";
  return std::move(*output);
}

}  // namespace http_client::testing
