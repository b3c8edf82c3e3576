#ifndef ORVANE_TESTS_WEBSERVER_H
#define ORVANE_TESTS_WEBSERVER_H

#include <string>
#include <vector>

#include "ProcessRun.h"

// The throwaway web server that the CTest fixture "web_server" starts
// (tests web_server_start / web_server_stop, script
// tests/support/web-server.sh): lighttpd with mod_cgi on a free loopback
// port, running the suite's web programs as CGI/1.1 scripts under
// /cgi-bin/NAME. It runs in a mount namespace of its own in which its
// credential folder stands where the programs read their credential file
// (script tests/support/private-credential.sh): they read the folder's
// credential.json, never the machine's file. A test that uses it needs the
// test property
//   FIXTURES_REQUIRED web_server
struct WebAnswer {
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order received
  std::string body;

  // First value of a header (name compared ignoring case); "" when absent.
  std::string header(const std::string& name) const;
};

class WebServer {
 public:
  static std::string settingsPath();
  // "http://127.0.0.1:PORT" followed by the path (and query).
  static std::string url(const std::string& pathAndQuery);
  // The file that collects the CGI programs' standard error.
  static std::string stderrPath();
  // The folder that holds the programs' credential.json.
  static std::string credentialFolder();
  // The bytes of the file at `path` as the server's programs see it (in
  // its mount namespace); false when they find no file there.
  static bool readAsPrograms(const std::string& path, std::string& bytes);
  // `argv` run as runProcess runs it, in a mount namespace of its own in
  // which the credential folder stands where the web programs read it.
  static ProcessResult run(const std::vector<std::string>& argv,
                           const std::vector<std::string>& environment = {});
  // A request made with curl; `method` "GET" or "POST" (with `body`).
  static WebAnswer request(const std::string& method, const std::string& pathAndQuery,
                           const std::string& body = "");
  static WebAnswer get(const std::string& pathAndQuery) { return request("GET", pathAndQuery); }

 private:
  static std::string setting(const std::string& name);
};

#endif
