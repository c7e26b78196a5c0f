#pragma once

// The models on offer kept in step with the providers, computed off the main
// thread. The application state makes one refresh and hands it every
// notification of a provider (app_state.h):
//
//   1. main thread, in the notification's effect flush: the eleven providers
//      are copied (cheap: a copy shares its model list). When each copy is
//      the same state as in the last computation started
//      (Provider::is_same_state), nothing the list shows changed: done.
//   2. a runtime worker: compute_provider_models over the copies.
//   3. main thread: the result replaces the list provider_model_vec_entity
//      holds (a pointer swapped, whatever its length), unless the result of
//      a computation started later is in place already (LatestTickets):
//      however late each finishes, a result never replaces a newer one.
// Until its result arrives the list shows the last one (or stays empty
// before the first); an application gone or quitting drops the result.
//
// Main thread only, apart from the computation itself. Needs the runtime
// global (xruntime::init).

#include <cstdint>
#include <memory>
#include <vector>

#include "ai/provider/provider.h"
#include "lomira_ai_chat/chat_app/app_state.h"
#include "zuda/Forward.h"
#include "zuda/entity/entity.h"

namespace lomira_ai_chat::chat_app {

// Orders the results of work that may finish in any order: each start takes
// the next ticket; a result is taken only when its ticket is later than the
// one of the result last taken.
class LatestTickets {
 public:
  std::uint64_t start() { return ++started_; }
  // Whether the result of `ticket` is newer than the one taken last; if so,
  // it is now the one taken.
  bool take(std::uint64_t ticket) {
    if (ticket <= taken_) return false;
    taken_ = ticket;
    return true;
  }

 private:
  std::uint64_t started_ = 0;
  std::uint64_t taken_ = 0;
};

// A handle: copies share one refresh.
class ProviderModelsRefresh {
 public:
  explicit ProviderModelsRefresh(zuda::WeakEntity<AppState> app_state);

  // A provider of the state was notified: steps 1 to 3 above.
  void providers_notified(zuda::App& app) const;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace lomira_ai_chat::chat_app
