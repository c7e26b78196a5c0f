#include "http_client/app_client.h"

#include <string_view>
#include <utility>

#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "http_client/asset_fetcher.h"
#include "xruntime/runtime.h"

namespace http_client {
namespace {

// The global that holds the client.
struct GlobalHttpClient {
  static constexpr std::string_view type_name = "http_client::GlobalHttpClient";
  std::shared_ptr<HttpClient> client;
};

}  // namespace

void init(zuda::App& app, std::shared_ptr<HttpClient> client) {
  // Images fetched by web address go through the same client, on the application's runtime.
  app.set_http_fetcher(std::make_shared<HttpAssetFetcher>(client, app.global<xruntime::Runtime>().handle()));
  app.set_global(GlobalHttpClient{std::move(client)});
}

const std::shared_ptr<HttpClient>& of(const zuda::App& app, xlog::Location caller) {
  return app.global<GlobalHttpClient>(caller).client;
}

}  // namespace http_client
