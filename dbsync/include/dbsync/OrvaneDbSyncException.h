#ifndef ORVANE_DBSYNC_ORVANEDBSYNCEXCEPTION_H
#define ORVANE_DBSYNC_ORVANEDBSYNCEXCEPTION_H

#include <exception>
#include <string>

#include "agi/Format.h"

// The synchronisation tool's exception: a printf-style message (cut at 4095
// bytes) and a numeric code.
class OrvaneDbSyncException final : public std::exception {
 public:
  OrvaneDbSyncException(int code, const char* format, ...) ORVANE_PRINTF(3, 4);

  // The code of a failure to connect, or to set up the session, before a
  // statement reached the server.
  static const int kConnectionFailure = 403;

  const char* what() const noexcept override { return message_.c_str(); }
  int getCode() const { return code_; }

 private:
  std::string message_;
  int code_;
};

#endif
