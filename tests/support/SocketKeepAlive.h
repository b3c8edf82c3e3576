#ifndef ORVANE_TESTS_SUPPORT_SOCKETKEEPALIVE_H
#define ORVANE_TESTS_SUPPORT_SOCKETKEEPALIVE_H

#include <ostream>

// The keep-alive settings of a TCP socket of this process, read with
// getsockopt, for tests that check what a driver set on its connection
// while a statement runs.
struct SocketKeepAlive {
  int enabled = 0;
  int idleSeconds = 0;
  int intervalSeconds = 0;
  int probes = 0;
  unsigned int unacknowledgedMs = 0;  // TCP_USER_TIMEOUT

  bool operator==(const SocketKeepAlive& other) const {
    return enabled == other.enabled && idleSeconds == other.idleSeconds &&
           intervalSeconds == other.intervalSeconds && probes == other.probes &&
           unacknowledgedMs == other.unacknowledgedMs;
  }

  // The settings of this process's socket connected to 127.0.0.1:`port`;
  // false when there is none.
  static bool ofConnectionTo(int port, SocketKeepAlive& found);
};

std::ostream& operator<<(std::ostream& out, const SocketKeepAlive& value);

#endif
