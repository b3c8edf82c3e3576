#ifndef ORVANE_TESTS_SUPPORT_LOOPBACKSERVER_H
#define ORVANE_TESTS_SUPPORT_LOOPBACKSERVER_H

#include <cstddef>
#include <functional>
#include <string>
#include <thread>

// The listening part every stand-in shares: a TCP socket on a free port of
// `address` (or on `port` when one is given), and a thread that accepts one
// connection at a time and hands it to `handle` together with a descriptor
// that becomes readable when the server is being destroyed (so a handler
// waiting for a peer can give up).
// The connection is closed when `handle` returns. Destroying the server
// stops the thread; a stand-in keeps its LoopbackServer as its last member
// so that the thread ends before anything the handler uses goes away.
class LoopbackServer final {
 public:
  using Handler = std::function<void(int connection, int wake)>;

  LoopbackServer(const std::string& address, Handler handle, int port = 0);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }

  // Writes all of `data` to a connection; false when the peer is gone.
  static bool sendAll(int connection, const std::string& data);

  enum class ClientBytes { Read, None, Ended };
  // For handlers: waits up to `timeoutMs` (-1: without limit) for the
  // client's next bytes and reads and drops them. None: the time passed
  // without any; Ended: the client closed the connection or the server is
  // being destroyed.
  static ClientBytes dropClientBytes(int connection, int wake, int timeoutMs);
  // For handlers: reads exactly `size` more bytes of the client onto
  // `buffer`, waiting without limit; false when the client closed the
  // connection first or the server is being destroyed.
  static bool receiveExactly(int connection, int wake, size_t size, std::string& buffer);

 private:
  void serve();

  Handler handle_;
  int port_ = 0;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  std::thread thread_;
};

#endif
