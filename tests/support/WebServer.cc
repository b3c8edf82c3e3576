/*
 * Reads the key=value settings file that the web-server fixture writes and uses it to reach the
 * server. url() builds request addresses, and request() runs curl and splits its -i output into
 * status, headers and body. run() and readAsPrograms() run helper commands that see the credential
 * folder where the programs read it.
 */
#include "WebServer.h"

#include <strings.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

std::string WebAnswer::header(const std::string& name) const {
  for (const auto& entry : headers) {
    if (strcasecmp(entry.first.c_str(), name.c_str()) == 0) return entry.second;
  }
  return "";
}

std::string WebServer::settingsPath() { return ORVANE_WEB_SERVER_SETTINGS; }

std::string WebServer::setting(const std::string& name) {
  std::ifstream in(settingsPath());
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, name.size() + 1, name + "=") == 0) return line.substr(name.size() + 1);
  }
  throw std::runtime_error("web server settings missing: " + settingsPath());
}

std::string WebServer::url(const std::string& pathAndQuery) { return setting("web.url") + pathAndQuery; }

std::string WebServer::stderrPath() { return setting("web.stderr"); }

std::string WebServer::credentialFolder() { return setting("web.credential"); }

bool WebServer::readAsPrograms(const std::string& path, std::string& bytes) {
  // nsenter joins the mount namespace of the process whose id is web.pid, and cat exits nonzero
  // when the file is absent there.
  ProcessResult read =
      runProcess({"/usr/bin/nsenter", "--target", setting("web.pid"), "--mount", "/bin/cat", "--", path}, {});
  bytes = read.output;
  return read.exitStatus == 0;
}

ProcessResult WebServer::run(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
  std::vector<std::string> command = {"/bin/bash", ORVANE_PRIVATE_CREDENTIAL_SCRIPT, credentialFolder()};
  command.insert(command.end(), argv.begin(), argv.end());
  return runProcess(command, environment);
}

WebAnswer WebServer::request(const std::string& method, const std::string& pathAndQuery,
                             const std::string& body) {
  std::vector<std::string> argv = {"/usr/bin/curl", "-s", "-i", "--max-time", "30", "-X", method};
  // "@-" makes curl read the body from standard input, which runProcess feeds with body.
  if (method == "POST") {
    argv.insert(argv.end(), {"-H", "Content-Type: application/x-www-form-urlencoded",
                             "--data-binary", "@-"});
  }
  argv.push_back(url(pathAndQuery));
  ProcessResult run = runProcess(argv, {}, body);
  if (run.exitStatus != 0) throw std::runtime_error("curl failed: " + run.error);
  // Status line and headers up to the empty line, then the body.
  WebAnswer answer;
  size_t end = run.output.find("\r\n\r\n");
  if (end == std::string::npos) throw std::runtime_error("no HTTP answer: " + run.output);
  std::istringstream head(run.output.substr(0, end));
  std::string line;
  std::getline(head, line);
  size_t blank = line.find(' ');
  // "HTTP/1.1 404 Not Found" gives stoi("404 Not Found"), which is 404.
  answer.status = std::stoi(line.substr(blank + 1));
  while (std::getline(head, line)) {
    // getline drops the '\n' but leaves the '\r' at the end of each header line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    // Spaces after the colon are skipped, so "X-A:  b" gives "b" and "X-A:" gives "".
    size_t value = line.find_first_not_of(' ', colon + 1);
    answer.headers.emplace_back(line.substr(0, colon),
                                value == std::string::npos ? "" : line.substr(value));
  }
  answer.body = run.output.substr(end + 4);
  return answer;
}
