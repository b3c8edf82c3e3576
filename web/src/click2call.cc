// click2call: has Asterisk connect two parties (dial, reverse call or
// bridge) through the Manager Interface, as a CGI program or from a shell.
#include <getopt.h>
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "agi/OrvaneAgiException.h"
#include "web/Click2CallController.h"
#include "web/HttpRequest.h"
#include "web/WebProgram.h"

namespace {

const char* const VERSION = ORVANE_VERSION;

// The long options match the short option string "rvbcm:". Only meta takes an argument, and the
// null entry ends the table.
const struct option myOptions[] = {{"reverse", no_argument, nullptr, 'r'},
                                   {"version", no_argument, nullptr, 'v'},
                                   {"bridge", no_argument, nullptr, 'b'},
                                   {"console", no_argument, nullptr, 'c'},
                                   {"meta", required_argument, nullptr, 'm'},
                                   {nullptr, 0, nullptr, 0}};

void usage(const char* version) {
  std::printf("            Vexorn Orvane Click2Call %s (cli)\n", version);
  std::printf("            Custom Application to Dial via Asterisk\n");
  std::printf("            \tmode standard-alone tempory dist\n");
  // The flush pushes the text out before parseOptions returns false and the run ends.
  std::fflush(stdout);
}

// source, destination and branch come either from positional operands in console mode or from
// request parameters.
struct Request {
  bool reverse = false;
  bool bridge = false;
  bool console = false;
  const char* meta = nullptr;
  const char* source = nullptr;
  const char* destination = nullptr;
  const char* branch = nullptr;
};

// Parses the options; false when the version option ended the run.
bool parseOptions(int argc, char** argv, Request& request) {
  int option;
  while ((option = getopt_long(argc, argv, "rvbcm:", myOptions, nullptr)) != -1) {
    switch (option) {
      case 'r': request.reverse = true; break;
      case 'v': usage(VERSION); return false;
      case 'b': request.bridge = true; break;
      case 'c': request.console = true; break;
      case 'm': request.meta = optarg; break;
      default: throw OrvaneAgiException(500, "Unknown option: `%c'\n", optopt);
    }
  }
  return true;
}

int click2call(WebProgram& program, int argc, char** argv) {
  Request request;
  if (!parseOptions(argc, argv, request)) return 0;
  program.loadCredential();
  Json::Value& answer = program.answer();
  bool enoughArguments = true;
  if (request.console && !program.isCgi()) {
    // At least two operands must follow the options. For example, `-c 100 200 3` gives source 100,
    // destination 200 and branch 3, while `-c 100` alone leaves enoughArguments false.
    enoughArguments = argc - optind >= 2;
    if (enoughArguments) {
      request.source = argv[optind];
      request.destination = argv[optind + 1];
      if (argc - optind >= 3) request.branch = argv[optind + 2];
    }
  } else {
    program.checkKey();
    request.source = program.parameter("source");
    request.destination = program.parameter("destination");
    request.branch = program.parameter("branch");
    const char* reverse = program.parameter("reverse");
    // Only the exact value "1" turns reverse or bridge on. A value such as "true" leaves the flag
    // false.
    if (reverse != nullptr && strcasecmp(reverse, "1") == 0) request.reverse = true;
    const char* bridge = program.parameter("bridge");
    if (bridge != nullptr && std::strcmp(bridge, "1") == 0) request.bridge = true;
    // A meta parameter replaces --meta only when it is present.
    if (program.parameter("meta") != nullptr) request.meta = program.parameter("meta");
  }
  // A missing operand in console mode and a missing parameter both get the same 403.
  if (!enoughArguments || request.source == nullptr || request.destination == nullptr) {
    throw OrvaneAgiException(403, "source or destination is empty");
  }

  // readMeta fills metaValues, which stays empty without meta. It is still turned into
  // answer["variable"] and passed to dial or bridge.
  std::vector<std::string> metaValues;
  if (request.meta != nullptr) {
    answer["meta"] = HttpRequest::toCompactJson(Click2CallController::readMeta(request.meta, metaValues));
  }
  answer["source"] = request.source;
  answer["destination"] = request.destination;
  answer["variable"] = Click2CallController::toVariable(metaValues);

  Click2CallController controller;
  const Manager* manager = &program.manager();
  // Bridge takes precedence, so the reverse flag is ignored whenever bridge is set.
  if (request.bridge) {
    if (request.branch == nullptr) throw OrvaneAgiException(409, "Failure on execute bridge, branch is null");
    answer["branch"] = request.branch;
    if (!controller.bridge(manager, request.source, request.destination, request.branch, &metaValues)) {
      const char* error = controller.getLastError();
      // getLastError may return null, so an empty string stands in for the %s.
      throw OrvaneAgiException(409, "Failure on execute bridge: %s", error != nullptr ? error : "");
    }
  } else if (!controller.dial(manager, request.reverse, request.source, request.destination,
                              &metaValues)) {
    const char* error = controller.getLastError();
    throw OrvaneAgiException(409, "Failure on execute dial: %s", error != nullptr ? error : "");
  }
  answer["code"] = 200;
  answer["message"] = "Successfully";
  return program.succeed();
}

}  // namespace

int main(int argc, char** argv) {
  WebProgram program;
  return program.run([argc, argv](WebProgram& self) { return click2call(self, argc, argv); });
}
