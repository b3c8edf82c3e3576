/*
 * Relays each accepted client to the target server through a poll loop, watching the client's
 * bytes for the mark and then cutting, holding or trickling the server's bytes. relay runs on the
 * LoopbackServer's thread for one connection at a time, while reply() reads reply_ under mutex_
 * from the test's thread. A small Socket guard closes the server connection on every return. The
 * wake descriptor ends the loop when the server shuts down.
 */
#include "CuttingRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <stdexcept>

namespace {

// A relay on which neither side sends anything for this long gives up
// (unless it holds or trickles the server's bytes).
const int kIdleMs = 10000;
// A trickling relay passes one byte this often.
const std::chrono::milliseconds kTrickleEvery(5000);

// Closes its descriptor when it goes out of scope; a negative descriptor, as connectTo gives on
// failure, is left alone.
class Socket {
 public:
  explicit Socket(int descriptor) : descriptor_(descriptor) {}
  ~Socket() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int get() const { return descriptor_; }

 private:
  int descriptor_;
};

// Connects to a numeric IPv4 address; gives -1, with the socket closed first, when the address
// does not parse or the connection fails.
int connectTo(const std::string& address, int port) {
  int connection = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (connection < 0) return -1;
  sockaddr_in target = {};
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<uint16_t>(port));
  if (::inet_pton(AF_INET, address.c_str(), &target.sin_addr) != 1 ||
      ::connect(connection, reinterpret_cast<sockaddr*>(&target), sizeof(target)) != 0) {
    ::close(connection);
    return -1;
  }
  return connection;
}

// Reads what a connection has; empty at its end or on an error.
std::string receiveSome(int connection) {
  char block[16384];
  ssize_t got;
  // A signal only restarts the call; a zero return (the peer closed) and an error both give an
  // empty string.
  do {
    got = ::recv(connection, block, sizeof(block), 0);
  } while (got < 0 && errno == EINTR);
  return got > 0 ? std::string(block, static_cast<size_t>(got)) : std::string();
}

}  // namespace

CuttingRelay::CuttingRelay(const std::string& targetAddress, int targetPort,
                           const std::string& mark, size_t cutAfter, Pace pace)
    : targetAddress_(targetAddress), targetPort_(targetPort), mark_(mark), cutAfter_(cutAfter), pace_(pace) {
  if (mark_.empty()) throw std::invalid_argument("CuttingRelay: the mark is empty");
  server_.reset(new LoopbackServer("127.0.0.1", [this](int client, int wake) { relay(client, wake); }));
}

std::string CuttingRelay::reply() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return reply_;
}

void CuttingRelay::relay(int client, int wake) {
  Socket server(connectTo(targetAddress_, targetPort_));
  // Without the target, returning ends the client's connection at once.
  if (server.get() < 0) return;
  // The client's bytes so far, only as long as the mark is not found; the
  // tail that could begin the mark is kept.
  std::string sent;
  bool marked = false;
  size_t passed = 0;
  // The server's bytes after the mark not passed on yet (held or trickled).
  std::string pending;
  std::chrono::steady_clock::time_point nextByte = std::chrono::steady_clock::now();
  for (;;) {
    // Before the mark, or after it with AtOnce, a quiet poll ends the relay after kIdleMs. After
    // the mark, Hold waits without limit, and Trickle waits only until the next byte is due: a
    // byte due in 1200 ms gives a 1200 ms poll, an overdue one gives 0.
    int timeoutMs = kIdleMs;
    if (marked && pace_ == Pace::Hold) timeoutMs = -1;
    if (marked && pace_ == Pace::Trickle) {
      timeoutMs = -1;
      if (!pending.empty()) {
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
            nextByte - std::chrono::steady_clock::now());
        timeoutMs = static_cast<int>(std::max<std::chrono::milliseconds::rep>(wait.count(), 0));
      }
    }
    pollfd entries[3] = {{client, POLLIN, 0}, {server.get(), POLLIN, 0}, {wake, POLLIN, 0}};
    int ready = ::poll(entries, 3, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (entries[2].revents & POLLIN) != 0) return;
    // Only the idle limit gives up on a quiet poll; a Trickle time-out falls through to send its
    // byte.
    if (ready == 0 && timeoutMs == kIdleMs) return;
    if (marked && pace_ == Pace::Trickle && !pending.empty() &&
        std::chrono::steady_clock::now() >= nextByte) {
      if (!LoopbackServer::sendAll(client, pending.substr(0, 1))) return;
      pending.erase(0, 1);
      nextByte = std::chrono::steady_clock::now() + kTrickleEvery;
    }
    // POLLHUP and POLLERR are read too, so a closed client shows up as empty data and ends the
    // relay.
    if ((entries[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      std::string data = receiveSome(client);
      if (data.empty() || !LoopbackServer::sendAll(server.get(), data)) return;
      if (!marked) {
        sent += data;
        marked = sent.find(mark_) != std::string::npos;
        // Clearing here makes reply() hold only the latest connection that sent the mark.
        if (marked) {
          std::lock_guard<std::mutex> lock(mutex_);
          reply_.clear();
        } else if (sent.size() >= mark_.size()) {
          // Keeps the last mark size minus one bytes, so that a mark split across reads is still
          // found: with a 16-byte mark, 15 bytes stay.
          sent.erase(0, sent.size() - (mark_.size() - 1));
        }
      }
    }
    // Checked before the server is read again, so with cutAfter 0 the relay closes as soon as the
    // mark has gone through.
    if (marked && passed >= cutAfter_) return;
    if ((entries[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      std::string data = receiveSome(server.get());
      if (data.empty()) return;
      // Held and trickled bytes are only queued here; Hold never sends them on.
      if (marked && pace_ != Pace::AtOnce) {
        if (pending.empty()) nextByte = std::chrono::steady_clock::now() + kTrickleEvery;
        pending += data;
        continue;
      }
      if (marked) {
        // Cuts the block to what is left of the allowance: with cutAfter 100, 60 already passed
        // and 50 read, 40 go on. passed never exceeds cutAfter_, so the subtraction cannot wrap.
        data.resize(std::min(data.size(), cutAfter_ - passed));
        passed += data.size();
        std::lock_guard<std::mutex> lock(mutex_);
        reply_ += data;
      }
      if (!LoopbackServer::sendAll(client, data)) return;
      if (marked && passed >= cutAfter_) return;
    }
  }
}
