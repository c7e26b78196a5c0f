// The user content of a send with three links and three 10 MB attachments:
// the pages fetched at once from a local server, then the files typed and
// copied into the files folder one after another.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "http_client/testing/test_server.h"
#include "lomira_ai_chat/paths.h"
#include "lomira_ai_chat/testing/chat_app.h"
#include "lomira_ai_chat/xai_chat/thread.h"
#include "stream_http_client/testing/harness.h"

namespace {

namespace fs = std::filesystem;
using http_client::testing::Reply;
using lomira_ai_chat::xai_chat::ContentUrl;

// Pages, attachments and client are set up once before the loop, so an iteration times only the
// building of the content. The server and the temporary home are locals that must outlive the
// loop, since the links and file paths point into them.
void BM_ComputeUserContentThreeLinksThreeAttachments(benchmark::State& state) {
  lomira_ai_chat::testing::DataHome home;
  http_client::testing::TestServer server;
  std::vector<ContentUrl> urls;
  for (int index = 0; index < 3; ++index) {
    const std::string path = "/page-" + std::to_string(index);
    server.route("GET", path, Reply::text(200, std::string(200 * 1024, 'p'), "text/html"));
    urls.push_back(ContentUrl{.url = xstd::SharedString(server.url(path))});
  }
  // A PDF, a PNG and a text file, 10 MB each.
  const std::string kinds[] = {"%PDF-1.7\n", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), ""};
  std::vector<fs::path> files;
  for (int index = 0; index < 3; ++index) {
    std::string bytes = kinds[index];
    // Padding goes after the signature, so each file keeps its leading bytes and is exactly
    // 10,000,000 bytes long; the third, with no signature, is all 'a'.
    bytes.resize(10 * 1000 * 1000, 'a');
    // The names carry no extension, so only the bytes tell the three kinds apart.
    files.push_back(home.temp.path() / ("attachment-" + std::to_string(index)));
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before anything reads it.
    std::ofstream(files.back(), std::ios::binary) << bytes;
  }
  const fs::path files_dir = *lomira_ai_chat::FILES_DIR();
  const lomira_ai_chat::xai_chat::LinkSources sources{
      .tests_only_admitted = {http_client::SocketAddress{*http_client::IpAddress::parse(server.host()),
                                              static_cast<std::uint16_t>(server.port())}}};

  stream_http_client::testing::Harness harness;
  const auto client = std::make_shared<stream_http_client::StreamHttpClient>(harness.client);
  for (auto _ : state) {
    auto content = harness.run(lomira_ai_chat::xai_chat::compute_user_content(xstd::SharedString("Compare these"),
                                                                             files, urls, client, sources));
    // SkipWithError does not leave the loop by itself, hence the break.
    if (!content) {
      state.SkipWithError(content.error().report().c_str());
      break;
    }
    // The copies are deleted off the clock, so they do not pile up over the iterations. `content`
    // lives to the end of the body, so its destruction is timed.
    state.PauseTiming();
    for (const auto& entry : fs::directory_iterator(files_dir)) fs::remove(entry.path());
    state.ResumeTiming();
  }
}
// Wall time counts here, because CPU time would miss the waiting on sockets and disk.
BENCHMARK(BM_ComputeUserContentThreeLinksThreeAttachments)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
