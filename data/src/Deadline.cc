/*
 * Bounds waits by an instant. An unbounded deadline sets no limit, and a bounded one caps each
 * timeout by the time left. wait polls one descriptor against it.
 */
#include "data/Deadline.h"

#include <poll.h>

#include <cerrno>

Deadline Deadline::earlier(const Deadline& other) const {
  if (!bounded_) return other;
  if (!other.bounded_) return *this;
  // On a tie this deadline is kept.
  return at_ <= other.at_ ? *this : other;
}

std::chrono::milliseconds Deadline::left(std::chrono::milliseconds most) const {
  if (!bounded_) return most;
  const auto until = std::chrono::duration_cast<std::chrono::milliseconds>(at_ - Clock::now());
  // A deadline that has passed, or is due now, gives zero rather than a negative count.
  if (until.count() <= 0) return std::chrono::milliseconds(0);
  return until < most ? until : most;
}

bool Deadline::wait(int descriptor, short events) const {
  for (;;) {
    int timeout = -1;
    if (bounded_) {
      // A bounded wait polls at most 60 seconds at a time and then loops to recompute. A deadline
      // already past gives 0 and fails without polling.
      timeout = static_cast<int>(left(std::chrono::seconds(60)).count());
      if (timeout == 0) return false;
    }
    pollfd entry = {descriptor, events, 0};
    const int ready = ::poll(&entry, 1, timeout);
    if (ready > 0) return true;
    // A poll interrupted by a signal, or one that timed out, loops again. The recomputed timeout
    // then ends a passed deadline.
    if (ready < 0 && errno != EINTR) return false;
  }
}
