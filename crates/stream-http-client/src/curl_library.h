#pragma once

// libcurl, opened at the first request instead of linked: with the TLS,
// HTTP/2, SSH, LDAP and compression libraries under it, it is some twenty
// shared libraries the loader would map and relocate at every start (and
// search through at every later dlopen), a second or more before the first
// request needs any of them.

#include <curl/curl.h>

#include "xstd/error.h"

namespace stream_http_client::curl {

// The libcurl functions the client calls, typed from curl's own header.
struct Functions {
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_pause) easy_pause;
  decltype(&::curl_easy_strerror) easy_strerror;
  decltype(&::curl_multi_init) multi_init;
  decltype(&::curl_multi_cleanup) multi_cleanup;
  decltype(&::curl_multi_setopt) multi_setopt;
  decltype(&::curl_multi_add_handle) multi_add_handle;
  decltype(&::curl_multi_remove_handle) multi_remove_handle;
  decltype(&::curl_multi_socket_action) multi_socket_action;
  decltype(&::curl_multi_info_read) multi_info_read;
  decltype(&::curl_multi_strerror) multi_strerror;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
  decltype(&::curl_url) url;
  decltype(&::curl_url_cleanup) url_cleanup;
  decltype(&::curl_url_dup) url_dup;
  decltype(&::curl_url_set) url_set;
  decltype(&::curl_url_get) url_get;
  decltype(&::curl_url_strerror) url_strerror;
  decltype(&::curl_free) free;
};

// Opens and initialises libcurl the first time, on whichever thread asks;
// later calls return the same result. Fails, naming the library, when it
// cannot be loaded or lacks one of the functions. Stops the program with "HTTP
// client should be initialized" when curl_global_init fails.
const xstd::Result<Functions>& load();

// The functions of the loaded library, for code that holds a libcurl object
// (which only exists once load() succeeded). Stops the program with "HTTP
// client should be initialized" and load()'s error when libcurl could not be
// loaded.
const Functions& api();

}  // namespace stream_http_client::curl
