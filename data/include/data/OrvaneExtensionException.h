#ifndef ORVANE_DATA_ORVANEEXTENSIONEXCEPTION_H
#define ORVANE_DATA_ORVANEEXTENSIONEXCEPTION_H

#include <exception>

#include "agi/Format.h"

// Failure of the reference scanner: a formatted message of at most 4095
// characters. The code is accepted and not kept.
class OrvaneExtensionException final : public std::exception {
 public:
  OrvaneExtensionException(int code, const char* format, ...) ORVANE_PRINTF(3, 4);
  ~OrvaneExtensionException() override;

  const char* what() const noexcept override;

 private:
  char message_[4096];
};

#endif
