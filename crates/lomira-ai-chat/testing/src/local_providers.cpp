/*
 * Scripts the replies of two local model servers, LM Studio and Ollama, as routes on test HTTP
 * servers. A reply's text is split into words and each word becomes one event of the server's
 * stream format. The first word's event is kept apart from the rest, so that a gate can hold the
 * stream between them. The config made here points the app at these same two servers.
 */
#include "lomira_ai_chat/testing/local_providers.h"

#include <cstdint>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace lomira_ai_chat::testing {
namespace {

using http_client::testing::Gate;
using http_client::testing::Reply;

// Fixed, so every run asks for the same cuts; the part after the gate takes the next seed, 109.
constexpr std::uint64_t kCutSeed = 108;

// A streamed reply: `head` (the first word's event), held on `hold` when
// given, then `rest`, each cut at random byte boundaries.
Reply streamed(std::string content_type, const std::string& head, const std::string& rest,
               const std::optional<Gate>& hold) {
  Reply reply = Reply::stream(200, std::move(content_type))
                    .chunks(http_client::testing::split_randomly(head, kCutSeed));
  // With a gate, the client can get the first word and nothing more until the gate opens; without
  // one, the two parts follow each other directly.
  if (hold) reply = std::move(reply).hold_until(*hold);
  return std::move(reply).chunks(http_client::testing::split_randomly(rest, kCutSeed + 1));
}

// Quotes and escapes the text, so a quote or backslash in it cannot break the JSON it is placed
// in.
std::string json_text(std::string_view text) { return nlohmann::json(std::string(text)).dump(); }

}  // namespace

// Each piece after the first keeps its leading space, so the pieces joined give the text back: "to
// be" becomes "to" and " be". Empty text gives no pieces.
std::vector<std::string> reply_pieces(std::string_view text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < text.size()) {
    // The search starts one past the piece's own leading space; from start itself it would find
    // that space again and never advance.
    std::size_t end = text.find(' ', start + 1);
    if (end == std::string_view::npos) end = text.size();
    words.emplace_back(text.substr(start, end - start));
    start = end;
  }
  return words;
}

void LocalProviders::list_lm_studio_models(const std::vector<std::string>& ids) {
  std::string data;
  for (const std::string& id : ids) {
    if (!data.empty()) data += ",";
    data += fmt::format(
        R"({{"id":{},"object":"model","type":"llm","publisher":"local","arch":"llama","compatibility_type":"gguf",)"
        R"("quantization":"Q4_K_M","state":"loaded","max_context_length":8192}})",
        json_text(id));
  }
  lm_studio.route("GET", "/api/v0/models", Reply::json(200, R"({"object":"list","data":[)" + data + "]}"));
}

void LocalProviders::list_ollama_models(const std::vector<std::string>& names) {
  std::string models;
  for (const std::string& name : names) {
    if (!models.empty()) models += ",";
    models += fmt::format(R"({{"name":{},"model":{},"modified_at":"2026-12-01T00:00:00Z","size":1}})",
                          json_text(name), json_text(name));
  }
  ollama.route("GET", "/api/tags", Reply::json(200, R"({"models":[)" + models + "]}"));
}

std::string LocalProviders::lm_studio_event(std::string_view piece) {
  return fmt::format(
      R"(data: {{"id":"local-1","object":"chat.completion.chunk","created":1,"model":"local",)"
      R"("choices":[{{"index":0,"delta":{{"content":{}}},"finish_reason":null}}]}})"
      "\n\n",
      json_text(piece));
}

void LocalProviders::lm_studio_replies(std::string_view text, std::optional<Gate> hold) {
  const std::vector<std::string> words = reply_pieces(text);
  // Empty text has no first word, so the head stays empty and the stream carries the end marker
  // alone.
  std::string head = words.empty() ? std::string() : lm_studio_event(words.front());
  std::string rest;
  for (std::size_t i = 1; i < words.size(); ++i) rest += lm_studio_event(words[i]);
  rest += kLmStudioEnd;
  lm_studio.route("POST", "/v1/chat/completions", streamed("text/event-stream", head, rest, hold));
}

void LocalProviders::lm_studio_replies(Reply reply) {
  lm_studio.route("POST", "/v1/chat/completions", std::move(reply));
}

void LocalProviders::ollama_replies(std::string_view text, std::optional<Gate> hold) {
  const auto line = [](std::string_view piece) {
    return fmt::format(R"({{"model":"local","message":{{"role":"assistant","content":{}}},"done":false}})" "\n",
                       json_text(piece));
  };
  const std::vector<std::string> words = reply_pieces(text);
  std::string head = words.empty() ? std::string() : line(words.front());
  std::string rest;
  for (std::size_t i = 1; i < words.size(); ++i) rest += line(words[i]);
  rest += R"({"model":"local","message":{"role":"assistant","content":""},"done":true,"done_reason":"stop"})" "\n";
  ollama.route("POST", "/api/chat", streamed("application/x-ndjson", head, rest, hold));
}

chat_app::AppConfigState LocalProviders::config() const {
  return {.ollama_api_base = xstd::SharedString(ollama.url("")),
          .lm_studio_api_base = xstd::SharedString(lm_studio.url(""))};
}

}  // namespace lomira_ai_chat::testing
