/*
 * Resolves each host of one request once and turns its addresses into the transfer's
 * "host:port:address,..." entry, reusing the cached list for later hops to that host.
 */
#include "ResolvedHosts.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "UrlOrigin.h"
#include "data/HostLookup.h"

namespace {

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The addresses as the transfer's entry lists them: separated by commas,
// IPv6 addresses in brackets.
std::string listed(const std::vector<std::string>& addresses) {
  std::string list;
  for (const std::string& address : addresses) {
    if (!list.empty()) list += ",";
    list += address.find(':') == std::string::npos ? address : "[" + address + "]";
  }
  return list;
}

}  // namespace

bool ResolvedHosts::entry(const UrlOrigin& origin, const Deadline& deadline, std::string& entry) {
  entry.clear();
  const std::string& host = origin.host();
  // A bracketed host is an IPv6 literal: the entry stays empty and true is returned with no
  // lookup.
  if (!host.empty() && host[0] == '[') return true;
  // The key ignores case, so Example.COM and example.com share one lookup, while the entry keeps
  // the host as written.
  const std::string key = lowerCase(host);
  auto known = addresses_.find(key);
  if (known == addresses_.end()) {
    std::vector<std::string> found;
    // A failed lookup is not cached, so a later call for the same host tries again.
    if (!HostLookup::addresses(host.c_str(), deadline, found)) return false;
    known = addresses_.emplace(key, listed(found)).first;
  }
  entry = host + ":" + origin.port() + ":" + known->second;
  return true;
}
