#ifndef ORVANE_DATA_DEADLINE_H
#define ORVANE_DATA_DEADLINE_H

#include <chrono>

// A moment that waits on a descriptor do not go past; a default Deadline
// never comes.
class Deadline final {
 public:
  using Clock = std::chrono::steady_clock;

  Deadline() = default;
  explicit Deadline(Clock::time_point at) : at_(at), bounded_(true) {}
  // The moment `span` from now.
  static Deadline in(std::chrono::milliseconds span) { return Deadline(Clock::now() + span); }

  // The earlier of the two.
  Deadline earlier(const Deadline& other) const;
  // The time until the deadline (zero once it came), at most `most`;
  // `most` when it never comes.
  std::chrono::milliseconds left(std::chrono::milliseconds most) const;
  // Whether the deadline has come.
  bool passed() const { return bounded_ && Clock::now() >= at_; }
  // Waits until `descriptor` is ready for `events` (poll flags), or has
  // hung up or failed; false when the deadline came first or poll failed.
  bool wait(int descriptor, short events) const;

 private:
  Clock::time_point at_;
  bool bounded_ = false;
};

#endif
