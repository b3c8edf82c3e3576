// callinfo: describes one past call, downloads its recording or has
// Asterisk play it to a SIP phone, as a CGI program or from a shell.
#include <getopt.h>
#include <strings.h>

#include <cstdio>
#include <memory>
#include <string>

#include "Notice.h"
#include "agi/NoticeReceiverGuard.h"
#include "agi/OrvaneAgiException.h"
#include "web/Click2CallController.h"
#include "web/InfoController.h"
#include "web/WebProgram.h"

namespace {

const char* const VERSION = ORVANE_VERSION;

// Each long option maps onto the same letter as the short option string "vci:a:", and the all-null
// entry ends the table as getopt_long requires.
const struct option myOptions[] = {{"version", no_argument, nullptr, 'v'},
                                   {"console", no_argument, nullptr, 'c'},
                                   {"id", required_argument, nullptr, 'i'},
                                   {"action", required_argument, nullptr, 'a'},
                                   {nullptr, 0, nullptr, 0}};

void usage(const char* version) {
  std::fprintf(stderr, "            Vexorn Orvane AGI %s (cli)\n", version);
  std::fprintf(stderr, "            Custom Application to Asterisk Integrations\n");
  std::fprintf(stderr, "            \tmode standard-alone tempory dist\n");
}

// Its fields hold pointers taken from argv or returned by program.parameter; nothing is copied,
// and a null field means the value was not supplied.
struct Request {
  bool console = false;
  const char* id = nullptr;
  const char* action = nullptr;
  const char* target = nullptr;
};

// Parses the options; false when the version option ended the run.
bool parseOptions(int argc, char** argv, Request& request) {
  int option;
  // getopt_long advances optind past the options, and callinfo later reads optind to find the
  // target operand, so parsing has to run first.
  while ((option = getopt_long(argc, argv, "vci:a:", myOptions, nullptr)) != -1) {
    switch (option) {
      case 'v': usage(VERSION); return false;
      case 'c': request.console = true; break;
      case 'i': request.id = optarg; break;
      case 'a': request.action = optarg; break;
      // getopt_long returns '?' both for an unknown option and for a missing argument, so both
      // cases end here with a 500.
      default: throw OrvaneAgiException(500, "Unknown option: `%c'\n", optopt);
    }
  }
  return true;
}

// The comparison ignores case, so "Play" and "PLAY" both select the play action.
bool is(const char* action, const char* name) { return strcasecmp(action, name) == 0; }

// Plays `path` to `target`; 409 when the Manager Interface does not take it.
void play(WebProgram& program, const char* target, const char* path) {
  Click2CallController controller;
  if (!controller.play(&program.manager(), target, path)) {
    throw OrvaneAgiException(409, "Failure on execute play");
  }
  Json::Value& answer = program.answer();
  answer["code"] = 200;
  answer["target"] = target;
  answer["message"] = "Successfully";
}

// The recording as a download under the name the database gave it; a path
// outside the recordings directory is answered like a file that cannot be
// read.
int download(WebProgram& program, const char* path) {
  // A null result is the only case handled as a failure, and it gets the 403 answer.
  OwnedText inside = InfoController::resolveRecording(program.manager().getDirRecord(), path);
  if (inside.isNull()) {
    program.request().viewException(
        OrvaneAgiException(403, "File not found or no read permission %s", path), 403);
  } else {
    program.request().viewDownload(inside.get(), path);
  }
  // Both branches return 0 directly, without program.succeed(), because the reply was already
  // produced through program.request().
  return 0;
}

int callinfo(WebProgram& program, int argc, char** argv) {
  Request request;
  if (!parseOptions(argc, argv, request)) return 0;
  program.loadCredential();
  // Shell operands are used only with --console outside CGI. In every other case the key is
  // checked, parameters override the action and id options when present, and the target comes only
  // from parameters.
  if (request.console && !program.isCgi()) {
    if (optind < argc) request.target = argv[optind];
  } else {
    program.checkKey();
    if (program.parameter("action") != nullptr) request.action = program.parameter("action");
    if (program.parameter("id") != nullptr) request.id = program.parameter("id");
    request.target = program.parameter("target");
  }
  if (request.id == nullptr) throw OrvaneAgiException(409, "Id is required");
  if (request.action == nullptr) throw OrvaneAgiException(409, "Action is required");
  const char* action = request.action;
  // The action is checked before the id and before any lookup, so an unsupported action gives a
  // 400 even when the id is bad.
  if (!is(action, "info") && !is(action, "file") && !is(action, "play") && !is(action, "force-play")) {
    throw OrvaneAgiException(400, "Action is not supported: use info, file, play or force-play");
  }
  // The id is checked before it is written into the answer or passed to InfoController.
  if (!InfoController::isValidId(request.id)) {
    throw OrvaneAgiException(400, "Id is not valid: letters, digits, '.', '_' and '-' only");
  }
  Json::Value& answer = program.answer();
  answer["uniqueId"] = request.id;
  const Manager* manager = &program.manager();

  // force-play skips getInfo and looks up only the recording file, so its answer carries no call
  // details.
  if (is(action, "force-play")) {
    if (request.target == nullptr) throw OrvaneAgiException(409, "Destination is required on action play");
    OwnedText path = InfoController::getRecordFile(manager, request.id);
    if (path.isNull()) throw OrvaneAgiException(404, "Information not found: %s", request.id);
    play(program, request.target, path.get());
    return program.succeed();
  }

  std::unique_ptr<Call> call = InfoController::getInfo(manager, request.id);
  // A null call means the lookup itself failed (409). A call with found below 1 is a 404 instead,
  // and "found" is stored before that check.
  if (call == nullptr) throw OrvaneAgiException(409, "Failure on get information from: %s", request.id);
  answer["found"] = call->getFound();
  if (call->getFound() < 1) throw OrvaneAgiException(404, "Information not found: %s", request.id);
  answer["duration"] = call->getDuration();
  answer["disposition"] = call->getDisposition();
  // Optional text fields are written only when present, so absent ones are left out of the JSON
  // rather than set to null.
  if (call->getId() != nullptr) answer["id"] = call->getId();
  if (call->getDateStart() != nullptr) answer["dateStart"] = call->getDateStart();
  if (call->getSource() != nullptr) answer["source"] = call->getSource();
  if (call->getDestination() != nullptr) answer["destination"] = call->getDestination();
  if (call->getRecord() != nullptr) answer["record"] = call->getRecord();
  // This replaces the requested id stored earlier whenever the call record has its own unique id.
  if (call->getUniqueId() != nullptr) answer["uniqueId"] = call->getUniqueId();

  if (is(action, "info")) {
    answer["code"] = 200;
    answer["message"] = "Successfully";
    return program.succeed();
  }
  // Both file and play need the recording path, while info returned above without it.
  if (call->getPath() == nullptr) throw OrvaneAgiException(404, "No audio file to id: %s", request.id);
  if (is(action, "file")) return download(program, call->getPath());
  // For example, action "play" with no target ends here with a 409 after the path lookup has
  // succeeded.
  if (request.target == nullptr) throw OrvaneAgiException(409, "Destination is required on action play");
  play(program, request.target, call->getPath());
  return program.succeed();
}

}  // namespace

int main(int argc, char** argv) {
  Notice notice;
  NoticeReceiverGuard receiver(&notice);
  WebProgram program;
  return program.run([argc, argv](WebProgram& self) { return callinfo(self, argc, argv); });
}
