#ifndef ORVANE_WEB_MANAGERCONNECTION_H
#define ORVANE_WEB_MANAGERCONNECTION_H

#include <netinet/in.h>

#include <string>

#include "data/Deadline.h"
#include "web/ManagerReader.h"

// One TCP connection to an Asterisk Manager Interface and the time it is
// given: looking the host up and connecting together take at most
// CONNECT_SECONDS, and everything from construction to the close at most
// RUN_SECONDS. Closing first reads and drops what the peer still sends
// until it closes its side: a socket closed with unread bytes waiting is
// reset by the kernel, and the peer may then drop what it had not yet
// read.
class ManagerConnection final {
 public:
  static constexpr int CONNECT_SECONDS = 5;
  static constexpr int RUN_SECONDS = 10;

  // Creates the socket and starts the clocks.
  ManagerConnection();
  // Closes as close() does.
  ~ManagerConnection();
  ManagerConnection(const ManagerConnection&) = delete;
  ManagerConnection& operator=(const ManagerConnection&) = delete;

  // Whether the socket was created.
  bool isOpen() const { return descriptor_ >= 0; }
  // The IPv4 address of `host` (port 0), as HostLookup finds it within
  // the time to connect.
  bool lookUp(const char* host, sockaddr_in& address) const;
  // Connects within what is left of the time to connect.
  bool connect(const sockaddr_in& address);
  // Writes the whole text; false on an error or when time is up.
  bool send(const std::string& text);
  // What the peer sends, read within the connection's time.
  ManagerReader& reader() { return reader_; }
  // Tells the peer that nothing more comes.
  void shutdownWriting();
  // Reads until the peer closes or time is up, then closes the socket; one
  // that never connected is closed at once.
  void close();

 private:
  Deadline deadline_;
  Deadline connecting_;
  int descriptor_;
  bool connected_ = false;
  ManagerReader reader_;
};

#endif
