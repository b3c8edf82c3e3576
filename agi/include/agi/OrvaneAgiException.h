#ifndef ORVANE_AGI_ORVANEAGIEXCEPTION_H
#define ORVANE_AGI_ORVANEAGIEXCEPTION_H

#include <exception>
#include <string>

#include "agi/Format.h"

// The suite's exception: a formatted message (at most 4095 characters), a
// numeric code following HTTP status numbers and an optional extra text of
// at most 31 characters.
class OrvaneAgiException final : public std::exception {
 public:
  OrvaneAgiException(int code, const char* format, ...) ORVANE_PRINTF(3, 4);
  OrvaneAgiException(const char* extra, int code, const char* format, ...) ORVANE_PRINTF(4, 5);
  ~OrvaneAgiException() override = default;

  const char* what() const noexcept override;
  int getCode() const;
  const char* getExtra() const;

 private:
  // Both public constructors start here: an empty message, the code and the
  // extra text (NULL for none).
  OrvaneAgiException(const char* extra, int code);
  void setMessage(const std::string& message);

  char message_[4096];
  int code_;
  char extra_[32];
};

#endif
