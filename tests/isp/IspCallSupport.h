#ifndef ORVANE_TESTS_ISP_ISPCALLSUPPORT_H
#define ORVANE_TESTS_ISP_ISPCALLSUPPORT_H

#include <json/json.h>

#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "AgiPeer.h"
#include "HttpStandIn.h"
#include "TempDirectory.h"

// One call of an ISP IVR program against the HTTP stand-in and the scripted
// AGI peer. The service answers `readyReply` to the readiness check, events with 200 and finds nobody
// unless a test routes a lookup.
class IspCall {
 public:
  static constexpr const char* kCaller = "5511987654321";
  static constexpr const char* kPlugin = "/service/v1/isp/ixc/7";

  IspCall() {
    configuration["orvane"] = service.baseUrl();
    configuration["token"] = "tk-secret";
    configuration["defaultContext"] = "isp-ctx";
    configuration["debug"] = dir.file("debug.log");
    configuration["plugin"]["driver"] = "ixc";
    configuration["plugin"]["id"] = "7";
    service.otherwise(HttpReply::json(200, "{}"));
  }

  void clientByPhone(const std::string& reply) {
    service.on("GET", std::string(kPlugin) + "/phone/" + kCaller, HttpReply::json(200, reply));
  }
  void clientByDocument(const std::string& document, const std::string& reply) {
    service.on("GET", std::string(kPlugin) + "/document/" + document, HttpReply::json(200, reply));
  }
  void feature(const char* name, bool on) { configuration["feature"][name] = on; }

  // Runs the program with "5000 ivr.json" and the further arguments; each
  // answer is (prompt, reply text): the prompt name as the GET DATA line
  // names it after the audio directory ("beep" stays itself), the reply
  // "<timeout>" for no key, "<failure>" for result=-1, else the digits.
  AgiCall run(const std::string& program, const std::vector<std::pair<std::string, std::string>>& answers,
              std::vector<std::string> arguments = {"5000", "ivr.json"}) {
    service.on("GET", "/service/v1/ready", HttpReply::json(200, readyReply));
    Json::StreamWriterBuilder builder;
    dir.write("ivr.json", Json::writeString(builder, configuration));
    arguments.insert(arguments.begin(), program);
    AgiPeer peer(arguments);
    peer.workingDirectory(dir.path()).timeoutSeconds(60).defaultReply("200 result=0");
    if (measurePeak) peer.measurePeak();
    peer.environment("agi_request", program)
        .environment("agi_channel", "PJSIP/trunk-00000001")
        .environment("agi_uniqueid", "1700000000.42")
        .environment("agi_version", "23.4.1")
        .environment("agi_callerid", kCaller);
    for (const auto& extra : environment) peer.environment(extra.first, extra.second);
    std::vector<AgiExchange> script;
    for (const auto& answer : answers) {
      const std::string reply = answer.second == "<timeout>"   ? "200 result= (timeout)"
                                : answer.second == "<failure>" ? "200 result=-1"
                                                               : "200 result=" + answer.second;
      script.emplace_back("GET DATA " + audio(answer.first) + " ", reply);
    }
    peer.script(script);
    return peer.run();
  }

  static std::string audio(const std::string& name) {
    return name == "beep" ? name : "/etc/vexorn/orvane/audios/" + name;
  }

  // The greeting of the current time of day.
  static std::string greeting() {
    const time_t now = std::time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    const int seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    if (seconds >= 5 * 3600 && seconds < 12 * 3600) return "Dorvik-u4-01";
    if (seconds >= 12 * 3600 && seconds < 18 * 3600) return "Dorvik-u4-02";
    return "Dorvik-u4-03";
  }

  // Expected command lines in shorthand: "bg:NAME" a prompt, "get:NAME
  // WAIT MAX" a digit read, "greeting", "set:NAME=VALUE", "goto:TARGET",
  // "fwd:KEY" a forward that the service accepts (its two channel
  // variables and the jump); anything else as it is.
  static std::vector<std::string> expand(const std::vector<std::string>& shorthand) {
    std::vector<std::string> lines;
    for (const std::string& item : shorthand) {
      const std::string::size_type colon = item.find(':');
      const std::string kind = colon == std::string::npos ? item : item.substr(0, colon);
      const std::string rest = colon == std::string::npos ? "" : item.substr(colon + 1);
      if (kind == "bg") {
        lines.push_back("EXEC Background \"" + audio(rest) + "\"");
      } else if (kind == "get") {
        lines.push_back("GET DATA " + audio(rest.substr(0, rest.find(' '))) + rest.substr(rest.find(' ')));
      } else if (item == "greeting") {
        lines.push_back("EXEC Background \"" + audio(greeting()) + "\"");
      } else if (kind == "set") {
        lines.push_back("EXEC Set \"" + rest + "\"");
      } else if (kind == "goto") {
        lines.push_back("EXEC Goto isp-ctx," + rest + ",1");
      } else if (kind == "fwd") {
        lines.push_back("EXEC Set \"DORVIK_IVR_DOCUMENT=" + rest + "\"");
        lines.push_back(std::string("EXEC Set \"DORVIK_IVR_PHONE=") + kCaller + "\"");
        lines.push_back("EXEC Goto isp-ctx," + rest + ",1");
      } else {
        lines.push_back(item);
      }
    }
    return lines;
  }

  // "METHOD path" of every request, in order.
  std::vector<std::string> requests() const {
    std::vector<std::string> sent;
    for (const HttpRequestRecord& request : service.requests()) sent.push_back(request.method + " " + request.target);
    return sent;
  }
  // The "eventType" (call events) or "event" (integration events) of
  // every event request, with the destination or data after a blank.
  std::vector<std::string> events() const {
    std::vector<std::string> sent;
    for (const HttpRequestRecord& request : service.requests()) {
      Json::Value body;
      Json::Reader reader;
      if (!reader.parse(request.body, body)) continue;
      if (request.path == "/service/v1/logger") {
        sent.push_back(body["eventType"].asString() + " " + body["destination"].asString());
      } else if (request.path == "/service/v1/integration/log") {
        sent.push_back("integration " + body["event"].asString() + " " + body["data"].asString());
      }
    }
    return sent;
  }

  TempDirectory dir;
  HttpStandIn service;
  Json::Value configuration;
  std::string readyReply = R"({"state":"ready"})";
  std::vector<std::pair<std::string, std::string>> environment;
  // Whether run() measures the program's peak resident size (AgiPeer::measurePeak).
  bool measurePeak = false;
};

#endif
