#include "data/HostLookup.h"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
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
  Request(const char* host, int family) : name(host) {
    hints.ai_family = family;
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

// Hands the answer for `host` (addresses of `family`) to `take`; false
// when there is none, the deadline came first or `take` finds nothing in
// it.
template <typename Take>
bool lookUp(const char* host, int family, const Deadline& deadline, Take take) {
  // A numeric address needs no resolver.
  addrinfo hints = {};
  hints.ai_family = family;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* found = nullptr;
  const int numeric = ::getaddrinfo(host, nullptr, &hints, &found);
  if (numeric == 0) {
    const bool taken = take(found);
    ::freeaddrinfo(found);
    return taken;
  }
  if (numeric != EAI_NONAME) return false;

  std::unique_ptr<Request> request(new Request(host, family));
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
  return status == 0 && take(request->block.ar_result);
}

}  // namespace

bool HostLookup::ipv4(const char* host, const Deadline& deadline, sockaddr_in& address) {
  return lookUp(host, AF_INET, deadline, [&address](const addrinfo* found) { return first(found, address); });
}

bool HostLookup::addresses(const char* host, const Deadline& deadline, std::vector<std::string>& found) {
  found.clear();
  return lookUp(host, AF_UNSPEC, deadline, [&found](const addrinfo* answer) {
    for (const addrinfo* at = answer; at != nullptr; at = at->ai_next) {
      char text[NI_MAXHOST];
      if (::getnameinfo(at->ai_addr, at->ai_addrlen, text, sizeof(text), nullptr, 0, NI_NUMERICHOST) != 0) {
        continue;
      }
      if (std::find(found.begin(), found.end(), text) == found.end()) found.emplace_back(text);
    }
    return !found.empty();
  });
}
