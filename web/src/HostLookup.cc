#include "web/HostLookup.h"

#include <netdb.h>
#include <sys/socket.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// One request to the resolver and everything its helper thread reads and
// writes; it stays at one address while the thread works on it.
struct Request {
  explicit Request(const char* host) : name(host) {
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    block.ar_name = name.c_str();
    block.ar_request = &hints;
  }
  ~Request() {
    if (block.ar_result != nullptr) ::freeaddrinfo(block.ar_result);
  }
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  std::string name;
  addrinfo hints = {};
  gaicb block = {};
};

// Keeps a request that the helper thread may still write to until the
// process ends. The list is never destroyed: the thread may outlive the
// destruction of statics.
void keepUntilExit(std::unique_ptr<Request> request) {
  static std::mutex guard;
  static std::vector<std::unique_ptr<Request>>& kept = *new std::vector<std::unique_ptr<Request>>();
  std::lock_guard<std::mutex> lock(guard);
  kept.push_back(std::move(request));
}

bool first(const addrinfo* found, sockaddr_in& address) {
  if (found == nullptr || found->ai_addrlen < sizeof(address)) return false;
  std::memcpy(&address, found->ai_addr, sizeof(address));
  return true;
}

// The bound of one wait for the resolver; an unbounded deadline is waited
// for an hour at a time.
timespec waitOf(const Deadline& deadline) {
  const long long left = deadline.left(std::chrono::hours(1)).count();
  timespec wait = {};
  wait.tv_sec = static_cast<time_t>(left / 1000);
  wait.tv_nsec = static_cast<long>(left % 1000) * 1000000L;
  return wait;
}

}  // namespace

bool HostLookup::ipv4(const char* host, const Deadline& deadline, sockaddr_in& address) {
  // A numeric address needs no resolver.
  addrinfo hints = {};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* found = nullptr;
  const int numeric = ::getaddrinfo(host, nullptr, &hints, &found);
  if (numeric == 0) {
    const bool read = first(found, address);
    ::freeaddrinfo(found);
    return read;
  }
  if (numeric != EAI_NONAME) return false;

  std::unique_ptr<Request> request(new Request(host));
  gaicb* list[] = {&request->block};
  if (::getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr) != 0) return false;
  int status;
  while ((status = ::gai_error(&request->block)) == EAI_INPROGRESS) {
    const timespec wait = waitOf(deadline);
    if (wait.tv_sec == 0 && wait.tv_nsec == 0) break;
    ::gai_suspend(list, 1, &wait);
  }
  if (status == EAI_INPROGRESS) {
    if (::gai_cancel(&request->block) == EAI_NOTCANCELED) keepUntilExit(std::move(request));
    return false;
  }
  return status == 0 && first(request->block.ar_result, address);
}
