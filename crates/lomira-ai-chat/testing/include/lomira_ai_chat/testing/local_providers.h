#pragma once

// Local provider servers for the program, on 127.0.0.1 at ports the system
// picks: one that answers as LM Studio does and one that answers as Ollama
// does. Both record every request (http_client::testing::TestServer). Their
// bases go into the configuration file before the program starts:
//
//   LocalProviders providers;
//   providers.list_lm_studio_models({"local-model"});
//   providers.lm_studio_replies("Hello there", gate);
//   write_app_config(providers.config());
//
// Replies stream a word to an event (reply_pieces), in chunks cut at random
// byte boundaries (a fixed seed, so a failure replays), as a real server's
// chunks fall; a gate holds a reply after its first words until the test
// opens it. A caller that paces a reply or marks its progress scripts it
// itself, from lm_studio_event pieces.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http_client/testing/reply.h"
#include "http_client/testing/test_server.h"
#include "lomira_ai_chat/chat_app/app_config_state.h"

namespace lomira_ai_chat::testing {

// `text` as the pieces a local server streams it in: each word with the
// space before it, so the pieces join back.
std::vector<std::string> reply_pieces(std::string_view text);

class LocalProviders {
 public:
  // GET "/api/v0/models": `ids` as loaded language models.
  void list_lm_studio_models(const std::vector<std::string>& ids);
  // GET "/api/tags": `names` as local models.
  void list_ollama_models(const std::vector<std::string>& names);

  // POST "/v1/chat/completions": `text` as chat-completion events, then the
  // end of the stream; with `hold`, held after the first word until it opens.
  void lm_studio_replies(std::string_view text, std::optional<http_client::testing::Gate> hold = {});
  // POST "/v1/chat/completions": `reply`, as the caller scripted it from
  // lm_studio_event and kLmStudioEnd.
  void lm_studio_replies(http_client::testing::Reply reply);
  // The chat-completion event that carries `piece`, and the stream's end.
  static std::string lm_studio_event(std::string_view piece);
  static constexpr std::string_view kLmStudioEnd = "data: [DONE]\n\n";
  // POST "/api/chat": `text` as NDJSON message lines, then the done line;
  // held the same way.
  void ollama_replies(std::string_view text, std::optional<http_client::testing::Gate> hold = {});

  // The configuration that points the program at both servers.
  chat_app::AppConfigState config() const;

  http_client::testing::TestServer lm_studio;
  http_client::testing::TestServer ollama;
};

}  // namespace lomira_ai_chat::testing
