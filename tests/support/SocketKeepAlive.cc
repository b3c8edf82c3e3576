/*
 * Finds the socket of this process whose peer is an IPv4 address at a given port by trying each
 * descriptor number listed in /proc/self/fd. It then reads that socket's keep-alive options into a
 * SocketKeepAlive, and operator<< prints one for assertion messages.
 */
#include "SocketKeepAlive.h"

#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstdlib>
#include <memory>

namespace {

template <typename Value>
Value option(int socket, int level, int name) {
  // getsockopt's result is not checked, so an option that cannot be read stays 0.
  Value value = 0;
  socklen_t length = sizeof(value);
  ::getsockopt(socket, level, name, &value, &length);
  return value;
}

}  // namespace

bool SocketKeepAlive::ofConnectionTo(int port, SocketKeepAlive& found) {
  std::unique_ptr<DIR, int (*)(DIR*)> descriptors(::opendir("/proc/self/fd"), ::closedir);
  if (!descriptors) return false;
  while (dirent* entry = ::readdir(descriptors.get())) {
    const int socket = std::atoi(entry->d_name);
    sockaddr_in peer = {};
    socklen_t length = sizeof(peer);
    // Descriptors that are not connected sockets fail getpeername and are skipped; only the port
    // is compared, and the first match wins.
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0 ||
        peer.sin_family != AF_INET || ntohs(peer.sin_port) != port) {
      continue;
    }
    found.enabled = option<int>(socket, SOL_SOCKET, SO_KEEPALIVE);
    found.idleSeconds = option<int>(socket, IPPROTO_TCP, TCP_KEEPIDLE);
    found.intervalSeconds = option<int>(socket, IPPROTO_TCP, TCP_KEEPINTVL);
    found.probes = option<int>(socket, IPPROTO_TCP, TCP_KEEPCNT);
    found.unacknowledgedMs = option<unsigned int>(socket, IPPROTO_TCP, TCP_USER_TIMEOUT);
    return true;
  }
  return false;
}

std::ostream& operator<<(std::ostream& out, const SocketKeepAlive& value) {
  return out << "{enabled " << value.enabled << ", idle " << value.idleSeconds << " s, interval "
             << value.intervalSeconds << " s, probes " << value.probes << ", unacknowledged "
             << value.unacknowledgedMs << " ms}";
}
