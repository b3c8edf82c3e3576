/*
 * Serves scripted HTTP/1.1 answers on a loopback port, in plain text or through TLS, one request
 * per connection. handle reads the request head, parses the request line and headers, and reads a
 * chunked or Content-Length body. It records the request and asks choose for a reply, then writes
 * it with "Connection: close" and shuts down its side. Replies are picked under mutex_ from routes
 * set by on, then the queue filled by enqueue, then the fallback set by otherwise (an empty 404 by
 * default), so tests may change them while the server thread answers.
 */
#include "HttpStandIn.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

// A connection that sends nothing for this long is dropped.
const int kReadTimeoutMs = 10000;

// Header names and the values compared here match without regard to case; the sizes are compared
// first.
bool equalsIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

// Drops leading blanks and tabs and trailing blanks, tabs and carriage returns; an all-blank text
// gives an empty string.
std::string trimmed(const std::string& text) {
  std::string::size_type first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  std::string::size_type last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// The phrase after the status number; any code not listed gets the word "Status".
const char* reasonPhrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

// One accepted connection, in plain text or through TLS. A read waits
// at most kReadTimeoutMs for the client's next bytes.
class Connection {
 public:
  // A plain connection needs nothing more. For TLS it blocks SIGPIPE on this thread, sets socket
  // time-outs for reads and writes (the TLS path uses no poll), and runs the handshake, whose
  // result ready() reports.
  Connection(int socket, SSL_CTX* tls) : socket_(socket), ssl_(nullptr, SSL_free) {
    if (tls == nullptr) return;
    // A client gone while TLS writes to it must not end the process: the
    // write fails instead (the signal stays pending on this thread).
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    // kReadTimeoutMs as whole seconds: 10000 ms gives 10 s.
    timeval limit = {kReadTimeoutMs / 1000, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
    ssl_.reset(SSL_new(tls));
    ready_ = ssl_ != nullptr && SSL_set_fd(ssl_.get(), socket) == 1 && SSL_accept(ssl_.get()) == 1;
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Whether the TLS handshake, if any, succeeded.
  bool ready() const { return ready_; }

  // Appends the client's next bytes to `buffer`; false on end, error or
  // time-out.
  bool read(std::string& buffer) {
    char block[8192];
    // Each call returns after one successful read, however few bytes it got.
    for (;;) {
      // Under TLS the SO_RCVTIMEO from the constructor limits the wait; a failed or timed-out
      // SSL_read_ex ends the read.
      if (ssl_ != nullptr) {
        size_t got = 0;
        if (SSL_read_ex(ssl_.get(), block, sizeof(block), &got) != 1) return false;
        buffer.append(block, got);
        return true;
      }
      // Plain sockets wait with poll, so a silent client gives up after kReadTimeoutMs; an
      // interrupted poll or recv only starts the wait again.
      pollfd entry = {socket_, POLLIN, 0};
      int ready = ::poll(&entry, 1, kReadTimeoutMs);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return false;
      ssize_t got = ::recv(socket_, block, sizeof(block), 0);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      buffer.append(block, static_cast<size_t>(got));
      return true;
    }
  }

  bool write(const std::string& data) {
    if (ssl_ == nullptr) return LoopbackServer::sendAll(socket_, data);
    // An empty write succeeds at once under TLS; otherwise all the bytes must be taken by one
    // SSL_write_ex.
    size_t written = 0;
    return data.empty() || (SSL_write_ex(ssl_.get(), data.data(), data.size(), &written) == 1 &&
                            written == data.size());
  }

  // The answer is complete: the client reads to the end.
  void finish() {
    // Sends the TLS close notice before the half-close, so the client sees an orderly end of the
    // stream.
    if (ssl_ != nullptr) SSL_shutdown(ssl_.get());
    ::shutdown(socket_, SHUT_WR);
  }

 private:
  int socket_;
  std::unique_ptr<SSL, void (*)(SSL*)> ssl_;
  // True for plain connections, which have no handshake.
  bool ready_ = true;
};

// Reads from a connection into `buffer` until it holds at least `size`
// bytes; false on end, error or time-out.
bool readUntilSize(Connection& connection, std::string& buffer, size_t size) {
  // Each successful read appends at least one byte, so the loop either reaches the size or fails.
  while (buffer.size() < size) {
    if (!connection.read(buffer)) return false;
  }
  return true;
}

// Reads until `marker` is in the buffer; its position, or npos.
std::string::size_type readUntilMarker(Connection& socket, std::string& buffer, const std::string& marker,
                                       std::string::size_type from) {
  for (;;) {
    std::string::size_type found = buffer.find(marker, from);
    if (found != std::string::npos) return found;
    // Asks for one byte more than the buffer holds, that is one more read, then searches again
    // from `from`, so a marker split across reads is still found.
    if (!readUntilSize(socket, buffer, buffer.size() + 1)) return std::string::npos;
  }
}

// Decodes chunked framing from `start` in `buffer`: each size line is hexadecimal, its data
// follows with a line end, and size 0 ends the body. For example "5\r\nhello\r\n0\r\n\r\n" appends
// "hello". strtoul stops at a ';', so chunk extensions are ignored.
bool readChunkedBody(Connection& socket, std::string& buffer, size_t start, std::string& body) {
  size_t position = start;
  for (;;) {
    std::string::size_type lineEnd = readUntilMarker(socket, buffer, "\r\n", position);
    if (lineEnd == std::string::npos) return false;
    size_t size = std::strtoul(buffer.substr(position, lineEnd - position).c_str(), nullptr, 16);
    position = lineEnd + 2;
    if (size == 0) {
      // Trailer lines end with an empty line.
      return readUntilMarker(socket, buffer, "\r\n", position) != std::string::npos;
    }
    // Waits for the whole chunk plus its line end, which is skipped without being checked.
    if (!readUntilSize(socket, buffer, position + size + 2)) return false;
    body.append(buffer, position, size);
    position += size + 2;
  }
}

}  // namespace

// The first header of that name, compared without case; empty when absent, so hasHeader is what
// tells an empty value from none.
std::string HttpRequestRecord::header(const std::string& name) const {
  for (const auto& entry : headers) {
    if (equalsIgnoringCase(entry.first, name)) return entry.second;
  }
  return "";
}

bool HttpRequestRecord::hasHeader(const std::string& name) const {
  for (const auto& entry : headers) {
    if (equalsIgnoringCase(entry.first, name)) return true;
  }
  return false;
}

HttpReply HttpReply::json(int status, const std::string& body) {
  return text(status, body, "application/json");
}

HttpReply HttpReply::text(int status, const std::string& body, const std::string& contentType) {
  HttpReply reply;
  reply.status = status;
  reply.headers.emplace_back("Content-Type", contentType);
  reply.body = body;
  return reply;
}

HttpReply HttpReply::redirect(int status, const std::string& location) {
  HttpReply reply;
  reply.status = status;
  reply.headers.emplace_back("Location", location);
  return reply;
}

// handle returns without writing, so the client sees the connection close with no answer.
HttpReply HttpReply::dropConnection() {
  HttpReply reply;
  reply.drop = true;
  return reply;
}

// One header per started 100 bytes; with its name, colon, blank, 92 'f's and line end, each line
// comes to 100 bytes while its index has one digit. 250 bytes give X-F0 to X-F2.
std::vector<std::pair<std::string, std::string>> HttpReply::fillerHeaders(size_t bytes) {
  std::vector<std::pair<std::string, std::string>> lines;
  for (size_t added = 0; added < bytes; added += 100) {
    lines.emplace_back("X-F" + std::to_string(lines.size()), std::string(100 - 8, 'f'));
  }
  return lines;
}

// The lines of fillerHeaders, each with its line end, ready to serve as chunked trailers.
std::string HttpReply::fillerTrailers(size_t bytes) {
  std::string text;
  for (const auto& line : fillerHeaders(bytes)) text += line.first + ": " + line.second + "\r\n";
  return text;
}

// Port 0 lets the system pick a free port; there is no TLS.
HttpStandIn::HttpStandIn(const std::string& address) : HttpStandIn(address, 0) {}

HttpStandIn::HttpStandIn(const std::string& address, int port, const TlsIdentity* tls)
    : address_(address), tls_(nullptr, SSL_CTX_free) {
  fallback_.status = 404;
  if (tls != nullptr) {
    // A certificate or key that does not load makes construction throw before any server thread
    // starts.
    tls_.reset(SSL_CTX_new(TLS_server_method()));
    if (tls_ == nullptr ||
        SSL_CTX_use_certificate_chain_file(tls_.get(), tls->certificate.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(tls_.get(), tls->key.c_str(), SSL_FILETYPE_PEM) != 1) {
      throw std::runtime_error("HttpStandIn: cannot use the certificate " + tls->certificate);
    }
  }
  // The server starts last, after the fallback and TLS context are set, since handle uses them on
  // its thread.
  server_.reset(new LoopbackServer(address_, [this](int connection, int wake) { handle(connection, wake); }, port));
}

HttpStandIn::~HttpStandIn() = default;

std::string HttpStandIn::baseUrl() const {
  return (tls_ != nullptr ? "https://" : "http://") + address_ + ":" + std::to_string(server_->port());
}

std::string HttpStandIn::url(const std::string& pathAndQuery) const {
  return baseUrl() + pathAndQuery;
}

HttpStandIn& HttpStandIn::on(const std::string& method, const std::string& path, HttpReply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Replies for one method and path queue up in the order given.
  routes_[std::make_pair(method, path)].push_back(std::move(reply));
  return *this;
}

HttpStandIn& HttpStandIn::enqueue(HttpReply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.push_back(std::move(reply));
  return *this;
}

HttpStandIn& HttpStandIn::otherwise(HttpReply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  fallback_ = std::move(reply);
  return *this;
}

std::vector<HttpRequestRecord> HttpStandIn::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

size_t HttpStandIn::requestCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_.size();
}

void HttpStandIn::clearRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
}

// Records the request first, so a dropped or delayed one still counts. A route for the exact
// method wins over one set with an empty method, which matches any method; then comes the queue,
// then the fallback.
HttpReply HttpStandIn::choose(const HttpRequestRecord& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.push_back(request);
  for (const std::string& method : {request.method, std::string()}) {
    auto route = routes_.find(std::make_pair(method, request.path));
    if (route != routes_.end() && !route->second.empty()) {
      HttpReply reply = route->second.front();
      // The last reply of a route is never removed, so it answers every later request to that
      // route.
      if (route->second.size() > 1) route->second.pop_front();
      return reply;
    }
  }
  if (!queue_.empty()) {
    HttpReply reply = queue_.front();
    queue_.pop_front();
    return reply;
  }
  return fallback_;
}

void HttpStandIn::handle(int socket, int wake) {
  Connection connection(socket, tls_.get());
  if (!connection.ready()) return;
  std::string buffer;
  // The head ends at the first blank line; bytes already read past it stay in buffer as the start
  // of the body.
  std::string::size_type headEnd = readUntilMarker(connection, buffer, "\r\n\r\n", 0);
  if (headEnd == std::string::npos) return;

  HttpRequestRecord request;
  std::string head = buffer.substr(0, headEnd);
  std::string::size_type lineEnd = head.find("\r\n");
  std::string requestLine = head.substr(0, lineEnd);
  std::string::size_type firstBlank = requestLine.find(' ');
  std::string::size_type secondBlank = requestLine.find(' ', firstBlank + 1);
  // A request line without two blanks gets no answer and leaves no record.
  if (firstBlank == std::string::npos || secondBlank == std::string::npos) return;
  request.method = requestLine.substr(0, firstBlank);
  request.target = requestLine.substr(firstBlank + 1, secondBlank - firstBlank - 1);
  std::string::size_type question = request.target.find('?');
  // The path stops at '?'; without one, substr takes the whole target.
  request.path = request.target.substr(0, question);
  if (question != std::string::npos) request.query = request.target.substr(question + 1);

  // Each header line starts after the previous line end, the last one runs to the end of the head,
  // and lines without a colon are skipped.
  while (lineEnd != std::string::npos) {
    std::string::size_type start = lineEnd + 2;
    lineEnd = head.find("\r\n", start);
    std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos
                                                                       : lineEnd - start);
    std::string::size_type colon = line.find(':');
    if (colon == std::string::npos) continue;
    request.headers.emplace_back(line.substr(0, colon), trimmed(line.substr(colon + 1)));
  }

  // The interim answer goes out before the body is read, since a client that sent Expect may wait
  // for it.
  if (equalsIgnoringCase(request.header("Expect"), "100-continue")) {
    connection.write("HTTP/1.1 100 Continue\r\n\r\n");
  }
  size_t bodyStart = headEnd + 4;
  // Chunked framing wins over Content-Length; with neither, the body stays empty.
  if (equalsIgnoringCase(request.header("Transfer-Encoding"), "chunked")) {
    if (!readChunkedBody(connection, buffer, bodyStart, request.body)) return;
  } else if (request.hasHeader("Content-Length")) {
    // A Content-Length that does not parse counts as 0.
    size_t length = std::strtoul(request.header("Content-Length").c_str(), nullptr, 10);
    if (!readUntilSize(connection, buffer, bodyStart + length)) return;
    request.body = buffer.substr(bodyStart, length);
  }

  HttpReply reply = choose(request);
  // The delay ends early when the stand-in is being destroyed.
  if (reply.delay.count() > 0) {
    pollfd waking = {wake, POLLIN, 0};
    // A wake event or a poll error ends the connection unanswered; only a time-out, the full
    // delay, goes on to answer.
    if (::poll(&waking, 1, static_cast<int>(reply.delay.count())) != 0) return;
  }
  if (reply.drop) return;
  std::string answer = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                       reasonPhrase(reply.status) + "\r\n";
  for (const auto& header : reply.headers) answer += header.first + ": " + header.second + "\r\n";
  // Trailers force chunked framing, which is the only way to send them; without trailers the
  // body's length goes in Content-Length.
  const bool chunked = !reply.trailers.empty();
  if (chunked) {
    answer += "Transfer-Encoding: chunked\r\n";
  } else {
    answer += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  }
  answer += "Connection: close\r\n\r\n";
  // HEAD answers keep every header, the body's length included, but no body.
  if (request.method != "HEAD" && !chunked) answer += reply.body;
  if (request.method != "HEAD" && chunked) {
    char size[32];
    std::snprintf(size, sizeof(size), "%zx\r\n", reply.body.size());
    // An empty body sends only the last chunk, since a chunk of size 0 would end the body; "hello"
    // gives "5\r\nhello\r\n0\r\n", then the trailers and an empty line.
    if (!reply.body.empty()) answer += size + reply.body + "\r\n";
    answer += "0\r\n" + reply.trailers + "\r\n";
  }
  // The write's result is not looked at; finish half-closes either way, so the client reads to the
  // end.
  connection.write(answer);
  connection.finish();
}
