#ifndef ORVANE_TESTS_SUPPORT_CUTTINGRELAY_H
#define ORVANE_TESTS_SUPPORT_CUTTINGRELAY_H

#include <cstddef>
#include <limits>
#include <memory>
#include <mutex>
#include <string>

#include "LoopbackServer.h"

// A loopback relay that stands between a client and a real server, like a
// network that breaks down in the middle of a reply. It listens on a free
// port of 127.0.0.1, connects each client it accepts to `targetPort` of
// `targetAddress` and passes the bytes both ways unchanged. Once the client
// has sent `mark` (for example the text of the statement that is to be cut),
// only `cutAfter` more bytes of the server's side are passed on; then both
// connections are closed. With `pace` the server's bytes after the mark are
// held back instead (Hold), or passed on one byte every five seconds
// (Trickle), while both connections stay open as long as the client keeps
// its own.
//
//   CuttingRelay relay("127.0.0.1", serverPort, "SELECT id FROM t", 100);
//   CuttingRelay held("127.0.0.1", serverPort, "SELECT id FROM t", CuttingRelay::kNoCut,
//                     CuttingRelay::Pace::Hold);
//   ... the client connects to relay.port() ...
//
// It serves one connection at a time: a second one (a cancel request, say)
// waits unanswered while the first lasts.
class CuttingRelay final {
 public:
  static constexpr size_t kNoCut = std::numeric_limits<size_t>::max();
  enum class Pace { AtOnce, Hold, Trickle };

  CuttingRelay(const std::string& targetAddress, int targetPort, const std::string& mark,
               size_t cutAfter = kNoCut, Pace pace = Pace::AtOnce);
  CuttingRelay(const CuttingRelay&) = delete;
  CuttingRelay& operator=(const CuttingRelay&) = delete;

  int port() const { return server_->port(); }
  // The server's bytes passed on after the mark, in the last connection
  // whose client sent it.
  std::string reply() const;

 private:
  void relay(int client, int wake);

  std::string targetAddress_;
  int targetPort_;
  std::string mark_;
  size_t cutAfter_;
  Pace pace_;
  mutable std::mutex mutex_;
  std::string reply_;
  // Last, so that its thread ends before the members it serves go away.
  std::unique_ptr<LoopbackServer> server_;
};

#endif
