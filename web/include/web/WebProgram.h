#ifndef ORVANE_WEB_WEBPROGRAM_H
#define ORVANE_WEB_WEBPROGRAM_H

#include <json/value.h>

#include <functional>

#include "web/HttpRequest.h"
#include "web/Manager.h"

// The run that both web programs share: the CGI request read at the start,
// the answer object that the run fills, the settings of the credential
// file, the access-key check of CGI mode and the error answer.
class WebProgram final {
 public:
  WebProgram() = default;
  WebProgram(const WebProgram&) = delete;
  WebProgram& operator=(const WebProgram&) = delete;

  // Runs `body`, which returns the exit status. An OrvaneAgiException
  // escaping it gives the error answer under its code and status 1; any
  // other exception the same under 500.
  int run(const std::function<int(WebProgram&)>& body);

  Json::Value& answer() { return answer_; }
  const HttpRequest& request() const { return request_; }
  Manager& manager() { return manager_; }

  // CGI mode: the web server set GATEWAY_INTERFACE. Then the console option
  // does not count, so a request can never skip the key check.
  bool isCgi() const;
  void loadCredential();
  // Throws OrvaneAgiException 401 unless the query's "key" is authorized.
  void checkKey();
  // A query parameter, or NULL; one holding a NUL character throws
  // OrvaneAgiException 400.
  const char* parameter(const char* name) const;
  // Writes the answer under status 200; 0.
  int succeed();
  // Sets "code" and "message", writes the answer under that status and
  // logs the message; 1.
  int fail(int code, const char* message);

 private:
  Json::Value answer_{Json::objectValue};
  HttpRequest request_;
  Manager manager_;
};

#endif
