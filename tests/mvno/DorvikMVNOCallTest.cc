// Whole calls of dorvik-mvno-ivr, run as processes against the scripted AGI
// peer and the HTTP stand-in of the service->
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "AgiPeer.h"
#include "HttpStandIn.h"
#include "ServiceRequests.h"
#include "TempDirectory.h"

namespace {

// The prompt directory from which every expected Playback, Background and GET DATA line below is
// built.
const std::string kAudios = "/etc/vexorn/orvane/audios/";
// A 20-digit SIM number; the activation request and the sms.send event carry exactly these digits.
const char* const kSim = "89550000000000000001";

const std::string kFound = R"({"retorno": {"codigo": 0}, "contratos": [{"chip_icid": "", "numero_contrato": 8}]})";
const std::string kNothing = R"({"retorno": {"codigo": 0}, "contratos": [{"chip_icid": "1", "numero_contrato": 8}]})";
const std::string kEmpty = R"({"retorno": {"codigo": 0}, "contratos": []})";

// The timeout is given in seconds and sent in milliseconds, so input("Dorvik-u4-nvmo-menu", 5, 1)
// ends in " 5000 1".
std::string input(const std::string& prompt, int timeout, int digits) {
  return "GET DATA " + kAudios + prompt + " " + std::to_string(timeout * 1000) + " " + std::to_string(digits);
}
// An empty string scripts a read that timed out, answered as "200 result= (timeout)"; any other
// digits come back as the result.
AgiExchange answer(const std::string& digits) {
  return AgiExchange("GET DATA", digits.empty() ? "200 result= (timeout)" : "200 result=" + digits);
}
std::string playback(const std::string& name) { return "EXEC Playback \"" + kAudios + name + "\""; }
// mvno-ctx is the defaultContext that run writes into mvno.json, and every jump goes to priority
// 1.
std::string jump(const std::string& target) { return "EXEC Goto mvno-ctx," + target + ",1"; }

const std::string kMenu = input("Dorvik-u4-nvmo-menu", 5, 1);
const std::string kIntro = "EXEC Background \"" + kAudios + "Dorvik-u4-nvmo-intro\"";
const std::string kChecking = playback("Dorvik-u4-nvmo-03");

class DorvikMVNOCallTest : public ::testing::Test {
 protected:
  // A new stand-in that knows the caller's document and answers the
  // contract search with `contracts`.
  void serve(const std::string& contracts, const std::string& document = R"({"value": "12345678901"})") {
    service.reset(new HttpStandIn());
    service->on("POST", "/service/v1/logger", HttpReply::json(200, "{}"));
    // The document lookup is keyed by caller id 5511999990000, the default callerId of run.
    service->on("GET", "/service/v1/pabx/asterisk/variable/5511999990000/DORVIK_IVR_DOCUMENT",
               HttpReply::json(200, document));
    service->on("POST", "/service/v1/mvno/document", HttpReply::json(200, contracts));
  }

  // `callerId` null: the AGI environment names none.
  AgiCall run(std::vector<AgiExchange> script, const char* callerId = "5511999990000") {
    dir.write("mvno.json", R"({"orvane": ")" + service->baseUrl() +
                               R"(", "key": "k1", "defaultContext": "mvno-ctx", "debug": ")" +
                               dir.file("debug.log") + R"("})");
    // The config file is named relative to the working directory set on the next line; "mark::x:y"
    // is passed as a further argument.
    AgiPeer peer({MVNO_IVR_PROGRAM, "mvno.json", "mark::x:y"});
    peer.workingDirectory(dir.path()).timeoutSeconds(60);
    peer.environment("agi_version", "18.20.0");
    if (callerId != nullptr) peer.environment("agi_callerid", callerId);
    peer.environment("agi_channel", "SIP/100-1").environment("agi_uniqueid", "1700.42");
    peer.script(std::move(script));
    AgiCall call = peer.run();
    // EXPECT rather than ASSERT still returns the call for the caller's own checks; zero unused
    // exchanges means every scripted answer was read.
    EXPECT_EQ(call.exitStatus, 0) << call.errorOutput;
    EXPECT_EQ(call.unusedExchanges, 0u);
    // No answer and no hang-up, and nothing in the debug file.
    for (const std::string& line : call.commands()) {
      EXPECT_NE(line, "ANSWER");
      EXPECT_NE(line, "HANGUP");
    }
    EXPECT_EQ(dir.read("debug.log"), "");
    return call;
  }

  // Returns the logger events as strings such as "contract.search mvno", the form the tests
  // compare against.
  std::vector<std::string> events() const { return callEventsOf(*service); }

  // Paths of the requests, events included, in order.
  std::vector<std::string> paths() const {
    std::vector<std::string> result;
    for (const HttpRequestRecord& request : service->requests()) {
      if (request.path == "/service/v1/logger") {
        // Logger posts are shown as "event <type>", so the list shows where each event falls among
        // the API calls.
        result.push_back("event " + jsonOf(request.body)["eventType"].asString());
      } else {
        result.push_back(request.path);
      }
    }
    return result;
  }

  // Returns the first logger event of that type, or a null Json value if there is none, so a later
  // event of the same type is never seen.
  Json::Value event(const std::string& type) const {
    for (const HttpRequestRecord& request : service->requests()) {
      const Json::Value body = jsonOf(request.body);
      if (request.path == "/service/v1/logger" && body["eventType"] == type) return body;
    }
    return Json::Value();
  }

  std::unique_ptr<HttpStandIn> service;
  TempDirectory dir;
};

// One call of the menu test: the contract search reply, the caller's answers, and the AGI commands
// and events expected.
struct MenuCase {
  const char* name;
  std::string contracts;
  std::vector<AgiExchange> script;
  std::vector<std::string> commands;
  std::vector<std::string> events;  // after "contract.search"
};

}  // namespace

TEST_F(DorvikMVNOCallTest, MenuBranches) {
  const std::string backQuestion = input("MVNO_sem_chip", 6, 1);
  const std::string activeQuestion = input("MVNO_chip_ativo", 6, 1);
  // For example, "search failed" (result code 1) reads no input and jumps to *8281051. "menu 4"
  // times out once, so the menu plays twice. "menu 7" and three timeouts end without any forward.
  const std::vector<MenuCase> cases = {
      {"no contract, 1", kEmpty, {answer("1")}, {backQuestion, jump("*68666")}, {"forward *68666"}},
      {"no contract, 2", kEmpty, {answer("2")}, {backQuestion}, {}},
      {"no contract, nothing", kEmpty, {answer("")}, {backQuestion}, {}},
      {"search failed", R"({"retorno": {"codigo": 1}})", {}, {jump("*8281051")}, {"forward *8281051"}},
      {"nothing to activate, 1 then 1", kNothing, {answer("1"), answer("1")},
       {kMenu, activeQuestion, jump("*68666")}, {"forward *68666"}},
      {"nothing to activate, 1 then 9", kNothing, {answer("1"), answer("9")}, {kMenu, activeQuestion}, {}},
      {"menu 2", kFound, {answer("2")}, {kIntro, kMenu, jump("*68662")}, {"contract.found mvno", "forward *68662"}},
      {"menu 3", kFound, {answer("3")}, {kIntro, kMenu, jump("*68663")}, {"contract.found mvno", "forward *68663"}},
      {"menu 4", kNothing, {answer(""), answer("4")}, {kMenu, kMenu, jump("*68664")}, {"forward *68664"}},
      {"menu 5", kFound, {answer("5")}, {kIntro, kMenu, jump("*68665")}, {"contract.found mvno", "forward *68665"}},
      {"menu 7", kFound, {answer("7")}, {kIntro, kMenu}, {"contract.found mvno"}},
      {"menu never answered", kFound, {answer(""), answer(""), answer("")}, {kIntro, kMenu, kMenu, kMenu},
       {"contract.found mvno"}},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.name);
    serve(c.contracts);
    const AgiCall call = run(c.script);
    EXPECT_EQ(call.commands(), c.commands);
    std::vector<std::string> expected{"contract.search mvno"};
    expected.insert(expected.end(), c.events.begin(), c.events.end());
    EXPECT_EQ(events(), expected);
  }
}

TEST_F(DorvikMVNOCallTest, SimCardActivated) {
  serve(kFound);
  // A 500 status with result code 0 still counts as activated here, and the 404 sms reply with a
  // non-JSON body still produces the sms.send event.
  service->on("POST", "/service/v1/mvno/active",
              HttpReply::json(500, R"({"retorno": {"codigo": 0}, "NROtelefone": "5511988887777"})"));
  service->on("POST", "/service/v1/mvno/send-sms-email", HttpReply::json(404, "not read"));
  // The three bad answers are refused before the 25-digit one, whose first 20 digits equal kSim
  // and are what the activation sends.
  const std::string shortSim = "8955000000000000000";                 // 19 digits
  const std::string starred = "8955000000*000000000123";              // a '*' among the first 20
  const std::string longSim = std::string(kSim) + "99999";            // 25 digits
  const AgiCall call = run({answer("1"), answer(shortSim), answer(starred), answer(""), answer(longSim)});
  // Each SIM ask is followed by the checking prompt; the first ask uses prompt 01, the second 02,
  // and later ones 04.
  EXPECT_EQ(call.commands(), (std::vector<std::string>{
                                 kIntro, kMenu,
                                 input("Dorvik-u4-nvmo-01", 30, 20), kChecking,
                                 input("Dorvik-u4-nvmo-02", 30, 20), kChecking,
                                 input("Dorvik-u4-nvmo-04", 30, 20), kChecking,
                                 input("Dorvik-u4-nvmo-04", 30, 20), kChecking,
                                 playback("Dorvik-u4-nvmo-ativado"),
                             }));
  EXPECT_TRUE(call.wrote("VERBOSE \"Chip dorvik reconhecido 8955000000000000000 com menos de 20 caracteres\" 1"));
  EXPECT_TRUE(call.wrote("VERBOSE \"Chip dorvik reconhecido 8955000000000000000 com menos de 20 caracteres\" 1"));
  EXPECT_TRUE(call.wrote("VERBOSE \"Contrato MVNO encontrado: 8\" 1"));
  EXPECT_TRUE(call.wrote("VERBOSE \"Ativacao remota do simCard 89550000000000000001\" 1"));
  EXPECT_EQ(paths(), (std::vector<std::string>{
                         "/service/v1/pabx/asterisk/variable/5511999990000/DORVIK_IVR_DOCUMENT",
                         "event contract.search", "/service/v1/mvno/document", "event contract.found",
                         "/service/v1/mvno/active", "event activated", "/service/v1/mvno/send-sms-email",
                         "event sms.send"}));
  for (const HttpRequestRecord& request : service->requests()) {
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("PreAuthorization"), "Bearer k1");
  }
  // Index 4 is /mvno/active in the path list above; the contract id is sent as the string "8".
  EXPECT_EQ(service->requests()[4].body, "{\"contractId\":\"8\",\"number\":\"89550000000000000001\"}\n");
  // Index 6 is the sms post, addressed to the NROtelefone from the activation reply.
  EXPECT_EQ(service->requests()[6].body, "{\"phone\":\"5511988887777\"}\n");
  const Json::Value sms = event("sms.send");
  EXPECT_EQ(sms["eventModule"], "ivr.dorvik.mvno");
  EXPECT_EQ(sms["destination"], "mvno");
  EXPECT_EQ(sms["data1"], "12345678901");
  EXPECT_EQ(sms["data2"], "8");
  EXPECT_EQ(sms["data3"], kSim);
  EXPECT_EQ(sms["data4"], "5511988887777");
  EXPECT_FALSE(sms.isMember("data5"));
}

TEST_F(DorvikMVNOCallTest, SimCardRefusedOpensATicket) {
  // 300 characters, multi-byte ones around the cut.
  std::string message(254, 'm');
  for (int n = 0; n < 46; ++n) message += "\xC3\xA7";
  serve(kFound);
  service->on("POST", "/service/v1/mvno/active",
              HttpReply::json(200, R"({"retorno": {"codigo": 3, "mensagem": ")" + message + R"("}})"));
  // The ticket request fails at the connection, yet the call still forwards to *8281051.
  service->on("POST", "/service/v1/mvno/ticket", HttpReply::dropConnection());
  const AgiCall call = run({answer("1"), answer(kSim)});
  EXPECT_EQ(call.commands(), (std::vector<std::string>{kIntro, kMenu, input("Dorvik-u4-nvmo-01", 30, 20), kChecking,
                                                       jump("*8281051")}));
  EXPECT_TRUE(call.wrote("VERBOSE \"Falha ao ativar simCard 89550000000000000001 para o contrato 8 documento "
                         "12345678901, aberto chamado e enviado para tratativa humana: (" + message + ")\" 1"));
  EXPECT_EQ(paths(), (std::vector<std::string>{
                         "/service/v1/pabx/asterisk/variable/5511999990000/DORVIK_IVR_DOCUMENT",
                         "event contract.search", "/service/v1/mvno/document", "event contract.found",
                         "/service/v1/mvno/active", "event activation-fail", "event ticket.opened",
                         "/service/v1/mvno/ticket", "event forward"}));
  // The message is cut at 256 characters, not bytes: 254 'm' plus two whole "ç", which is 258
  // bytes.
  EXPECT_EQ(event("activation-fail")["data4"], message.substr(0, 254) + "\xC3\xA7\xC3\xA7");
  EXPECT_EQ(event("ticket.opened")["data3"], kSim);
  EXPECT_EQ(event("forward")["destination"], "*8281051");
  // Index 7 is the ticket post, which follows the ticket.opened event.
  EXPECT_EQ(service->requests()[7].body, "{\"contractId\":\"8\"}\n");

  // A reply without a result code is refused with an empty message.
  serve(kFound);
  service->on("POST", "/service/v1/mvno/active", HttpReply::json(200, "{}"));
  const AgiCall empty = run({answer("1"), answer(kSim)});
  EXPECT_EQ(empty.commands().back(), jump("*8281051"));
  EXPECT_EQ(event("activation-fail")["data4"], "");
}

// The text message reads no reply; but one that ends on a redirect not
// followed (it would take the credential to another host) is no reply,
// even without a body.
TEST_F(DorvikMVNOCallTest, SmsRedirectedAwayFails) {
  HttpStandIn other("127.0.0.2");
  serve(kFound);
  service->on("POST", "/service/v1/mvno/active",
              HttpReply::json(200, R"({"retorno": {"codigo": 0}, "NROtelefone": "5511988887777"})"));
  service->on("POST", "/service/v1/mvno/send-sms-email", HttpReply::redirect(307, other.url("/sms")));
  const AgiCall call = run({answer("1"), answer(kSim)});
  EXPECT_EQ(other.requestCount(), 0u);
  const std::vector<std::string> texts = call.verboseTexts();
  const auto notice = std::find(texts.begin(), texts.end(),
                                "redirect to another origin not followed: " + other.url("/sms"));
  ASSERT_NE(notice, texts.end()) << ::testing::PrintToString(texts);
  // The failure notice must come right after the redirect notice.
  ASSERT_NE(notice + 1, texts.end());
  EXPECT_EQ(*(notice + 1), "failure on send sms to 5511988887777, no reply from orvane-rest");
  EXPECT_EQ(paths().back(), "/service/v1/mvno/send-sms-email");  // no "sms.send" event
}

TEST_F(DorvikMVNOCallTest, CallerGoneDuringTheSimNumber) {
  struct Case {
    const char* name;
    std::vector<AgiExchange> script;
    size_t asks;
  };
  const Case cases[] = {
      {"hang-up", {answer("1"), answer("123"), answer("-1")}, 2},
      {"dead channel", {answer("1"), AgiExchange("GET DATA", "511 Command Not Permitted on a dead channel")}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    serve(kFound);
    const AgiCall call = run(c.script);
    // This prefix matches the 01, 02 and 04 SIM prompts but not the menu.
    const std::string simAsk = "GET DATA " + kAudios + "Dorvik-u4-nvmo-0";
    size_t asks = 0;
    for (const std::string& line : call.commands()) asks += line.compare(0, simAsk.size(), simAsk) == 0;
    EXPECT_EQ(asks, c.asks);
    // The call ends right after the read that found the caller gone.
    EXPECT_EQ(call.commands().back(), input(c.asks == 1 ? "Dorvik-u4-nvmo-01" : "Dorvik-u4-nvmo-02", 30, 20));
    // No activation or forward event follows once the caller is gone.
    EXPECT_EQ(events(), (std::vector<std::string>{"contract.search mvno", "contract.found mvno"}));
  }
}

TEST_F(DorvikMVNOCallTest, SimNumberAskedAtMostTwentyTimes) {
  serve(kFound);
  // Silence and numbers too short, by turns.
  std::vector<AgiExchange> script{answer("1")};
  std::vector<std::string> expected{kIntro, kMenu};
  // Odd asks time out and even asks answer a 3-digit number; after 20 failed asks there is no
  // 21st, and the limit is logged.
  for (int ask = 1; ask <= 20; ++ask) {
    script.push_back(answer(ask % 2 == 0 ? "123" : ""));
    const char* prompt = ask == 1 ? "Dorvik-u4-nvmo-01" : ask == 2 ? "Dorvik-u4-nvmo-02" : "Dorvik-u4-nvmo-04";
    expected.push_back(input(prompt, 30, 20));
    expected.push_back(kChecking);
  }
  const AgiCall call = run(script);
  EXPECT_EQ(call.commands(), expected);
  EXPECT_TRUE(call.wrote("VERBOSE \"Failure on read the SIM card number: limit of 20 attempts reached\" 1"));
  EXPECT_EQ(events(), (std::vector<std::string>{"contract.search mvno", "contract.found mvno"}));
}

TEST_F(DorvikMVNOCallTest, FailedDocumentEndsTheCallWithoutEvents) {
  // A document reply without "value" ends the call before any command or event, and its "message"
  // is logged.
  serve(kFound, R"({"message": "documento ausente"})");
  const AgiCall call = run({});
  EXPECT_TRUE(call.commands().empty());
  EXPECT_TRUE(call.wrote("VERBOSE \"documento ausente\" 1"));
  EXPECT_TRUE(events().empty());

  serve(kFound);
  // With no caller id, not even the document lookup is requested.
  const AgiCall anonymous = run({}, nullptr);
  EXPECT_TRUE(anonymous.commands().empty());
  EXPECT_EQ(service->requestCount(), 0u);
}

TEST_F(DorvikMVNOCallTest, CallerIdIsOnePathSegment) {
  const struct {
    const char* callerId;
    const char* segment;
  } cases[] = {{"..", "%2E%2E"}, {".", "%2E"}, {"55 11/9?x#y", "55%2011%2F9%3Fx%23y"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.callerId);
    serve(kFound);
    // No answers are scripted; only the first request, the document lookup, is checked.
    run({}, c.callerId);
    ASSERT_GE(service->requestCount(), 1u);
    EXPECT_EQ(service->requests()[0].target,
              "/service/v1/pabx/asterisk/variable/" + std::string(c.segment) + "/DORVIK_IVR_DOCUMENT");
  }
}

TEST_F(DorvikMVNOCallTest, EmulatorCallFromARobotFile) {
  serve(kFound);
  // This test does not go through run(), so the config is written here, without a debug file.
  dir.write("mvno.json", R"({"orvane": ")" + service->baseUrl() + R"(", "key": "k1", "defaultContext": "mvno-ctx"})");
  dir.write("robot.xml", R"(<orvane-agi><inputs><input variable="mvno_main_menu" value="3"/></inputs>
      <agis><agi variable="agi_callerid" value="5511999990000"/><agi variable="agi_uniqueid" value="1700.42"/>
            <agi variable="agi_channel" value="SIP/100-1"/></agis></orvane-agi>)");
  // With -e and -r robot.xml, the agi_ variables and the menu answer 3 come from robot.xml rather
  // than from a scripted peer.
  AgiPeer peer({MVNO_IVR_PROGRAM, "-e", "-r", "robot.xml", "mvno.json"});
  peer.workingDirectory(dir.path()).timeoutSeconds(60).endEnvironmentWithEof();
  const AgiCall call = peer.run();
  EXPECT_EQ(call.exitStatus, 0) << call.errorOutput;
  // Commands appear in the program's own text form rather than as AGI lines, e.g. "input" for the
  // menu read and "goTo" for the jump.
  EXPECT_TRUE(call.wrote("input mvno_main_menu 1 5 /etc/vexorn/orvane/audios/Dorvik-u4-nvmo-menu 3"));
  EXPECT_EQ(call.lines.back(), "verbose Player finished by dorvik-mvno");
  EXPECT_TRUE(call.wrote("goTo mvno-ctx *68663 1"));
  // The robot's answer 3 forwards to *68663, as in the "menu 3" case.
  EXPECT_EQ(events(), (std::vector<std::string>{"contract.search mvno", "contract.found mvno", "forward *68663"}));
}
