/*
 * Bounds waits by an optional instant: earlier keeps the sooner of two deadlines, and wait polls
 * one descriptor until it is ready or the time runs out.
 */
#include "web/Deadline.h"

#include <poll.h>

#include <cerrno>

Deadline Deadline::earlier(const Deadline& other) const {
  if (!bounded_) return other;
  if (!other.bounded_) return *this;
  return at_ <= other.at_ ? *this : other;
}

bool Deadline::wait(int descriptor, short events) const {
  for (;;) {
    int timeout = -1;
    if (bounded_) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(at_ - Clock::now()).count();
      if (left <= 0) return false;
      // One poll waits at most a minute, then the loop works out the time left again.
      timeout = left > 60000 ? 60000 : static_cast<int>(left);
    }
    pollfd entry = {descriptor, events, 0};
    const int ready = ::poll(&entry, 1, timeout);
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}
