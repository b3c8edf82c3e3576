#ifndef ORVANE_TESTS_SUPPORT_POSTGRESSTANDIN_H
#define ORVANE_TESTS_SUPPORT_POSTGRESSTANDIN_H

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "LoopbackServer.h"

// A loopback stand-in for a PostgreSQL server (or a pooler) that takes
// every SET and keeps reporting what it reported at the start, for tests of
// what a client checks after setting its session up. It speaks just enough
// of the protocol (version 3.0) for libpq: it refuses encryption, lets
// every login in without a password, reports `reported` (name, value) in
// order, and answers each simple query: a SET with "SET" and no change of
// any reported value, any other statement with one row of one text column
// "v" holding "served".
//
//   PostgresStandIn server({{"standard_conforming_strings", "off"}});
//   ... a client connects to 127.0.0.1:server.port() ...
//   server.statements();  // what the clients sent, in order
class PostgresStandIn final {
 public:
  typedef std::vector<std::pair<std::string, std::string>> Settings;

  explicit PostgresStandIn(Settings reported);
  PostgresStandIn(const PostgresStandIn&) = delete;
  PostgresStandIn& operator=(const PostgresStandIn&) = delete;

  int port() const { return server_->port(); }
  // The statements received so far, in order.
  std::vector<std::string> statements() const;

 private:
  void serve(int connection, int wake);

  Settings reported_;
  mutable std::mutex mutex_;
  std::vector<std::string> statements_;
  // Last, so that its thread ends before the members it serves go away.
  std::unique_ptr<LoopbackServer> server_;
};

#endif
