// The example service replies of docs/native-ivr.md (examples/ivr/service/),
// sent by the service stand-in to the programs with their sample
// configurations: each call shows the effect the reference gives for them.
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AgiPeer.h"
#include "ExampleFiles.h"
#include "HttpStandIn.h"
#include "ServiceRequests.h"
#include "TempDirectory.h"

namespace {

const char* const kCaller = "5511987654321";
const char* const kGold = "/var/lib/asterisk/sounds/orvane/gold/";
const char* const kBusiness = "/var/lib/asterisk/sounds/orvane/business/";
const char* const kTimeout = "200 result= (timeout)";

HttpReply reply(const std::string& name, int status = 200) {
  return HttpReply::json(status, exampleText("ivr/service/" + name));
}

// The sample configuration `file` pointed at the stand-in and a debug file
// of the test's own, written as ivr.json in `dir`.
void writeConfiguration(TempDirectory& dir, const std::string& file, const HttpStandIn& service) {
  Json::Value configuration = jsonOf(exampleText(file));
  ASSERT_TRUE(configuration.isObject()) << file;
  configuration["orvane"] = service.baseUrl();
  configuration["debug"] = dir.file("debug.log");
  dir.write("ivr.json", Json::writeString(Json::StreamWriterBuilder(), configuration));
}

// The MVNO sample's service: the caller's document, a contract whose SIM
// card is still to come, and the activation's reply.
void answerMvnoActivation(HttpStandIn& service) {
  service.on("GET", std::string("/service/v1/pabx/asterisk/variable/") + kCaller + "/DORVIK_IVR_DOCUMENT",
             reply("mvno-document.json"));
  service.on("POST", "/service/v1/mvno/document", reply("mvno-contracts.json"));
  service.on("POST", "/service/v1/mvno/active", reply("mvno-active.json"));
  service.otherwise(HttpReply::json(200, "{}"));
}

AgiCall play(const TempDirectory& dir, std::vector<std::string> argv, std::vector<AgiExchange> caller) {
  AgiPeer peer(std::move(argv));
  peer.workingDirectory(dir.path()).timeoutSeconds(60).defaultReply("200 result=0").script(std::move(caller));
  peer.environment("agi_channel", "PJSIP/trunk-00000001")
      .environment("agi_uniqueid", "1700000000.42")
      .environment("agi_version", "23.4.1")
      .environment("agi_callerid", kCaller);
  return peer.run();
}

bool has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

const HttpRequestRecord* find(const std::vector<HttpRequestRecord>& requests, const std::string& path) {
  for (const HttpRequestRecord& request : requests) {
    if (request.path == path) return &request;
  }
  return nullptr;
}

// The ISP program with its sample: the customer of isp-client.json, found by
// the calling number, hears the protocol of isp-ticket.json and the open
// invoice, presses 1 and has it sent.
TEST(ServiceReplySampleTest, IspCustomerHearsProtocolAndInvoiceAndHasItSent) {
  TempDirectory dir;
  HttpStandIn service;
  const std::string plugin = "/service/v1/isp/ixc/7";
  service.on("GET", "/service/v1/ready", reply("ready.json"));
  service.on("GET", plugin + "/phone/" + kCaller, reply("isp-client.json"));
  service.on("POST", plugin + "/ticket", reply("isp-ticket.json"));
  service.on("POST", "/service/v1/recall/meta/register", HttpReply::json(202, "{}"));
  service.on("POST", "/service/v1/recall/meta/search", HttpReply::json(200, "{}"));
  service.otherwise(HttpReply::json(200, "{}"));
  writeConfiguration(dir, "ivr/isp-quellbrook.json", service);

  const AgiCall call = play(dir, {PROGRAM_ISP_IVR_QUELLBROOK, "5000", "ivr.json"},
                            {{"GET DATA beep", kTimeout},  // the protocol is not repeated
                             {"GET DATA " + std::string(kGold) + "Dorvik-u4-33", "200 result=1"}});
  EXPECT_EQ(call.exitStatus, 0) << call.errorOutput;
  const std::vector<std::string> commands = call.commands();
  // The document has 11 characters (mark "type" pf); the service's mark
  // "segment" chooses the sample's gold prompts.
  EXPECT_TRUE(has(commands, "EXEC Set \"VEXORN_API_ID=12345678901\""));
  for (const char* digit : {"4", "7", "1"}) {
    EXPECT_TRUE(has(commands, std::string("SAY DIGITS ") + digit + " #")) << digit;
  }
  EXPECT_TRUE(inOrder(commands, {"SAY NUMBER 20 #", "SAY NUMBER 12 #", "SAY NUMBER 89 #", "SAY NUMBER 90 #"}));
  EXPECT_TRUE(has(commands, "EXEC Background \"" + std::string(kGold) + "Dorvik-u4-19\""));
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.back(), "EXEC Goto orvane-isp,50011,1");

  const std::vector<HttpRequestRecord> sent = service.requests();
  const HttpRequestRecord* send = find(sent, plugin + "/send");
  ASSERT_NE(send, nullptr);
  EXPECT_EQ(jsonOf(send->body), jsonOf(R"({"document":"12345678901","contract":"3001","phone":"5511987654321"})"));
  const HttpRequestRecord* ticket = find(sent, plugin + "/ticket");
  ASSERT_NE(ticket, nullptr);
  EXPECT_EQ(jsonOf(ticket->body)["contract"], "3001");
  const HttpRequestRecord* lookup = find(sent, plugin + "/phone/" + kCaller);
  ASSERT_NE(lookup, nullptr);
  EXPECT_EQ(lookup->header("x-ivr-phone"), kCaller);
  EXPECT_EQ(lookup->header("x-ivr-protocol"), "1700000000.42");
}

// recall-search.json: the recall check sets RECALL_ATTEMPT and forwards the
// call to 50007, in the ISP and the Dorvik programs alike.
TEST(ServiceReplySampleTest, RecallAttemptForwardsToRecall) {
  const struct {
    const char* program;
    const char* file;
    const char* jump;
  } cases[] = {
      {PROGRAM_ISP_IVR_QUELLBROOK, "ivr/isp-quellbrook.json", "EXEC Goto orvane-isp,50007,1"},
      {PROGRAM_DORVIK_IVR, "ivr/dorvik-ivr.json", "EXEC Goto orvane-dorvik,recall,1"},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.file);
    TempDirectory dir;
    HttpStandIn service;
    service.on("GET", "/service/v1/ready", reply("ready.json"));
    service.on("GET", std::string("/service/v1/isp/ixc/7/phone/") + kCaller, reply("isp-client.json"));
    service.on("POST", "/service/v1/add-on/dorvik/phone", reply("dorvik-phone.json"));
    service.on("POST", "/service/v1/add-on/dorvik/client", reply("dorvik-client.json"));
    service.on("POST", "/service/v1/recall/meta/search", reply("recall-search.json"));
    service.otherwise(HttpReply::json(200, "{}"));
    writeConfiguration(dir, entry.file, service);
    const AgiCall call = play(dir, {entry.program, "5000", "ivr.json"}, {});
    EXPECT_EQ(call.exitStatus, 0) << call.errorOutput;
    const std::vector<std::string> commands = call.commands();
    EXPECT_TRUE(has(commands, "EXEC Set \"RECALL_ATTEMPT=2\""));
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), entry.jump);
  }
}

// The Dorvik program with its sample: the company of dorvik-phone.json and
// dorvik-client.json (one connected contract without debt) hears its next
// invoice from the companies' prompts, presses 1, has it sent and goes to
// the default destination.
TEST(ServiceReplySampleTest, DorvikCompanyHearsInvoiceAndHasItSent) {
  TempDirectory dir;
  HttpStandIn service;
  service.on("GET", "/service/v1/ready", reply("ready.json"));
  service.on("POST", "/service/v1/add-on/dorvik/phone", reply("dorvik-phone.json"));
  service.on("POST", "/service/v1/add-on/dorvik/client", reply("dorvik-client.json"));
  service.on("POST", "/service/v1/recall/meta/register", HttpReply::json(202, "{}"));
  service.otherwise(HttpReply::json(200, "{}"));
  writeConfiguration(dir, "ivr/dorvik-ivr.json", service);

  const AgiCall call = play(dir, {PROGRAM_DORVIK_IVR, "ivr.json"},
                            {{"GET DATA " + std::string(kBusiness) + "Dorvik-u4-33", "200 result=1"}});
  EXPECT_EQ(call.exitStatus, 0) << call.errorOutput;
  const std::vector<std::string> commands = call.commands();
  EXPECT_TRUE(inOrder(commands, {"SAY NUMBER 20 #", "SAY NUMBER 12 #", "SAY NUMBER 89 #", "SAY NUMBER 90 #"}));
  // "eCelular": the mobile prompt.
  EXPECT_TRUE(has(commands, "EXEC Background \"" + std::string(kBusiness) + "Dorvik-u4-19\""));
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.back(), "EXEC Goto orvane-dorvik,reception,1");

  const std::vector<HttpRequestRecord> sent = service.requests();
  const HttpRequestRecord* phone = find(sent, "/service/v1/add-on/dorvik/phone");
  ASSERT_NE(phone, nullptr);
  EXPECT_EQ(jsonOf(phone->body), jsonOf(R"({"number":"5511987654321"})"));
  const HttpRequestRecord* delivery = find(sent, "/service/v1/add-on/dorvik/send-sms-email");
  ASSERT_NE(delivery, nullptr);
  EXPECT_EQ(jsonOf(delivery->body),
            jsonOf(R"({"document":"12345678000199","number":"120","phone":"5511987654321"})"));
}

// The MVNO program with its sample: the caller's document, a contract whose
// SIM card is still to come, option 1 and a 20-digit SIM number activate
// the line; the SMS goes to the number the activation gave, and the call
// returns to the dialplan without a jump.
TEST(ServiceReplySampleTest, MvnoActivatesTheSimCardAndReturnsToTheDialplan) {
  TempDirectory dir;
  HttpStandIn service;
  answerMvnoActivation(service);
  writeConfiguration(dir, "ivr/dorvik-mvno-ivr.json", service);

  const AgiCall call = play(dir, {PROGRAM_DORVIK_MVNO_IVR, "ivr.json"},
                            {{"GET DATA /etc/vexorn/orvane/audios/Dorvik-u4-nvmo-menu", "200 result=1"},
                             {"GET DATA /etc/vexorn/orvane/audios/Dorvik-u4-nvmo-01",
                              "200 result=89550000000000000012"}});
  EXPECT_EQ(call.exitStatus, 0) << call.errorOutput;
  const std::vector<std::string> commands = call.commands();
  EXPECT_TRUE(has(commands, "EXEC Playback \"/etc/vexorn/orvane/audios/Dorvik-u4-nvmo-ativado\""));
  for (const std::string& command : commands) EXPECT_EQ(command.find("EXEC Goto"), std::string::npos) << command;

  const std::vector<HttpRequestRecord> sent = service.requests();
  const HttpRequestRecord* contracts = find(sent, "/service/v1/mvno/document");
  ASSERT_NE(contracts, nullptr);
  EXPECT_EQ(jsonOf(contracts->body), jsonOf(R"({"document":"12345678901"})"));
  const HttpRequestRecord* active = find(sent, "/service/v1/mvno/active");
  ASSERT_NE(active, nullptr);
  EXPECT_EQ(jsonOf(active->body), jsonOf(R"({"contractId":"5501","number":"89550000000000000012"})"));
  const HttpRequestRecord* sms = find(sent, "/service/v1/mvno/send-sms-email");
  ASSERT_NE(sms, nullptr);
  EXPECT_EQ(jsonOf(sms->body), jsonOf(R"({"phone":"5511912345678"})"));
}

}  // namespace

namespace {

// The sample configuration `file` pointed at the stand-in, played in the
// console emulator with the sample robot file, as docs/native-ivr.md's
// trial runs it; the emulator's lines.
std::vector<std::string> playRobot(const std::string& program, const std::string& file,
                                   const HttpStandIn& service, std::vector<std::string> arguments) {
  TempDirectory dir;
  writeConfiguration(dir, file, service);
  dir.write("robot.xml", exampleText("ivr/robot.xml"));
  std::vector<std::string> argv = {program, "-e", "-r", "robot.xml"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  AgiPeer peer(std::move(argv));
  peer.workingDirectory(dir.path()).timeoutSeconds(60);
  const AgiCall call = peer.run();
  EXPECT_EQ(call.exitStatus, 0) << call.errorOutput;
  return call.lines;
}

}  // namespace

// The outcomes docs/native-ivr.md shows for the example replies, reached in
// the emulator by the sample robot file's inputs.
TEST(ServiceReplySampleTest, SampleRobotFileHasTheIspInvoiceSent) {
  HttpStandIn service;
  const std::string plugin = "/service/v1/isp/ixc/7";
  service.on("GET", "/service/v1/ready", reply("ready.json"));
  service.on("GET", plugin + "/phone/" + kCaller, reply("isp-client.json"));
  service.on("POST", plugin + "/ticket", reply("isp-ticket.json"));
  service.on("POST", "/service/v1/recall/meta/search", HttpReply::json(200, "{}"));
  service.otherwise(HttpReply::json(200, "{}"));
  const std::vector<std::string> lines =
      playRobot(PROGRAM_ISP_IVR_QUELLBROOK, "ivr/isp-quellbrook.json", service, {"5000", "ivr.json"});
  EXPECT_TRUE(inOrder(lines, {"sayNumber 20", "sayNumber 12", "sayNumber 89", "sayNumber 90",
                              "input atendimento_referente_ao_boleto 1 5 " + std::string(kGold) + "Dorvik-u4-33 1",
                              "verbose Success on get from robot variable: atendimento_referente_ao_boleto -> 1",
                              "goTo orvane-isp 50011 1"}));
  const std::vector<HttpRequestRecord> sent = service.requests();
  const HttpRequestRecord* send = find(sent, plugin + "/send");
  ASSERT_NE(send, nullptr);
  EXPECT_EQ(jsonOf(send->body), jsonOf(R"({"document":"12345678901","contract":"3001","phone":"5511987654321"})"));
}

TEST(ServiceReplySampleTest, SampleRobotFileHasTheDorvikInvoiceSent) {
  HttpStandIn service;
  service.on("GET", "/service/v1/ready", reply("ready.json"));
  service.on("POST", "/service/v1/add-on/dorvik/phone", reply("dorvik-phone.json"));
  service.on("POST", "/service/v1/add-on/dorvik/client", reply("dorvik-client.json"));
  service.otherwise(HttpReply::json(200, "{}"));
  const std::vector<std::string> lines = playRobot(PROGRAM_DORVIK_IVR, "ivr/dorvik-ivr.json", service, {"ivr.json"});
  EXPECT_TRUE(inOrder(lines, {"sayNumber 20", "sayNumber 12", "sayNumber 89", "sayNumber 90",
                              "verbose Success on get from robot variable: atendimento_referente_ao_boleto -> 1",
                              "background " + std::string(kBusiness) + "Dorvik-u4-19",
                              "goTo orvane-dorvik reception 1"}));
  const std::vector<HttpRequestRecord> sent = service.requests();
  const HttpRequestRecord* delivery = find(sent, "/service/v1/add-on/dorvik/send-sms-email");
  ASSERT_NE(delivery, nullptr);
  EXPECT_EQ(jsonOf(delivery->body),
            jsonOf(R"({"document":"12345678000199","number":"120","phone":"5511987654321"})"));
}

TEST(ServiceReplySampleTest, SampleRobotFileActivatesTheMvnoSimCard) {
  HttpStandIn service;
  answerMvnoActivation(service);
  const std::vector<std::string> lines =
      playRobot(PROGRAM_DORVIK_MVNO_IVR, "ivr/dorvik-mvno-ivr.json", service, {"ivr.json"});
  EXPECT_TRUE(inOrder(lines, {"verbose Success on get from robot variable: mvno_main_menu -> 1",
                              "verbose Success on get from robot variable: mvno_sim_card -> 89550000000000000012",
                              "playback /etc/vexorn/orvane/audios/Dorvik-u4-nvmo-ativado"}));
  for (const std::string& line : lines) EXPECT_NE(line.compare(0, 5, "goTo "), 0) << line;
  const std::vector<HttpRequestRecord> sent = service.requests();
  const HttpRequestRecord* active = find(sent, "/service/v1/mvno/active");
  ASSERT_NE(active, nullptr);
  EXPECT_EQ(jsonOf(active->body), jsonOf(R"({"contractId":"5501","number":"89550000000000000012"})"));
}
