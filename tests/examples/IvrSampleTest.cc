// The native IVR programs with their sample configurations: each sample is
// read by its program as it is, only the service URL and the debug file
// pointed at the test's own, and a call is played through to its forward.
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "AgiPeer.h"
#include "ExampleFiles.h"
#include "HttpStandIn.h"
#include "ProcessRun.h"
#include "ServiceRequests.h"
#include "TempDirectory.h"

namespace {

const char* const kCaller = "5511987654321";

Json::Value sample(const std::string& name) { return jsonOf(exampleText(name)); }

struct IvrSample {
  const char* program;
  const char* file;
  // The service's answers that lead the call to its forward.
  std::function<void(HttpStandIn&)> serve;
  std::vector<std::string> loadLines;  // verbose lines of a configuration read whole
  const char* credential;              // PreAuthorization of every request
  const char* pluginDriver;            // x-ivr-plugin-driver, or nullptr when not sent
  const char* pluginId;
  const char* jump;                    // the call's last dialplan command
};

void PrintTo(const IvrSample& sample, std::ostream* out) { *out << sample.file; }

// A company of the gold segment, found by its phone, with no contract.
std::function<void(HttpStandIn&)> ispCompany(const std::string& plugin) {
  return [plugin](HttpStandIn& service) {
    service.on("GET", "/service/v1/isp/" + plugin + "/phone/" + kCaller,
               HttpReply::json(200, R"({"document":"12345678000199","marks":{"segment":"gold"}})"));
  };
}

// A company found by its phone whose one contract is past due.
std::function<void(HttpStandIn&)> dorvikCompany(const std::string& prefix, const std::string& phonePath) {
  return [prefix, phonePath](HttpStandIn& service) {
    service.on("POST", phonePath, HttpReply::json(200, R"({"document":"12345678000199"})"));
    service.on("POST", prefix + "/client",
               HttpReply::json(200, R"({"localizado":1,"contratos":[{"numeroContrato":9001,"contaVencida":1}]})"));
  };
}

const std::vector<std::string> kIspLoad = {
    "Changing language to pt_BR", "success on load plugin data",
    "configuration profile route is loaded  from file ivr.json",
    "configuration profile audio is loaded  from file ivr.json"};
const std::vector<std::string> kDorvikLoad = {
    "Changing language to pt_BR", "configuration profile route is loaded  from file ivr.json",
    "configuration profile audio is loaded  from file ivr.json"};

const IvrSample kSamples[] = {
    {PROGRAM_ISP_IVR_QUELLBROOK, "ivr/isp-quellbrook.json", ispCompany("ixc/7"), kIspLoad,
     "Bearer replace-with-the-service-token", "ixc", "7", "EXEC Goto orvane-isp,vip-support,1"},
    {PROGRAM_ISP_IVR_DORVIK, "ivr/isp-dorvik.json", ispCompany("sgp/12"), kIspLoad,
     "Bearer replace-with-the-service-token", "sgp", "12", "EXEC Goto orvane-isp,vip-support,1"},
    {PROGRAM_ISP_IVR_VARNICK, "ivr/isp-varnick.json", ispCompany("varnick/3"), kIspLoad,
     "Bearer replace-with-the-service-token", "varnick", "3", "EXEC Goto orvane-isp,vip-support,1"},
    {PROGRAM_DORVIK_IVR, "ivr/dorvik-ivr.json",
     dorvikCompany("/service/v1/add-on/dorvik", "/service/v1/add-on/dorvik/phone"), kDorvikLoad,
     "Bearer replace-with-the-service-key", nullptr, nullptr, "EXEC Goto orvane-dorvik,business-desk,1"},
    {PROGRAM_BRANTOKE_IVR, "ivr/brantoke-ivr.json",
     dorvikCompany("/service/v1/varnick", "/service/v1/varnick/document"), kDorvikLoad,
     "Bearer replace-with-the-service-key", nullptr, nullptr, "EXEC Goto orvane-brantoke,business-desk,1"},
    {PROGRAM_DORVIK_MVNO_IVR, "ivr/dorvik-mvno-ivr.json",
     [](HttpStandIn& service) {
       service.on("GET", std::string("/service/v1/pabx/asterisk/variable/") + kCaller + "/DORVIK_IVR_DOCUMENT",
                  HttpReply::json(200, R"({"value":"12345678901"})"));
       service.on("POST", "/service/v1/mvno/document", HttpReply::json(200, "[]"));
     },
     {"Changing language to pt_BR"}, "Bearer replace-with-the-service-key", nullptr, nullptr,
     "EXEC Goto orvane-mvno,*8281051,1"},
};

class IvrSampleTest : public ::testing::TestWithParam<IvrSample> {};

}  // namespace

TEST_P(IvrSampleTest, ProgramReadsItsSampleAndForwardsThroughIt) {
  const IvrSample& entry = GetParam();
  TempDirectory dir;
  HttpStandIn service;
  service.on("GET", "/service/v1/ready", HttpReply::json(200, R"({"state":"ready"})"));
  service.otherwise(HttpReply::json(200, "{}"));
  entry.serve(service);

  Json::Value configuration = sample(entry.file);
  ASSERT_TRUE(configuration.isObject()) << entry.file;
  ASSERT_TRUE(configuration["orvane"].isString());
  ASSERT_TRUE(configuration["debug"].isString());
  configuration["orvane"] = service.baseUrl();
  configuration["debug"] = dir.file("debug.log");
  dir.write("ivr.json", Json::writeString(Json::StreamWriterBuilder(), configuration));

  AgiPeer peer({entry.program, "5000", "ivr.json"});
  peer.workingDirectory(dir.path()).timeoutSeconds(60).defaultReply("200 result=0");
  peer.environment("agi_channel", "PJSIP/trunk-00000001")
      .environment("agi_uniqueid", "1700000000.42")
      .environment("agi_version", "20.5.0")
      .environment("agi_callerid", kCaller);
  AgiCall call = peer.run();
  EXPECT_EQ(call.exitStatus, 0) << call.errorOutput;

  const std::vector<std::string> verbose = call.verboseTexts();
  for (const std::string& line : entry.loadLines) {
    EXPECT_NE(std::find(verbose.begin(), verbose.end(), line), verbose.end()) << line;
  }
  for (const std::string& line : verbose) {
    EXPECT_EQ(line.find("failure on load"), std::string::npos) << line;
    EXPECT_EQ(line.find("not exists"), std::string::npos) << line;
  }
  const std::vector<std::string> commands = call.commands();
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.front(), "EXEC Set CHANNEL(language)=pt_BR");
  EXPECT_EQ(commands.back(), entry.jump);

  const std::vector<HttpRequestRecord> sent = service.requests();
  ASSERT_FALSE(sent.empty());
  for (const HttpRequestRecord& request : sent) {
    SCOPED_TRACE(request.target);
    EXPECT_EQ(request.header("PreAuthorization"), entry.credential);
    if (entry.pluginDriver != nullptr && request.path != "/service/v1/logger") {
      EXPECT_EQ(request.header("x-ivr-plugin-driver"), entry.pluginDriver);
      EXPECT_EQ(request.header("x-ivr-plugin-id"), entry.pluginId);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, IvrSampleTest, ::testing::ValuesIn(kSamples));

// The emulator run docs/native-ivr.md shows: the sample configuration and
// the sample robot file in the working folder, the sample's service URL,
// whose host name cannot be looked up (a network namespace of its own
// without a name server); the caller says they are a client, the service
// is not ready, and the call goes to support.
TEST(IvrEmulatorSampleTest, PlaysTheSampleRobotFile) {
  TempDirectory dir;
  Json::Value configuration = sample("ivr/isp-quellbrook.json");
  configuration["debug"] = dir.file("debug.log");
  dir.write("isp-quellbrook.json", Json::writeString(Json::StreamWriterBuilder(), configuration));
  dir.write("robot.xml", exampleText("ivr/robot.xml"));

  const ProcessResult run = runProcess({"/usr/bin/unshare", "--net", "/usr/bin/env", "-C", dir.path(),
                                        PROGRAM_ISP_IVR_QUELLBROOK, "-e", "-r", "robot.xml", "5000",
                                        "isp-quellbrook.json"},
                                       {});
  EXPECT_EQ(run.exitStatus, 0) << run.error;
  std::vector<std::string> lines;
  std::istringstream output(run.output);
  for (std::string line; std::getline(output, line);) lines.push_back(line);
  const std::vector<std::string> shown = {
      "verbose Agi is loaded in mode emulator",
      "verbose Agi starting to destination 5000",
      "verbose Agi starting configuration with file isp-quellbrook.json",
      "setLanguage pt_BR",
      "verbose success on load plugin data",
      "verbose configuration profile route is loaded  from file isp-quellbrook.json",
      "input is_client 1 5 /etc/vexorn/orvane/audios/Dorvik-u4-04 3",
      "verbose Success on get from robot variable: is_client -> 2",
      "verbose is client, but server is not ready",
      "goTo orvane-isp support 1",
      "verbose Player finished by plugin",
  };
  EXPECT_TRUE(inOrder(lines, shown)) << run.output;
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), shown.front());
  EXPECT_EQ(lines.back(), shown.back());
  EXPECT_NE(run.error.find("curl_easy_perform() failed: Couldn't resolve host name"), std::string::npos) << run.error;
}
