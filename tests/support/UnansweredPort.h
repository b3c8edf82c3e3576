#ifndef ORVANE_TESTS_SUPPORT_UNANSWEREDPORT_H
#define ORVANE_TESTS_SUPPORT_UNANSWEREDPORT_H

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

// A loopback port whose connection attempts are never answered: it listens
// with the shortest queue, which waiting connections already fill, and never
// accepts. The system drops further requests to connect, so a client's
// connect waits until the client gives up (as for a host that is down).
class UnansweredPort final {
 public:
  UnansweredPort() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 0) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("UnansweredPort: cannot listen");
    }
    port_ = ntohs(address.sin_port);
    for (int filler = 0; filler < 2; ++filler) {
      int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
      fillers_.push_back(socket);
    }
  }
  ~UnansweredPort() {
    for (int socket : fillers_) ::close(socket);
    ::close(listener_);
  }
  UnansweredPort(const UnansweredPort&) = delete;
  UnansweredPort& operator=(const UnansweredPort&) = delete;

  int port() const { return port_; }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::vector<int> fillers_;
};

#endif
