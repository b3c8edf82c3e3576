#ifndef ORVANE_WEB_HOSTLOOKUP_H
#define ORVANE_WEB_HOSTLOOKUP_H

#include <netinet/in.h>

#include "web/Deadline.h"

// The IPv4 address of a host, found within a deadline. A numeric address
// is read as it is; a name goes to the system's resolver (hosts file and
// name servers, as the system is set up), which works on a helper thread
// of the C library while the caller waits for its answer until the
// deadline. A lookup given up that the resolver cannot cancel keeps what
// the helper thread writes to until the process ends.
class HostLookup final {
 public:
  // The first IPv4 address of `host` (port 0); false when it has none or
  // the deadline came first.
  static bool ipv4(const char* host, const Deadline& deadline, sockaddr_in& address);
};

#endif
