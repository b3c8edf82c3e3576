#ifndef ORVANE_DATA_CURLLIBRARY_H
#define ORVANE_DATA_CURLLIBRARY_H

#include <curl/curl.h>

// The libcurl functions the REST requests use, loaded from libcurl.so.4 on
// the first request of the process. Each member is named after its
// function without the "curl_" prefix.
class CurlLibrary final {
 public:
  // The loaded functions; nullptr, after one line on standard error, when
  // the library or one of its functions cannot be loaded.
  static const CurlLibrary* get();

  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_easy_reset) easy_reset = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_perform) easy_perform = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_easy_strerror) easy_strerror = nullptr;
  decltype(&::curl_easy_escape) easy_escape = nullptr;
  decltype(&::curl_free) free = nullptr;
  decltype(&::curl_slist_append) slist_append = nullptr;
  decltype(&::curl_slist_free_all) slist_free_all = nullptr;
  decltype(&::curl_url) url = nullptr;
  decltype(&::curl_url_cleanup) url_cleanup = nullptr;
  decltype(&::curl_url_set) url_set = nullptr;
  decltype(&::curl_url_get) url_get = nullptr;
};

#endif
