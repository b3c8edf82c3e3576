#ifndef ORVANE_WEB_HTTPREQUEST_H
#define ORVANE_WEB_HTTPREQUEST_H

#include <json/value.h>

#include <cstdio>
#include <exception>
#include <functional>
#include <map>
#include <string>

#include "agi/Format.h"

// The CGI/1.1 side of a web program: reads the request once when it is
// constructed (server variables from the environment, the pairs of a "POST"
// body, then the pairs of the query string) and writes the single answer of
// the run, a JSON object under a "Status: " line or a file download.
//
// A map keeps the first value stored under a name. Values are kept as
// decoded, so one may hold any byte, NUL included.
class HttpRequest final {
 public:
  typedef std::map<std::string, std::string> Variables;
  // Looks an environment variable up: its value, or NULL.
  typedef std::function<const char*(const char*)> Environment;

  // The largest body that is read; longer bodies are cut there.
  static const size_t MAX_BODY = 64 * 1024;
  // Only this many characters of the query string are parsed.
  static const size_t MAX_QUERY = 1024;

  // Reads the process environment and standard input; answers go to
  // standard output, log text to standard error.
  HttpRequest();
  // The same from the given environment and input, writing to `output` and
  // `error`; none of them is owned.
  HttpRequest(const Environment& environment, std::FILE* input, std::FILE* output,
              std::FILE* error);
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  // The variable of that name, or NULL (also for a NULL name). The text
  // stays valid as long as the request lives.
  const std::string* getVariable(const char* name) const;
  const std::string* postVariable(const char* name) const;
  const std::string* serverVariable(const char* name) const;

  // The compact text of a value: no blanks or line breaks, members in name
  // order, a number with a fraction in the shortest text that reads back as
  // the same number (NumberTools::doubleText).
  static std::string toCompactJson(const Json::Value& value);
  static std::string urlDecode(const std::string& text);
  // Parses "&"-separated name=value pieces into `variables`; NULL stores
  // nothing.
  static void loadKeyPairVariables(Variables& variables, const char* text);

  // "Status: N", the JSON content type, an empty line and the compact value.
  void viewJson(const Json::Value& value, int status) const;
  // The file as a download, or the 403 JSON answer when it cannot be read.
  // It is announced under the last part of `shownPath` (the path the caller
  // knows the file by) when given, else of `path`.
  void viewDownload(const char* path, const char* shownPath = nullptr) const;
  // The object {"code": status, "message": what()} under that status; the
  // message is then logged.
  void viewException(const std::exception& exception, int status) const;
  void log(const char* format, ...) const ORVANE_PRINTF(2, 3);

 private:
  static const std::string* find(const Variables& variables, const char* name);
  // The file name that the download answer announces: the path's last
  // part, without line breaks and double quotes, in double quotes.
  static std::string downloadName(const std::string& path);
  void readBody(const char* length, std::FILE* input);

  Variables queryVariables_;
  Variables bodyVariables_;
  Variables serverVariables_;
  std::FILE* output_;
  std::FILE* error_;
};

#endif
