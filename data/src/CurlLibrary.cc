/*
 * Opens libcurl.so.4 and binds the curl entry points the data code calls into one function table.
 * Both function-local statics are built on the first call, once per process even with concurrent
 * callers, so later calls only return the pointer. The table is built whether or not the open
 * succeeds.
 */
#include "CurlLibrary.h"

#include "SharedLibrary.h"

const CurlLibrary* CurlLibrary::get() {
  static SharedLibrary library("libcurl.so.4");
  static const CurlLibrary functions = [] {
    CurlLibrary loaded;
    library.open();
    ORVANE_BIND_FUNCTION(library, loaded.easy_init, curl_easy_init);
    ORVANE_BIND_FUNCTION(library, loaded.easy_cleanup, curl_easy_cleanup);
    ORVANE_BIND_FUNCTION(library, loaded.easy_reset, curl_easy_reset);
    ORVANE_BIND_FUNCTION(library, loaded.easy_setopt, curl_easy_setopt);
    ORVANE_BIND_FUNCTION(library, loaded.easy_perform, curl_easy_perform);
    ORVANE_BIND_FUNCTION(library, loaded.easy_getinfo, curl_easy_getinfo);
    ORVANE_BIND_FUNCTION(library, loaded.easy_strerror, curl_easy_strerror);
    ORVANE_BIND_FUNCTION(library, loaded.easy_escape, curl_easy_escape);
    ORVANE_BIND_FUNCTION(library, loaded.free, curl_free);
    ORVANE_BIND_FUNCTION(library, loaded.slist_append, curl_slist_append);
    ORVANE_BIND_FUNCTION(library, loaded.slist_free_all, curl_slist_free_all);
    ORVANE_BIND_FUNCTION(library, loaded.url, curl_url);
    ORVANE_BIND_FUNCTION(library, loaded.url_cleanup, curl_url_cleanup);
    ORVANE_BIND_FUNCTION(library, loaded.url_set, curl_url_set);
    ORVANE_BIND_FUNCTION(library, loaded.url_get, curl_url_get);
    return loaded;
  }();
  // Callers must check for null before calling through the table, since a library that is not
  // usable yields no table.
  return library.usable() ? &functions : nullptr;
}
