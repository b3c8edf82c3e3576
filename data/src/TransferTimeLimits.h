#ifndef ORVANE_DATA_TRANSFERTIMELIMITS_H
#define ORVANE_DATA_TRANSFERTIMELIMITS_H

#include <curl/curl.h>

#include <chrono>

class CurlLibrary;

// The waits one transfer may spend on its peer: 5 seconds for the
// connection (name lookup and TLS handshake included) and 30 seconds
// without anything moving, that is without a header line or a block of the
// body arriving and without request data going out. A slow transfer that
// keeps moving is never cut.
//
// One object per transfer (per redirect hop), installed on the handle
// before it performs and kept until it is done.
class TransferTimeLimits final {
 public:
  TransferTimeLimits() = default;
  TransferTimeLimits(const TransferTimeLimits&) = delete;
  TransferTimeLimits& operator=(const TransferTimeLimits&) = delete;

  void install(const CurlLibrary& curl, CURL* handle);

  // Whether the transfer was ended because nothing moved for too long; it
  // then failed with libcurl's "aborted by callback" code and is reported
  // as the time-out it is.
  bool idleLimitReached() const { return idleLimitReached_; }

 private:
  typedef std::chrono::steady_clock Clock;

  static size_t headerArrived(char* data, size_t size, size_t count, void* limits);
  static int progress(void* limits, curl_off_t downloadTotal, curl_off_t downloaded,
                      curl_off_t uploadTotal, curl_off_t uploaded);
  void moved();

  Clock::time_point lastMove_ = Clock::now();
  curl_off_t downloaded_ = 0;
  curl_off_t uploaded_ = 0;
  bool idleLimitReached_ = false;
};

#endif
