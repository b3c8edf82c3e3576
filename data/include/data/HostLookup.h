#ifndef ORVANE_DATA_HOSTLOOKUP_H
#define ORVANE_DATA_HOSTLOOKUP_H

#include <netinet/in.h>

#include <string>
#include <vector>

#include "data/Deadline.h"

// The addresses of a host, found within a deadline. A numeric address is
// read as it is; a name goes to the system's resolver (hosts file and name
// servers, as the system is set up), which works on a helper thread of the
// C library while the caller waits for its answer until the deadline,
// whatever time-outs and attempts the resolver is set to. A lookup given up
// that the resolver cannot cancel keeps what the helper thread writes to
// until the process ends.
class HostLookup final {
 public:
  // The first IPv4 address of `host` (port 0); false when it has none or
  // the deadline came first.
  static bool ipv4(const char* host, const Deadline& deadline, sockaddr_in& address);

  // The IPv4 and IPv6 addresses of `host` as numeric text, each once, in
  // the resolver's order; false when it has none or the deadline came
  // first.
  static bool addresses(const char* host, const Deadline& deadline, std::vector<std::string>& found);
};

#endif
