/*
 * Runs a CGI program body and turns any exception into a JSON error answer with a status code,
 * plus a log line. The helpers read the request's key and parameters, load the credentials into
 * the Manager, and write the answer object built up during the run.
 */
#include "web/WebProgram.h"

#include <exception>
#include <string>

#include "agi/OrvaneAgiException.h"

int WebProgram::run(const std::function<int(WebProgram&)>& body) {
  try {
    return body(*this);
  } catch (const OrvaneAgiException& failure) {
    return fail(failure.getCode(), failure.what());
  } catch (const std::exception& failure) {
    return fail(500, failure.what());
  } catch (...) {
    return fail(500, "Internal failure");
  }
}

bool WebProgram::isCgi() const { return request_.serverVariable("GATEWAY_INTERFACE") != nullptr; }

void WebProgram::loadCredential() { manager_.load(Manager::CREDENTIAL_FILE); }

void WebProgram::checkKey() {
  const std::string* key = request_.getVariable("key");
  if (key == nullptr) throw OrvaneAgiException(401, "Key is empty or not authorized: [%s]", "null");
  // A key with an embedded NUL is refused, because c_str would cut it short and the shortened key
  // could match.
  if (key->find('\0') != std::string::npos || !manager_.isAuthorized(key->c_str())) {
    // The presented key is not repeated in the answer or the log.
    throw OrvaneAgiException(401, "Key is empty or not authorized: [%s]", "***");
  }
}

const char* WebProgram::parameter(const char* name) const {
  const std::string* value = request_.getVariable(name);
  if (value == nullptr) return nullptr;
  if (value->find('\0') != std::string::npos) {
    throw OrvaneAgiException(400, "Value of %s holds a line break or a NUL character", name);
  }
  return value->c_str();
}

int WebProgram::succeed() {
  request_.viewJson(answer_, 200);
  return 0;
}

// Code and message are added to answer_, so any fields set before the failure stay in the error
// answer.
int WebProgram::fail(int code, const char* message) {
  answer_["code"] = code;
  answer_["message"] = message;
  request_.viewJson(answer_, code);
  request_.log("%s", message);
  return 1;
}
