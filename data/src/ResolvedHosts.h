#ifndef ORVANE_DATA_RESOLVEDHOSTS_H
#define ORVANE_DATA_RESOLVEDHOSTS_H

#include <map>
#include <string>

#include "data/Deadline.h"

class UrlOrigin;

// The addresses of the hosts one request goes to, each host looked up once
// within the connect bound of its first hop; a later hop to the same host
// (a redirect, on any port) connects to the addresses found then. They are
// handed to the transfer as its own entries, so the transfer never asks
// the resolver itself.
class ResolvedHosts final {
 public:
  // The transfer's entry ("host:port:address,...") for the host and port
  // of `origin`, looking the host up within `deadline` when this request
  // has not yet done so. An IPv6 address needs no lookup: its entry is
  // empty. False when the host has no address in time.
  bool entry(const UrlOrigin& origin, const Deadline& deadline, std::string& entry);

 private:
  // Host, in lower case, to its addresses in the entry's form.
  std::map<std::string, std::string> addresses_;
};

#endif
