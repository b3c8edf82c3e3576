/*
 * Each accepted connection is counted under mutex_, because connectionCount() reads the count from
 * another thread, and then handled by playing the script. The handler waits for the client's first
 * bytes, sends the opening, trickles bytes with pauses, and then either returns or keeps draining
 * until the client ends.
 */
#include "StallingPeer.h"

#include <chrono>
#include <utility>

namespace {

typedef LoopbackServer::ClientBytes ClientBytes;

const std::chrono::milliseconds kTrickleInterval(1000);

// Lets `interval` pass while dropping what the client sends; false when
// the connection ended meanwhile.
bool pause(int connection, int wake, std::chrono::milliseconds interval) {
  // dropClientBytes may return early when bytes arrive, so the wait repeats with the time left
  // until the deadline passes.
  const auto end = std::chrono::steady_clock::now() + interval;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return true;
    if (LoopbackServer::dropClientBytes(connection, wake, static_cast<int>(left.count())) ==
        ClientBytes::Ended) {
      return false;
    }
  }
}

}  // namespace

StallingPeer::StallingPeer(Script script) : script_(std::move(script)) {
  server_.reset(new LoopbackServer("127.0.0.1", [this](int connection, int wake) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++connections_;
    }
    handle(connection, wake);
  }));
}

StallingPeer::StallingPeer() : StallingPeer(Script()) {}

StallingPeer::~StallingPeer() = default;

size_t StallingPeer::connectionCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connections_;
}

void StallingPeer::handle(int connection, int wake) {
  // -1 waits without a bound, and any outcome but Read ends the handler.
  if (LoopbackServer::dropClientBytes(connection, wake, -1) != ClientBytes::Read) return;
  if (!LoopbackServer::sendAll(connection, script_.opening)) return;
  // For trickle "ab", 'a' goes out a second after the opening and 'b' a second after that.
  for (char byte : script_.trickle) {
    if (!pause(connection, wake, kTrickleInterval)) return;
    if (!LoopbackServer::sendAll(connection, std::string(1, byte))) return;
  }
  if (script_.closeAfter) return;
  while (LoopbackServer::dropClientBytes(connection, wake, -1) != ClientBytes::Ended) {
  }
}
