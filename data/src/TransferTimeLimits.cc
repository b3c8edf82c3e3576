#include "TransferTimeLimits.h"

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>

#include "CurlLibrary.h"

namespace {

const std::chrono::seconds kConnectLimit(5);
const std::chrono::seconds kIdleLimit(30);
const size_t kWatchedSockets = 8;

// The kernel's counts of a TCP socket: bytes received, and bytes sent that
// the peer acknowledged (a resent byte counts once). False when the socket
// gives none (closed, or not TCP).
bool byteCounts(curl_socket_t socket, uint64_t& received, uint64_t& acknowledged) {
  tcp_info info = {};
  socklen_t length = sizeof(info);
  if (::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
      length < offsetof(tcp_info, tcpi_bytes_received) + sizeof(info.tcpi_bytes_received)) {
    return false;
  }
  received = info.tcpi_bytes_received;
  acknowledged = info.tcpi_bytes_acked;
  return true;
}

}  // namespace

Deadline TransferTimeLimits::connectDeadline() { return Deadline::in(kConnectLimit); }

void TransferTimeLimits::install(const CurlLibrary& curl, CURL* handle, const Deadline& connecting) {
  lastMove_ = Clock::now();
  downloaded_ = 0;
  uploaded_ = 0;
  idleLimitReached_ = false;
  // What the lookup left of the bound; 0 would mean libcurl's default.
  const long connectMilliseconds = static_cast<long>(connecting.left(kConnectLimit).count());
  curl.easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, connectMilliseconds > 0 ? connectMilliseconds : 1L);
  // libcurl calls the progress function about once a second while nothing
  // happens; the header function sees every header line, the socket
  // function every socket opened for a connection.
  curl.easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl.easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &TransferTimeLimits::progress);
  curl.easy_setopt(handle, CURLOPT_XFERINFODATA, this);
  curl.easy_setopt(handle, CURLOPT_HEADERFUNCTION, &TransferTimeLimits::headerArrived);
  curl.easy_setopt(handle, CURLOPT_HEADERDATA, this);
  curl.easy_setopt(handle, CURLOPT_SOCKOPTFUNCTION, &TransferTimeLimits::socketOpened);
  curl.easy_setopt(handle, CURLOPT_SOCKOPTDATA, this);
}

void TransferTimeLimits::moved() { lastMove_ = Clock::now(); }

int TransferTimeLimits::socketOpened(void* limits, curl_socket_t socket, curlsocktype /*purpose*/) {
  std::vector<Watched>& sockets = static_cast<TransferTimeLimits*>(limits)->sockets_;
  // A number that comes back belongs to a new socket.
  for (auto at = sockets.begin(); at != sockets.end(); ++at) {
    if (at->socket == socket) {
      sockets.erase(at);
      break;
    }
  }
  if (sockets.size() == kWatchedSockets) sockets.erase(sockets.begin());
  sockets.push_back(Watched{socket, 0, 0});
  return CURL_SOCKOPT_OK;
}

size_t TransferTimeLimits::headerArrived(char* /*data*/, size_t size, size_t count,
                                         void* limits) {
  static_cast<TransferTimeLimits*>(limits)->moved();
  return size * count;
}

bool TransferTimeLimits::socketsMoved() {
  bool moved = false;
  for (Watched& watched : sockets_) {
    uint64_t received = 0;
    uint64_t acknowledged = 0;
    if (!byteCounts(watched.socket, received, acknowledged)) continue;
    if (received != watched.received || acknowledged != watched.acknowledged) moved = true;
    watched.received = received;
    watched.acknowledged = acknowledged;
  }
  return moved;
}

int TransferTimeLimits::progress(void* limits, curl_off_t /*downloadTotal*/,
                                 curl_off_t downloaded, curl_off_t /*uploadTotal*/,
                                 curl_off_t uploaded) {
  TransferTimeLimits& self = *static_cast<TransferTimeLimits*>(limits);
  // Both looks are taken every time, so each keeps its counts current.
  const bool bodyMoved = downloaded != self.downloaded_ || uploaded != self.uploaded_;
  self.downloaded_ = downloaded;
  self.uploaded_ = uploaded;
  const bool socketMoved = self.socketsMoved();
  if (bodyMoved || socketMoved) {
    self.moved();
    return 0;
  }
  if (Clock::now() - self.lastMove_ < kIdleLimit) return 0;
  self.idleLimitReached_ = true;
  // Any value other than 0 ends the transfer.
  return 1;
}
