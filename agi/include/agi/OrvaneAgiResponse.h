#ifndef ORVANE_AGI_ORVANEAGIRESPONSE_H
#define ORVANE_AGI_ORVANEAGIRESPONSE_H

#include "agi/OwnedText.h"

// Evaluated reply of a data command; created by OrvaneAgi::evaluate and
// owned by its caller.
class OrvaneAgiResponse final {
 public:
  OrvaneAgiResponse();
  ~OrvaneAgiResponse() = default;
  OrvaneAgiResponse(const OrvaneAgiResponse&) = delete;
  OrvaneAgiResponse& operator=(const OrvaneAgiResponse&) = delete;

  int getCode() const;
  void setCode(int code);
  bool isSuccess() const;
  void setSuccess(bool success);
  const char* getResult() const;
  void setResult(const char* result);
  const char* getData() const;
  void setData(const char* data);

 private:
  int code_ = 0;
  bool success_ = false;
  OwnedText result_;
  OwnedText data_;
};

#endif
