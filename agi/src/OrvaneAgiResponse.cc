/*
 * Holds one AGI response: a numeric code, a success flag, and result and data texts, each read and
 * written through its own accessor pair with no check between them.
 */
#include "agi/OrvaneAgiResponse.h"

OrvaneAgiResponse::OrvaneAgiResponse() = default;

int OrvaneAgiResponse::getCode() const { return code_; }
void OrvaneAgiResponse::setCode(int code) { code_ = code; }
bool OrvaneAgiResponse::isSuccess() const { return success_; }
void OrvaneAgiResponse::setSuccess(bool success) { success_ = success; }
const char* OrvaneAgiResponse::getResult() const { return result_.get(); }
void OrvaneAgiResponse::setResult(const char* result) { result_.set(result); }
const char* OrvaneAgiResponse::getData() const { return data_.get(); }
void OrvaneAgiResponse::setData(const char* data) { data_.set(data); }
