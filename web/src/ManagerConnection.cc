/*
 * Holds one non-blocking TCP socket to the manager service, with two deadlines: one for the whole
 * run, and a sooner one for the name lookup and for connecting. lookUp, connect and send wait on
 * the socket through these deadlines. The reader shares the socket and the run deadline. close
 * reads and discards any input that is still pending before closing.
 */
#include "web/ManagerConnection.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "data/HostLookup.h"

// Members are initialized in declaration order, and connecting_ and reader_ are built from
// deadline_, so deadline_ must be declared before them.
ManagerConnection::ManagerConnection()
    : deadline_(Deadline::in(std::chrono::seconds(RUN_SECONDS))),
      connecting_(deadline_.earlier(Deadline::in(std::chrono::seconds(CONNECT_SECONDS)))),
      descriptor_(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)),
      reader_(descriptor_, deadline_) {}

ManagerConnection::~ManagerConnection() { close(); }

bool ManagerConnection::lookUp(const char* host, sockaddr_in& address) const {
  return HostLookup::ipv4(host, connecting_, address);
}

bool ManagerConnection::connect(const sockaddr_in& address) {
  // A non-blocking connect usually fails with EINPROGRESS; the socket then turns writable when the
  // attempt ends, and SO_ERROR holds its result.
  if (::connect(descriptor_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    if (errno != EINPROGRESS && errno != EINTR) return false;
    if (!connecting_.wait(descriptor_, POLLOUT)) return false;
    int error = 0;
    socklen_t length = sizeof(error);
    if (::getsockopt(descriptor_, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return false;
  }
  connected_ = true;
  return true;
}

bool ManagerConnection::send(const std::string& text) {
  size_t sent = 0;
  while (sent < text.size()) {
    if (!deadline_.wait(descriptor_, POLLOUT)) return false;
    const ssize_t n = ::send(descriptor_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

void ManagerConnection::shutdownWriting() {
  if (descriptor_ >= 0) ::shutdown(descriptor_, SHUT_WR);
}

void ManagerConnection::close() {
  if (descriptor_ < 0) return;
  char chunk[4096];
  while (connected_ && deadline_.wait(descriptor_, POLLIN)) {
    const ssize_t n = ::read(descriptor_, chunk, sizeof(chunk));
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
  }
  ::close(descriptor_);
  descriptor_ = -1;
}
