#ifndef ORVANE_DATA_URLORIGIN_H
#define ORVANE_DATA_URLORIGIN_H

#include <string>

class CurlLibrary;

// The origin of a URL (scheme, host and port) as a redirect is judged by.
class UrlOrigin final {
 public:
  // Reads the origin of `url`; one without a scheme (as the transfer tells
  // a scheme apart) is read as http, a missing port as the scheme's
  // default. False when the URL cannot be read.
  bool read(const CurlLibrary& curl, const char* url);

  // Whether the scheme is http or https.
  bool isWeb() const;

  // Whether a request's own headers may follow a redirect from this origin
  // to `target`: the same origin, or the same host moved from http to https
  // on the default ports (80 to 443) or on the same port.
  bool admitsHeadersTo(const UrlOrigin& target) const;

  // The host as the transfer looks it up (an IPv6 address in brackets, a
  // name in its ASCII form) and the port as text.
  const std::string& host() const { return host_; }
  const std::string& port() const { return port_; }

 private:
  bool isScheme(const char* scheme) const;

  std::string scheme_;
  std::string host_;
  std::string port_;
};

#endif
