#pragma once

// The refresh of the model lists that OpenRouter, PublicAI.co, LM Studio and
// Ollama publish. The chat window starts it once; one loop per provider then
// runs as long as the application:
//
//   1. wait until the provider's next fetch (next_models_request below: at
//      first 1 s and the provider's slot);
//   2. main thread: take the provider's name and a copy of the provider;
//   3. runtime: request its model list on the copy (a key or base changed
//      meanwhile reaches the next fetch);
//   4. main thread: on success store the list in the provider entity and
//      notify it, which rebuilds the models on offer (app_state.h); on
//      failure log "Failed to request models, provider_name=<name>" at
//      warning level and keep the stored list;
//   5. the next fetch goes out refresh_wait (below) after this one ended, in
//      the provider's slot; go back to 1. A fetch that failed for want of a
//      key is not tried again until the provider's key changes (read from
//      the secret store after the start, or saved in the settings).
// A loop ends only when the application is gone.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ai/provider/provider_entity.h"
#include "zuda/Forward.h"

namespace lomira_ai_chat::chat_app {

inline constexpr std::chrono::seconds kFirstModelsRequest{1};
inline constexpr std::chrono::seconds kModelsRefreshPeriod{3600};
inline constexpr std::chrono::seconds kFirstModelsRetry{30};
// Each provider fetches in a slot of its own within every second.
inline constexpr std::chrono::milliseconds kModelsRequestSpacing{250};
inline constexpr std::chrono::seconds kModelsRequestRound{1};

// When the provider at `position` fetches next, as time since its loop
// started: `wait` after `now`, then on to the provider's slot, position
// times kModelsRequestSpacing into a second. Fetches that go out together
// each wake a thread of the background pool and one of the runtime; a slot
// apart, one thread of each serves them in turn, however long each earlier
// fetch took to fail.
constexpr std::chrono::milliseconds next_models_request(std::chrono::milliseconds now, std::chrono::milliseconds wait,
                                                        std::size_t position) {
  const std::chrono::milliseconds slot =
      (kModelsRequestSpacing * static_cast<std::int64_t>(position)) % kModelsRequestRound;
  const std::chrono::milliseconds earliest = std::max(now + wait, slot);
  const std::int64_t rounds = (earliest - slot + kModelsRequestRound - std::chrono::milliseconds(1)) / kModelsRequestRound;
  return kModelsRequestRound * rounds + slot;
}

// The wait before the next fetch: the hourly period after a success; after
// the n-th failure in a row, 30 s doubled n - 1 times, at most the period. A
// server started after the program shows its models within half a minute,
// while a program at rest whose servers are away is not woken in the first
// half minute and then ever more rarely.
constexpr std::chrono::seconds refresh_wait(int failures_in_a_row) {
  if (failures_in_a_row <= 0) return kModelsRefreshPeriod;
  std::chrono::seconds wait = kFirstModelsRetry;
  for (int n = 1; n < failures_in_a_row && wait < kModelsRefreshPeriod; ++n) wait *= 2;
  return wait < kModelsRefreshPeriod ? wait : kModelsRefreshPeriod;
}

// Starts one detached loop per provider, in list order.
void schedule_update_models(const std::vector<ai::provider::ProviderEntity>& providers, zuda::App& app);

}  // namespace lomira_ai_chat::chat_app
