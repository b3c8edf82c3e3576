#ifndef ORVANE_DATA_TRANSFERTIMELIMITS_H
#define ORVANE_DATA_TRANSFERTIMELIMITS_H

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "data/Deadline.h"

class CurlLibrary;

// The waits one request may spend on its peer: 5 seconds for each
// connection (name lookup, done before the hop starts, and TLS handshake
// included) and 30 seconds without anything moving, that is without a byte
// arriving or going out on the connection, header bytes included. A slow
// transfer that keeps moving is never cut.
//
// libcurl reports body bytes and whole header lines only, so the bytes are
// also read off the connection's socket (the kernel's counts of bytes
// received and of bytes the peer acknowledged): a header line that trickles
// in byte by byte keeps the transfer alive.
//
// One object per request, installed on the handle before each hop (each
// redirect) performs and kept until the request is done, so a connection
// that a later hop reuses stays watched.
class TransferTimeLimits final {
 public:
  TransferTimeLimits() = default;
  TransferTimeLimits(const TransferTimeLimits&) = delete;
  TransferTimeLimits& operator=(const TransferTimeLimits&) = delete;

  // The moment by which a hop that starts now, with the lookup of its
  // host, must have connected.
  static Deadline connectDeadline();

  // Sets the limits of one hop; its connection must be made by
  // `connecting`.
  void install(const CurlLibrary& curl, CURL* handle, const Deadline& connecting);

  // Whether the hop was ended because nothing moved for too long; it then
  // failed with libcurl's "aborted by callback" code and is reported as the
  // time-out it is.
  bool idleLimitReached() const { return idleLimitReached_; }

 private:
  typedef std::chrono::steady_clock Clock;

  // A connection socket libcurl opened, with the kernel's counts last seen.
  struct Watched {
    curl_socket_t socket;
    uint64_t received;
    uint64_t acknowledged;
  };

  static int socketOpened(void* limits, curl_socket_t socket, curlsocktype purpose);
  static size_t headerArrived(char* data, size_t size, size_t count, void* limits);
  static int progress(void* limits, curl_off_t downloadTotal, curl_off_t downloaded,
                      curl_off_t uploadTotal, curl_off_t uploaded);
  // Whether bytes moved on a watched socket since the last look.
  bool socketsMoved();
  void moved();

  Clock::time_point lastMove_ = Clock::now();
  curl_off_t downloaded_ = 0;
  curl_off_t uploaded_ = 0;
  bool idleLimitReached_ = false;
  // The most recent sockets, a few per hop at most.
  std::vector<Watched> sockets_;
};

#endif
