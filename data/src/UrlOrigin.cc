/*
 * Parses a URL with libcurl's URL API into its scheme, host and port, and compares two such
 * origins. read() lets libcurl guess a scheme when none is written, then sets it to http; it takes
 * the host in ASCII form where libcurl supports that and fills in the scheme's default port.
 * admitsHeadersTo() accepts the same host, scheme and port, or a move from http to https on the
 * same port or from 80 to 443.
 */
#include "UrlOrigin.h"

#include <strings.h>

#include <memory>

#include "CurlLibrary.h"

namespace {

const char kHttpDefaultPort[] = "80";
const char kHttpsDefaultPort[] = "443";
// A name beyond ASCII is looked up in its punycode form, as the transfer
// does.
#ifdef CURLU_PUNYCODE
const unsigned int kAsciiHost = CURLU_PUNYCODE;
#else
// Without punycode support the host is read with no flag, in the form libcurl gives by default.
const unsigned int kAsciiHost = 0;
#endif

// Deleters that return libcurl's objects through the loaded table's own cleanup and free
// functions.
struct UrlDeleter {
  const CurlLibrary* curl;
  void operator()(CURLU* url) const { curl->url_cleanup(url); }
};
struct PartDeleter {
  const CurlLibrary* curl;
  void operator()(char* text) const { curl->free(text); }
};

// One part of a parsed URL; false when libcurl cannot give it.
bool part(const CurlLibrary& curl, CURLU* url, CURLUPart which, unsigned int flags,
          std::string& text) {
  char* value = nullptr;
  if (curl.url_get(url, which, &value, flags) != CURLUE_OK) return false;
  // The text is copied into the string, and libcurl's copy is freed when owned goes out of scope.
  std::unique_ptr<char, PartDeleter> owned(value, PartDeleter{&curl});
  text = owned.get();
  return true;
}

}  // namespace

bool UrlOrigin::read(const CurlLibrary& curl, const char* url) {
  std::unique_ptr<CURLU, UrlDeleter> handle(curl.url(), UrlDeleter{&curl});
  // CURLU_GUESS_SCHEME lets a URL without a scheme parse; whatever scheme is guessed is replaced
  // below.
  if (!handle || curl.url_set(handle.get(), CURLUPART_URL, url, CURLU_GUESS_SCHEME) != CURLUE_OK) {
    return false;
  }
  if (!part(curl, handle.get(), CURLUPART_SCHEME, 0, scheme_)) return false;
  // Example: for "example.com/x" the URL does not start with the guessed scheme followed by ':',
  // so the scheme becomes http.
  const bool written = strncasecmp(url, scheme_.c_str(), scheme_.size()) == 0 &&
                       url[scheme_.size()] == ':';
  if (!written) {
    scheme_ = "http";
    if (curl.url_set(handle.get(), CURLUPART_SCHEME, "http", 0) != CURLUE_OK) return false;
  }
  return part(curl, handle.get(), CURLUPART_HOST, kAsciiHost, host_) &&
         part(curl, handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT, port_);
}

bool UrlOrigin::isWeb() const { return isScheme("http") || isScheme("https"); }

bool UrlOrigin::admitsHeadersTo(const UrlOrigin& target) const {
  if (strcasecmp(host_.c_str(), target.host_.c_str()) != 0) return false;
  // With the same scheme, the ports must match exactly as strings.
  if (strcasecmp(scheme_.c_str(), target.scheme_.c_str()) == 0) return port_ == target.port_;
  if (!isScheme("http") || !target.isScheme("https")) return false;
  // Example: http:80 to https:443 and http:8080 to https:8080 are admitted; https to http never
  // is.
  return port_ == target.port_ ||
         (port_ == kHttpDefaultPort && target.port_ == kHttpsDefaultPort);
}

bool UrlOrigin::isScheme(const char* scheme) const {
  return strcasecmp(scheme_.c_str(), scheme) == 0;
}
