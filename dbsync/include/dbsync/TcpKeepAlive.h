#ifndef ORVANE_DBSYNC_TCPKEEPALIVE_H
#define ORVANE_DBSYNC_TCPKEEPALIVE_H

// Keep-alive probes on the socket of a database connection, so that a
// statement waiting on a server that is gone (a host that went down, a
// network that dropped the connection) fails within about a minute instead
// of waiting without end: after 30 seconds without traffic a probe goes out
// every 10 seconds, and the third unanswered one ends the connection. Data
// the server has not acknowledged after the same minute ends it too. A
// live server is not hurried: a long statement keeps its connection.
class TcpKeepAlive final {
 public:
  static void enable(int socket);

  TcpKeepAlive() = delete;
};

#endif
