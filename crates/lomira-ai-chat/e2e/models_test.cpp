// The model lists of local servers, as the program fetches them after its
// start.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lomira_ai_chat/testing/local_providers.h"
#include "lomira_ai_chat/testing/program_run.h"
#include "support/app_in_process.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"

namespace lomira_ai_chat::tests {

using namespace lomira_ai_chat::testing;

namespace {

using ::testing::IsSupersetOf;

// "<provider> <model>" for each model on offer.
std::vector<std::string> offered_models(const AppInProcess& program, const zuda::App& app) {
  std::vector<std::string> lines;
  // The list is read afresh from the app state on each call, so a caller that polls sees whatever
  // has been fetched by then. Provider "Ollama" with model "llama3.2:3b" becomes "Ollama
  // llama3.2:3b".
  for (const ai::provider::ProviderModel& offered : *program.app_state().read(app).provider_model_vec_entity.read(app)) {
    lines.push_back(std::string(offered.provider().name()) + " " + std::string(offered.model().id()));
  }
  return lines;
}

TEST(Models, TheLocalServersModelsAreOfferedSoonAfterTheStart) {
  LocalProviders providers;
  providers.list_lm_studio_models({"qwen3-8b", "gemma-3-4b"});
  providers.list_ollama_models({"llama3.2:3b"});
  // The servers' settings have to be saved before the program is constructed, since it takes its
  // configuration from there as it starts.
  write_app_config(providers.config());
  AppInProcess program;

  ASSERT_TRUE(program.serve_until("both servers' models on offer", [&](zuda::AppManager& manager) {
    const std::vector<std::string> offered = offered_models(program, manager.app());
    // A superset match leaves room for other models and any order. Value gives a plain bool, so an
    // early poll with an incomplete list is no test failure.
    return ::testing::Value(offered, IsSupersetOf({"LM Studio qwen3-8b", "LM Studio gemma-3-4b", "Ollama llama3.2:3b"}));
  }));
  // Asserted rather than expected, because the next line indexes the first request.
  ASSERT_GE(providers.lm_studio.request_count(), 1u);
  EXPECT_EQ(providers.lm_studio.requests()[0].target, "/api/v0/models");
  ASSERT_GE(providers.ollama.request_count(), 1u);
  EXPECT_EQ(providers.ollama.requests()[0].target, "/api/tags");
}

}  // namespace
}  // namespace lomira_ai_chat::tests
