/*
 * Checks how an application gets its HTTP client: init stores a shared client as a global of the
 * application, and of hands the same one back. The runtime has to be initialised on that
 * application before init, and the process stops when a needed global is absent.
 */
#include <gtest/gtest.h>

#include <memory>

#include "http_client/app_client.h"
#include "http_client/noop_http_client.h"
#include "xruntime/runtime.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/app/app_manager.h"

namespace http_client {
namespace {

TEST(AppClient, TheInstalledClientIsTheApplicationsUntilReplaced) {
  zuda::AppManager manager;
  xruntime::init(manager.app());
  const std::shared_ptr<HttpClient> first = std::make_shared<NoopHttpClient>();
  const std::shared_ptr<HttpClient> second = std::make_shared<NoopHttpClient>();
  init(manager.app(), first);
  // Both clients have the same type, so only comparing the pointers can tell which one is
  // installed.
  EXPECT_EQ(of(manager.app()), first);
  init(manager.app(), second);
  EXPECT_EQ(of(manager.app()), second);
}

TEST(AppClientDeathTest, AskingBeforeInstallingStopsNamingTheGlobal) {
  zuda::AppManager manager;
  EXPECT_DEATH((void)of(manager.app()), "no global of type http_client::GlobalHttpClient exists");
  // The image fetcher installed with the client runs on the application's runtime.
  EXPECT_DEATH(init(manager.app(), std::make_shared<NoopHttpClient>()),
               "no global of type xruntime::runtime::Runtime exists");
}

}  // namespace
}  // namespace http_client
