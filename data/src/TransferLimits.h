#ifndef ORVANE_DATA_TRANSFERLIMITS_H
#define ORVANE_DATA_TRANSFERLIMITS_H

#include <curl/curl.h>

#include <cstddef>

#include "data/Deadline.h"

class CurlLibrary;

// What one request may take of its peer, whatever the peer does:
//  - 30 seconds in all, from the moment the object is made (the request's
//    start) to its end, redirects included;
//  - within them, 5 seconds for each hop's connection (the name lookup, done
//    before the hop starts, and the TLS handshake included);
//  - OrvaneAgiRESTFul::kMaximumHeaders header bytes, the header and trailer
//    lines of every reply (1xx replies and redirect hops included): past
//    them the transfer fails as a write error, as an oversized body does.
//
// One object per request, installed on the handle before each hop
// performs and kept until the request is done.
class TransferLimits final {
 public:
  TransferLimits();
  TransferLimits(const TransferLimits&) = delete;
  TransferLimits& operator=(const TransferLimits&) = delete;

  // The failure of a request whose time ran out.
  static const char kTimeLimitReason[];

  // The moment by which a hop that starts now, with the lookup of its
  // host, must have connected.
  Deadline connectDeadline() const;

  // Sets the limits of one hop; its connection must be made by
  // `connecting`.
  void install(const CurlLibrary& curl, CURL* handle, const Deadline& connecting);

  // Whether the request's time has run out: a hop that ends now, however
  // it ended, ended too late.
  bool timeLimitReached() const;

 private:
  static size_t headerArrived(char* data, size_t size, size_t count, void* limits);
  static int progress(void* limits, curl_off_t downloadTotal, curl_off_t downloaded,
                      curl_off_t uploadTotal, curl_off_t uploaded);

  const Deadline deadline_;
  size_t headerBytes_ = 0;
};

#endif
