/*
 * Turns on keepalive for a connected socket, so a silent peer is noticed: probing starts after 30
 * idle seconds, with 3 probes 10 seconds apart.
 */
#include "dbsync/TcpKeepAlive.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

const int kIdleSeconds = 30;
const int kProbeIntervalSeconds = 10;
const int kProbes = 3;
// (30 + 10 × 3) × 1000 = 60000 ms, so unacknowledged data gives up after the same time that
// keepalive needs.
const unsigned int kUnacknowledgedMs =
    (kIdleSeconds + kProbeIntervalSeconds * kProbes) * 1000;

template <typename Value>
void set(int socket, int level, int option, Value value) {
  ::setsockopt(socket, level, option, &value, sizeof(value));
}

}  // namespace

void TcpKeepAlive::enable(int socket) {
  set(socket, SOL_SOCKET, SO_KEEPALIVE, 1);
  set(socket, IPPROTO_TCP, TCP_KEEPIDLE, kIdleSeconds);
  set(socket, IPPROTO_TCP, TCP_KEEPINTVL, kProbeIntervalSeconds);
  set(socket, IPPROTO_TCP, TCP_KEEPCNT, kProbes);
  set(socket, IPPROTO_TCP, TCP_USER_TIMEOUT, kUnacknowledgedMs);
}
