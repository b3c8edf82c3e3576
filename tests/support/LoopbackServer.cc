/*
 * Runs a one-at-a-time TCP accept loop on a background thread and gives handlers blocking read and
 * write helpers. A pipe works as the stop signal. The destructor writes one byte to wake_[1] and
 * never reads it back, so wake_[0] stays readable. That lets the accept loop and any handler
 * polling the same descriptor all see the stop and return. Because of this, any wait that polls
 * wake_ ends when the server is destroyed.
 */
#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <utility>

LoopbackServer::LoopbackServer(const std::string& address, Handler handle, int port)
    : handle_(std::move(handle)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throw std::runtime_error("LoopbackServer: socket failed");
  int yes = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  sockaddr_in bound = {};
  bound.sin_family = AF_INET;
  bound.sin_port = htons(static_cast<uint16_t>(port));
  if (::inet_pton(AF_INET, address.c_str(), &bound.sin_addr) != 1 ||
      ::bind(listener_, reinterpret_cast<sockaddr*>(&bound), sizeof(bound)) != 0 ||
      ::listen(listener_, 16) != 0) {
    ::close(listener_);
    throw std::runtime_error("LoopbackServer: cannot listen on " + address);
  }
  // With port 0 the kernel picks the port, so the actual number is read back from the bound
  // socket.
  socklen_t length = sizeof(bound);
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length);
  port_ = ntohs(bound.sin_port);
  // A constructor that throws gets no destructor call, so the listener has to be closed here by
  // hand.
  if (::pipe2(wake_, O_CLOEXEC) != 0) {
    ::close(listener_);
    throw std::runtime_error("LoopbackServer: pipe failed");
  }
  // The thread starts last, so every descriptor serve() polls already exists.
  thread_ = std::thread(&LoopbackServer::serve, this);
}

LoopbackServer::~LoopbackServer() {
  char stop = 'x';
  // The byte is retried on EINTR and is never consumed, so it keeps every later poll on wake_[0]
  // ready.
  while (::write(wake_[1], &stop, 1) < 0 && errno == EINTR) {
  }
  // Joining before closing keeps serve() and the handler from polling descriptors that are already
  // closed.
  thread_.join();
  ::close(listener_);
  ::close(wake_[0]);
  ::close(wake_[1]);
}

LoopbackServer::ClientBytes LoopbackServer::dropClientBytes(int connection, int wake,
                                                             int timeoutMs) {
  for (;;) {
    pollfd entries[2] = {{connection, POLLIN, 0}, {wake, POLLIN, 0}};
    int ready = ::poll(entries, 2, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    // A stop signal or a poll error counts as Ended, the same as a closed client.
    if (ready < 0 || (entries[1].revents & POLLIN) != 0) return ClientBytes::Ended;
    if (ready == 0) return ClientBytes::None;
    char block[8192];
    ssize_t got = ::recv(connection, block, sizeof(block), 0);
    if (got < 0 && errno == EINTR) continue;
    return got > 0 ? ClientBytes::Read : ClientBytes::Ended;
  }
}

bool LoopbackServer::receiveExactly(int connection, int wake, size_t size, std::string& buffer) {
  // `end` is an absolute length, so bytes already in `buffer` are kept and `size` more are
  // appended after them.
  const size_t end = buffer.size() + size;
  while (buffer.size() < end) {
    pollfd entries[2] = {{connection, POLLIN, 0}, {wake, POLLIN, 0}};
    int ready = ::poll(entries, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (entries[1].revents & POLLIN) != 0) return false;
    char block[8192];
    // Reads at most what is still missing, so bytes past `size` stay in the socket for the next
    // call.
    ssize_t got = ::recv(connection, block, std::min(sizeof(block), end - buffer.size()), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    buffer.append(block, static_cast<size_t>(got));
  }
  return true;
}

void LoopbackServer::serve() {
  for (;;) {
    pollfd entries[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    int ready = ::poll(entries, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (entries[1].revents & POLLIN) != 0) return;
    if ((entries[0].revents & POLLIN) == 0) continue;
    int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    // While the handler runs, new connections wait in the listen backlog of 16.
    handle_(connection, wake_[0]);
    ::close(connection);
  }
}

bool LoopbackServer::sendAll(int connection, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end
    // the test process.
    ssize_t written = ::send(connection, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    sent += static_cast<size_t>(written);
  }
  return true;
}
