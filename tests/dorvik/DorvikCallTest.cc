// Whole calls of dorvik-ivr and brantoke-ivr, run as processes against the
// scripted AGI peer and the HTTP stand-in of the service.
#include <gtest/gtest.h>
#include <json/json.h>

#include <regex>
#include <string>
#include <vector>

#include "AgiPeer.h"
#include "HttpStandIn.h"
#include "TempDirectory.h"

namespace {

struct Build {
  const char* module;
  const char* program;
  const char* prefix;     // path of the build's own endpoints
  const char* phonePath;  // the client search by phone
};

void PrintTo(const Build& build, std::ostream* out) { *out << build.module; }

const Build kBuilds[] = {
    {"dorvik", DORVIK_IVR_PROGRAM, "/service/v1/add-on/dorvik", "/service/v1/add-on/dorvik/phone"},
    {"brantoke", BRANTOKE_IVR_PROGRAM, "/service/v1/varnick", "/service/v1/varnick/document"},
};

const char* const kPhone = "5511999990000";
const char* const kCpf = "12345678901";
const char* const kAudios = "/etc/vexorn/orvane/audios/";

Json::Value parse(const std::string& text) {
  Json::Value value;
  Json::Reader().parse(text, value);
  return value;
}

std::string prompt(const std::string& name) { return "EXEC Background \"" + std::string(kAudios) + name + "\""; }
std::string input(const std::string& name, int timeout, int digits) {
  return "GET DATA " + std::string(kAudios) + name + " " + std::to_string(timeout * 1000) + " " +
         std::to_string(digits);
}
AgiExchange answer(const std::string& digits) {
  return AgiExchange("GET DATA", digits.empty() ? "200 result= (timeout)" : "200 result=" + digits);
}

class DorvikCallTest : public ::testing::TestWithParam<Build> {
 protected:
  void SetUp() override {
    service.on("POST", "/service/v1/logger", HttpReply::json(200, "{}"));
    service.on("GET", "/service/v1/ready", HttpReply::json(200, R"({"state": "ready"})"));
    service.on("POST", "/service/v1/recall/meta/register", HttpReply::json(202, "{}"));
    service.on("POST", "/service/v1/recall/meta/search", HttpReply::json(200, "{}"));
    service.on("POST", "/service/v1/integration/log", HttpReply::json(200, "{}"));
  }

  std::string path(const char* endpoint) const { return std::string(GetParam().prefix) + endpoint; }

  // The caller is found by phone and the document search answers `client`.
  void clientByPhone(const std::string& client) {
    service.on("POST", GetParam().phonePath, HttpReply::json(200, R"({"document": "12345678901"})"));
    service.on("POST", path("/client"), HttpReply::json(200, client));
  }

  AgiCall run(std::vector<AgiExchange> script = {}, const std::string& configuration = "") {
    dir.write("ivr.json", configuration.empty() ? defaultConfiguration() : configuration);
    AgiPeer peer({GetParam().program, "ivr.json", "mark::header-varnick:v9"});
    peer.workingDirectory(dir.path()).timeoutSeconds(60);
    peer.environment("agi_version", "18.20.0")
        .environment("agi_callerid", kPhone)
        .environment("agi_channel", "SIP/100-1")
        .environment("agi_uniqueid", "1700.42");
    peer.script(std::move(script));
    AgiCall call = peer.run();
    EXPECT_EQ(call.exitStatus, 0) << call.errorOutput;
    EXPECT_EQ(call.unusedExchanges, 0u);
    return call;
  }

  std::string defaultConfiguration() const {
    return R"({"orvane": ")" + service.baseUrl() + R"(", "key": "k1", "token": "t1",
      "defaultContext": "dorvik-ctx", "debug": ")" + dir.file("debug.log") + R"(",
      "profile": {"route": [{"destinations": {"sac_geral": "2000"}},
                            {"variables": {"description": "pj", "values": [{"mark": "type", "value": "pj"}]},
                             "destinations": {"ura_padrao": "1300"}}]}})";
  }

  // The call's commands, the greeting (which depends on the clock) written
  // as "<greeting>".
  static std::vector<std::string> commands(const AgiCall& call) {
    static const std::regex greeting("EXEC Background \"/etc/vexorn/orvane/audios/Dorvik-u4-0[123]\"");
    std::vector<std::string> result;
    for (const std::string& line : call.commands()) {
      result.push_back(std::regex_match(line, greeting) ? "<greeting>" : line);
    }
    return result;
  }

  // "eventType destination" of every call event, in order.
  std::vector<std::string> events() const {
    std::vector<std::string> result;
    for (const HttpRequestRecord& request : service.requests()) {
      if (request.path != "/service/v1/logger") continue;
      const Json::Value body = parse(request.body);
      result.push_back(body["eventType"].asString() + " " + body["destination"].asString());
    }
    return result;
  }

  Json::Value event(const std::string& type) const {
    for (const HttpRequestRecord& request : service.requests()) {
      const Json::Value body = parse(request.body);
      if (request.path == "/service/v1/logger" && body["eventType"] == type) return body;
    }
    return Json::Value();
  }

  std::vector<std::string> servicePaths() const {
    std::vector<std::string> result;
    for (const HttpRequestRecord& request : service.requests()) {
      if (request.path != "/service/v1/logger") result.push_back(request.method + " " + request.path);
    }
    return result;
  }

  HttpStandIn service;
  TempDirectory dir;
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Builds, DorvikCallTest, ::testing::ValuesIn(kBuilds),
                         [](const ::testing::TestParamInfo<Build>& info) { return std::string(info.param.module); });

TEST_P(DorvikCallTest, CallerFoundByPhoneIsForwardedToTheProfileTarget) {
  clientByPhone(R"({"localizado": 1, "classificacao": 4,
                    "contratos": [{"numeroContrato": 9001, "enderecoNumero": "12", "pausadoSemPendencia": true}]})");
  const AgiCall call = run();

  EXPECT_EQ(commands(call), (std::vector<std::string>{
                                "ANSWER",
                                "<greeting>",
                                "ANSWER",
                                "EXEC Set \"DORVIK_IVR_DOCUMENT=12345678901\"",
                                "EXEC Set \"DORVIK_IVR_PHONE=5511999990000\"",
                                "EXEC Set \"VEXORN_API_ID=12345678901\"",
                                "EXEC Goto dorvik-ctx,2000,1",
                            }));
  const std::vector<std::string> verbose = call.verboseTexts();
  EXPECT_NE(std::find(verbose.begin(), verbose.end(), "Player is a native ivr module by " +
                                                          std::string(GetParam().module)),
            verbose.end());
  EXPECT_NE(std::find(verbose.begin(), verbose.end(), "Cliente 12345678901 identificado pelo telefone: 5511999990000"),
            verbose.end());
  EXPECT_EQ(events(), (std::vector<std::string>{"authenticated main", "found main", "selected main", "forward 2000"}));
  EXPECT_EQ(servicePaths(), (std::vector<std::string>{
                                "GET /service/v1/ready",
                                "POST " + std::string(GetParam().phonePath),
                                "POST " + path("/client"),
                                "POST /service/v1/integration/log",
                                "POST /service/v1/recall/meta/register",
                                "POST /service/v1/recall/meta/search",
                            }));
  for (const HttpRequestRecord& request : service.requests()) {
    SCOPED_TRACE(request.path);
    EXPECT_EQ(request.header("PreAuthorization"), "Bearer k1");
    const bool event = request.path == "/service/v1/logger";
    EXPECT_EQ(request.header("Addon-Varnick"), event ? "" : "v9");
    EXPECT_EQ(request.hasHeader("Content-Type"), event);
  }
  const Json::Value selected = event("selected");
  EXPECT_EQ(selected["eventModule"], "ivr.dorvik");
  EXPECT_EQ(selected["data1"], kCpf);
  EXPECT_EQ(selected["data2"], "9001");
  EXPECT_EQ(selected["channel"], "SIP/100-1");
  EXPECT_EQ(dir.read("debug.log"), "Pausado sem pendencia");
}
