#ifndef ORVANE_DATA_ORVANEAGIRESTFUL_H
#define ORVANE_DATA_ORVANEAGIRESTFUL_H

#include <cstddef>
#include <map>
#include <string>

#include "agi/OwnedText.h"
#include "data/RestMethod.h"

class OrvaneAgiDataSourceResult;

// One HTTP request: method code, URL, headers, query or form parameters and
// body, performed with libcurl on a fresh handle.
//
// Headers and parameters are kept in maps ordered by name (byte-wise); the
// first value stored under a name stays. Names and values of parameters are
// percent-encoded when the query string or form body is built. A header
// name or value, or a URL, holding CR, LF or NUL makes the request fail
// before anything is sent. A response body beyond 4 MiB fails the
// transfer. Every 3xx reply with a Location is followed (at most 10
// redirects, http and https only), but a request carrying headers of its
// own follows a redirect only on its own origin, or from http to https on
// the same host (default ports, or the same port); a URL without a scheme
// counts as http. A redirect to another origin is then not followed: a
// notice names its Location and the request fails (no result). A 3xx reply
// without a Location fails the request too, after a notice.
class OrvaneAgiRESTFul final {
 public:
  typedef std::map<std::string, std::string> Pairs;

  OrvaneAgiRESTFul() = default;
  OrvaneAgiRESTFul(const OrvaneAgiRESTFul&) = delete;
  OrvaneAgiRESTFul& operator=(const OrvaneAgiRESTFul&) = delete;

  int getMethod() const;
  // Stores the code unchecked.
  void setMethod(int method);
  // "get" (or NULL), "post", "put", "delete", ignoring case; any other text
  // leaves the method unchanged.
  void setMethod(const char* method);

  const char* getUrl() const;
  void setUrl(const char* url);
  const char* getBody() const;
  void setBody(const char* body);

  Pairs& getHeaders();
  Pairs& getParameters();
  // False for a NULL name or value, or a name already present (the stored
  // value stays).
  bool setHeader(const char* name, const char* value);
  bool setParameter(const char* name, const char* value);

  // Performs the request described by this object; see request().
  OrvaneAgiDataSourceResult* execute();

  // Performs one transfer. Returns a new tabular result holding the HTTP
  // status code and the reply body (the caller deletes it), or NULL when the
  // transfer failed (reported on standard error) or ended on a redirect it
  // did not follow (a notice). HTTP error statuses are not failures.
  static OrvaneAgiDataSourceResult* request(int method, const char* url, const Pairs& headers,
                                            const Pairs& parameters, const char* body);

  // Most bytes of one response body (each redirect hop on its own).
  static const size_t kMaximumBody = 4 * 1024 * 1024;
  // Most header bytes of one request: the header and trailer lines of every
  // reply it receives, 1xx replies and redirect hops included.
  static constexpr size_t kMaximumHeaders = 1024 * 1024;

  // libcurl write callback: appends the block to the std::string behind
  // `userdata`. Returns 0, which ends the transfer as a failure, when the
  // body would grow beyond kMaximumBody or the text cannot grow; it never
  // throws.
  static size_t callbackDataWrite(void* contents, size_t size, size_t count, void* userdata);

 private:
  int method_ = RestGet;
  Pairs headers_;
  Pairs parameters_;
  OwnedText body_;
  OwnedText url_;
};

#endif
