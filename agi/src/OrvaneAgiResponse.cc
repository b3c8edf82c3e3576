#include "agi/OrvaneAgiResponse.h"

#include "agi/StringTools.h"

#include <cstdlib>
#include <cstring>

OrvaneAgiResponse::OrvaneAgiResponse() : code_(0), success_(false), result_(nullptr), data_(nullptr) {}

OrvaneAgiResponse::~OrvaneAgiResponse() {
  std::free(result_);
  std::free(data_);
}

int OrvaneAgiResponse::getCode() const { return code_; }
void OrvaneAgiResponse::setCode(int code) { code_ = code; }
bool OrvaneAgiResponse::isSuccess() const { return success_; }
void OrvaneAgiResponse::setSuccess(bool success) { success_ = success; }
const char* OrvaneAgiResponse::getResult() const { return result_; }
void OrvaneAgiResponse::setResult(const char* result) { StringTools::assign(result_, result); }
const char* OrvaneAgiResponse::getData() const { return data_; }
void OrvaneAgiResponse::setData(const char* data) { StringTools::assign(data_, data); }
