#ifndef ORVANE_TESTS_HTTPSTANDIN_H
#define ORVANE_TESTS_HTTPSTANDIN_H

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "LoopbackServer.h"

// One request as the stand-in received it.
struct HttpRequestRecord {
  std::string method;
  std::string target;  // path and query as sent
  std::string path;    // target up to "?"
  std::string query;   // target after "?", without it
  std::vector<std::pair<std::string, std::string>> headers;  // in the order received
  std::string body;                                          // chunked bodies decoded

  // First value of a header (name compared ignoring case); "" when absent.
  std::string header(const std::string& name) const;
  bool hasHeader(const std::string& name) const;
};

// A scripted answer.
struct HttpReply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // Content-Length is added
  std::string body;
  // Trailer lines, each with its "\r\n"; when there are any the body goes
  // as one chunk of a chunked reply (in place of Content-Length) and they
  // follow its last chunk.
  std::string trailers;
  // How long the stand-in stays silent after the request before it answers.
  std::chrono::milliseconds delay{0};
  bool drop = false;  // close the connection without answering

  static HttpReply json(int status, const std::string& body);
  static HttpReply text(int status, const std::string& body,
                        const std::string& contentType = "text/plain");
  // A redirect to `location`: an absolute URL (another stand-in's url() for
  // another host) or a path on this stand-in.
  static HttpReply redirect(int status, const std::string& location);
  static HttpReply dropConnection();
  // Filler header lines ("X-F<n>: fff...") of about 100 bytes each, adding
  // up to at least `bytes`, as headers or as trailer text.
  static std::vector<std::pair<std::string, std::string>> fillerHeaders(size_t bytes);
  static std::string fillerTrailers(size_t bytes);
};

// The certificate chain and private key (PEM files) of a stand-in that
// serves HTTPS.
struct TlsIdentity {
  std::string certificate;
  std::string key;
};

struct ssl_ctx_st;

// Loopback HTTP/1.1 server standing in for the REST service. It listens on
// a free port of a loopback address (127.0.0.1 by default; another address
// such as 127.0.0.2 gives a second "host" for cross-host redirects), or on
// a given port, and serves on a background thread until it is destroyed,
// so programs of the suite run as child processes can call it too. Given a
// TlsIdentity it serves HTTPS instead (for a client that trusts the
// certificate's issuer, see tests/support/private-tls.sh).
//
// It records every request and answers each one from, in this order:
//  1. the route of its method and path (on()): a route's replies are used
//     one per request, and its last reply answers every further request;
//  2. the queue (enqueue()): one reply per request, in order;
//  3. the fallback (otherwise()), initially 404 with an empty body.
// Every answer closes the connection.
//
//   HttpStandIn service;
//   service.on("GET", "/service/v1/ready", HttpReply::json(200, "{\"ready\":true}"));
//   ... run the code with service.url("/service/v1") as its base URL ...
//   EXPECT_EQ(service.requests().at(0).header("PreAuthorization"), "secret");
class HttpStandIn {
 public:
  explicit HttpStandIn(const std::string& address = "127.0.0.1");
  // On `port` of `address` (0: a free one); HTTPS when `tls` is given.
  HttpStandIn(const std::string& address, int port, const TlsIdentity* tls = nullptr);
  ~HttpStandIn();
  HttpStandIn(const HttpStandIn&) = delete;
  HttpStandIn& operator=(const HttpStandIn&) = delete;

  const std::string& address() const { return address_; }
  int port() const { return server_->port(); }
  // "http://ADDRESS:PORT" ("https://..." for a TLS stand-in)
  std::string baseUrl() const;
  // baseUrl() followed by a path (and query).
  std::string url(const std::string& pathAndQuery) const;

  // `method` empty matches any method; `path` is compared without the query.
  HttpStandIn& on(const std::string& method, const std::string& path, HttpReply reply);
  HttpStandIn& enqueue(HttpReply reply);
  HttpStandIn& otherwise(HttpReply reply);

  std::vector<HttpRequestRecord> requests() const;
  size_t requestCount() const;
  // Forgets the recorded requests (routes and queue stay).
  void clearRequests();

 private:
  void handle(int connection, int wake);
  HttpReply choose(const HttpRequestRecord& request);

  std::string address_;
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::deque<HttpReply>> routes_;
  std::deque<HttpReply> queue_;
  HttpReply fallback_;
  std::vector<HttpRequestRecord> requests_;
  std::unique_ptr<ssl_ctx_st, void (*)(ssl_ctx_st*)> tls_;
  // Last, so that its thread ends before the members it serves go away.
  std::unique_ptr<LoopbackServer> server_;
};

#endif
