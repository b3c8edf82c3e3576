#include "AmiStandIn.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sstream>

const char* const AmiStandIn::GREETING = "Asterisk Call Manager/12.0.0\r\n";

namespace {

// A connection that says nothing for this long is given up.
const int kIdleMs = 10000;

// The value of header `name` (compared ignoring case) in a frame, or "".
std::string header(const std::string& frame, const std::string& name) {
  std::istringstream lines(frame);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > name.size() + 1 && strncasecmp(line.c_str(), name.c_str(), name.size()) == 0 &&
        line[name.size()] == ':') {
      size_t start = name.size() + 1;
      while (start < line.size() && line[start] == ' ') ++start;
      return line.substr(start);
    }
  }
  return "";
}

}  // namespace

AmiStandIn::AmiStandIn(std::string user, std::string secret, Mode mode)
    : user_(std::move(user)), secret_(std::move(secret)), mode_(mode) {
  server_.reset(new LoopbackServer("127.0.0.1", [this](int connection, int) {
    std::string received = handle(connection);
    std::lock_guard<std::mutex> lock(mutex_);
    sessions_.push_back(received);
    ended_.notify_all();
  }));
}

AmiStandIn::~AmiStandIn() = default;

std::vector<std::string> AmiStandIn::sessions() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sessions_;
}

bool AmiStandIn::waitForSessions(size_t count, int seconds) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return ended_.wait_for(lock, std::chrono::seconds(seconds),
                         [&] { return sessions_.size() >= count; });
}

std::string AmiStandIn::handle(int connection) {
  LoopbackServer::sendAll(connection, GREETING);
  std::string received;
  if (mode_ == CloseAfterGreeting) {
    ::shutdown(connection, SHUT_WR);
  }
  size_t frameStart = 0;
  bool close = false;
  while (!close) {
    pollfd entry = {connection, POLLIN, 0};
    int ready = ::poll(&entry, 1, kIdleMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char chunk[4096];
    ssize_t n = ::read(connection, chunk, sizeof(chunk));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    received.append(chunk, static_cast<size_t>(n));
    if (mode_ == CloseAfterGreeting) continue;
    size_t end;
    while (!close && (end = received.find("\r\n\r\n", frameStart)) != std::string::npos) {
      const std::string frame = received.substr(frameStart, end + 2 - frameStart);
      frameStart = end + 4;
      LoopbackServer::sendAll(connection, answer(frame, close));
    }
  }
  return received;
}

std::string AmiStandIn::answer(const std::string& frame, bool& close) const {
  const std::string action = header(frame, "Action");
  if (strcasecmp(action.c_str(), "Login") == 0) {
    if (mode_ == MessageOnly) return "Message: Authentication accepted\r\n\r\n";
    if (header(frame, "UserName") == user_ && header(frame, "Secret") == secret_) {
      return "Response: Success\r\nMessage: Authentication accepted\r\n\r\n";
    }
    close = true;
    return "Response: Error\r\nMessage: Authentication failed\r\n\r\n";
  }
  if (strcasecmp(action.c_str(), "Originate") == 0) {
    return "Response: Success\r\nMessage: Originate successfully queued\r\n\r\n";
  }
  if (strcasecmp(action.c_str(), "Logoff") == 0) {
    close = true;
    return "Response: Goodbye\r\nMessage: Thanks for all the fish.\r\n\r\n";
  }
  return "Response: Error\r\nMessage: Invalid/unknown command\r\n\r\n";
}
