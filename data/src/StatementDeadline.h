#ifndef ORVANE_DATA_STATEMENTDEADLINE_H
#define ORVANE_DATA_STATEMENTDEADLINE_H

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Ends an exchange on a database connection that has not ended
// 30 seconds after it was armed, whatever the server, a pooler or
// the network does: a reply held back or trickled in byte by byte ends as
// one that never came. At the deadline a watcher thread runs `cancel` (which
// tells the server to stop the statement, over a connection of its own) and
// gives it up to a second and a half; then it shuts the connection's socket
// down, so that the client library's wait for the reply returns at once
// with a failure.
//
//   StatementDeadline deadline(PQsocket(connection), cancelAtServer);
//   result = PQexec(connection, sql);           // returns by the deadline
//   if (deadline.passed()) ... the time limit ended it ...
//
// Destroy it before the connection is closed: the watcher may still shut
// the socket down until then. A cancel still running after its wait goes on
// alone and must own everything it uses.
class StatementDeadline final {
 public:
  StatementDeadline(int socket, std::function<void()> cancel);
  ~StatementDeadline();
  StatementDeadline(const StatementDeadline&) = delete;
  StatementDeadline& operator=(const StatementDeadline&) = delete;

  // Whether the deadline has come: an exchange that ends now ends too late,
  // however it ended.
  bool passed() const;
  // The failure of an exchange the deadline ended.
  static const char kReason[];

 private:
  void watch();

  const int socket_;
  const std::chrono::steady_clock::time_point deadline_;
  std::function<void()> cancel_;
  mutable std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  bool passed_ = false;
  std::thread watcher_;
};

#endif
