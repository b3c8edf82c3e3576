#ifndef ORVANE_TESTS_SUPPORT_STALLINGPEER_H
#define ORVANE_TESTS_SUPPORT_STALLINGPEER_H

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "LoopbackServer.h"

// A loopback peer that accepts connections and then keeps its client
// waiting, for tests of the bounds on such waits. It speaks no protocol; per
// connection it follows its script:
//  1. waits for the client's first bytes (a client that waits for the
//     server to speak first thus hears nothing at all);
//  2. sends `opening` at once;
//  3. sends `trickle` one byte a second;
//  4. closes the connection when `closeAfter` is set; otherwise stays silent,
//     reading and dropping what the client sends, until the client closes
//     the connection or the peer is destroyed.
//
//   StallingPeer silent;                                   // never answers
//   StallingPeer stalled({"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n"});
class StallingPeer {
 public:
  struct Script {
    std::string opening;
    std::string trickle;
    bool closeAfter = false;
  };

  StallingPeer();  // accepts and never answers
  explicit StallingPeer(Script script);
  ~StallingPeer();
  StallingPeer(const StallingPeer&) = delete;
  StallingPeer& operator=(const StallingPeer&) = delete;

  int port() const { return server_->port(); }
  // Connections accepted so far.
  size_t connectionCount() const;

 private:
  void handle(int connection, int wake);

  Script script_;
  mutable std::mutex mutex_;
  size_t connections_ = 0;
  // Last, so that its thread ends before the members it serves go away.
  std::unique_ptr<LoopbackServer> server_;
};

#endif
