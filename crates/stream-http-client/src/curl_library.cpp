/*
 * Resolves libcurl's functions at run time into one table that the client calls through. The first
 * call of load() opens the library, looks up the functions and runs the global initialisation; the
 * outcome, table or error, is kept in a function-local static. api() hands out that same table and
 * stops the program if the outcome was an error, so code that wants to report a failed load has to
 * go through load() first.
 */
#include "curl_library.h"

#include <fmt/core.h>

#include "xlog/fatal.h"
#include "xstd/lazy_library.h"
#include "xstd/no_destroy.h"

namespace stream_http_client::curl {

const xstd::Result<Functions>& load() {
  // Never destroyed: transfers may still run on the fallback runtime while
  // the process exits.
  static const xstd::NoDestroy<xstd::Result<Functions>> functions([]() -> xstd::Result<Functions> {
    // A failing XTRY returns its error as the outcome that is kept, so a failed load is not tried
    // again while the process runs.
    const xstd::LazyLibrary library = XTRY(xstd::LazyLibrary::open(STREAM_HTTP_CLIENT_SONAME_CURL));
    const auto global_init = XTRY(XSTD_LAZY_FUNCTION(library, curl_global_init));
    const Functions loaded{
        .easy_init = XTRY(XSTD_LAZY_FUNCTION(library, curl_easy_init)),
        .easy_cleanup = XTRY(XSTD_LAZY_FUNCTION(library, curl_easy_cleanup)),
        .easy_setopt = XTRY(XSTD_LAZY_FUNCTION(library, curl_easy_setopt)),
        .easy_getinfo = XTRY(XSTD_LAZY_FUNCTION(library, curl_easy_getinfo)),
        .easy_pause = XTRY(XSTD_LAZY_FUNCTION(library, curl_easy_pause)),
        .easy_strerror = XTRY(XSTD_LAZY_FUNCTION(library, curl_easy_strerror)),
        .multi_init = XTRY(XSTD_LAZY_FUNCTION(library, curl_multi_init)),
        .multi_cleanup = XTRY(XSTD_LAZY_FUNCTION(library, curl_multi_cleanup)),
        .multi_setopt = XTRY(XSTD_LAZY_FUNCTION(library, curl_multi_setopt)),
        .multi_add_handle = XTRY(XSTD_LAZY_FUNCTION(library, curl_multi_add_handle)),
        .multi_remove_handle = XTRY(XSTD_LAZY_FUNCTION(library, curl_multi_remove_handle)),
        .multi_socket_action = XTRY(XSTD_LAZY_FUNCTION(library, curl_multi_socket_action)),
        .multi_info_read = XTRY(XSTD_LAZY_FUNCTION(library, curl_multi_info_read)),
        .multi_strerror = XTRY(XSTD_LAZY_FUNCTION(library, curl_multi_strerror)),
        .slist_append = XTRY(XSTD_LAZY_FUNCTION(library, curl_slist_append)),
        .slist_free_all = XTRY(XSTD_LAZY_FUNCTION(library, curl_slist_free_all)),
        .url = XTRY(XSTD_LAZY_FUNCTION(library, curl_url)),
        .url_cleanup = XTRY(XSTD_LAZY_FUNCTION(library, curl_url_cleanup)),
        .url_dup = XTRY(XSTD_LAZY_FUNCTION(library, curl_url_dup)),
        .url_set = XTRY(XSTD_LAZY_FUNCTION(library, curl_url_set)),
        .url_get = XTRY(XSTD_LAZY_FUNCTION(library, curl_url_get)),
        .url_strerror = XTRY(XSTD_LAZY_FUNCTION(library, curl_url_strerror)),
        .free = XTRY(XSTD_LAZY_FUNCTION(library, curl_free)),
    };
    // Runs only once the whole table is filled, so a library that lacks a function is reported as
    // an error without being initialised. The static's initialiser runs once even when several
    // threads ask together.
    if (global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) xlog::fatal("HTTP client should be initialized");
    return loaded;
  }());
  return *functions;
}

const Functions& api() {
  const xstd::Result<Functions>& loaded = load();
  if (!loaded) xlog::fatal(fmt::format("HTTP client should be initialized: {}", loaded.error().message()));
  return *loaded;
}

}  // namespace stream_http_client::curl
