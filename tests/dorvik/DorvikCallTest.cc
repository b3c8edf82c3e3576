// Whole calls of dorvik-ivr and brantoke-ivr, run as processes against the
// scripted AGI peer and the HTTP stand-in of the service->
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "AgiPeer.h"
#include "HttpStandIn.h"
#include "ServiceRequests.h"
#include "TempDirectory.h"

namespace {

// One build of the IVR program under test. `module` names the test instantiation and must appear
// in the verbose "Player is a native ivr module by" text. `program` is the executable given to
// AgiPeer. `prefix` and `phonePath` form the request paths the tests expect.
struct Build {
  const char* module;
  const char* program;
  const char* prefix;     // path of the build's own endpoints
  const char* phonePath;  // the client search by phone
};

// Lets gtest print a Build parameter as its module name, so failure messages and traces name the
// build instead of dumping raw bytes.
void PrintTo(const Build& build, std::ostream* out) { *out << build.module; }

// Every TEST_P below runs once per entry through INSTANTIATE_TEST_SUITE_P. The phone search path
// is kept separately because the second build's path ends in "/document", not "/phone", so tests
// use phonePath rather than path("/phone").
const Build kBuilds[] = {
    {"dorvik", DORVIK_IVR_PROGRAM, "/service/v1/add-on/dorvik", "/service/v1/add-on/dorvik/phone"},
    {"brantoke", BRANTOKE_IVR_PROGRAM, "/service/v1/varnick", "/service/v1/varnick/document"},
};

// kPhone is set as agi_callerid and expected back in DORVIK_IVR_PHONE, in the client search body
// and in the retry-limit event. kCpf is the document that clientByPhone's phone search returns and
// that the selected event carries as data1.
const char* const kPhone = "5511999990000";
const char* const kCpf = "12345678901";
// Prefix of every audio path built by prompt and input. The greeting test in commands spells the
// same prefix out literally, so both must change together.
const char* const kAudios = "/etc/vexorn/orvane/audios/";

// Expected Background command for a prompt, with the path in quotes; for example
// prompt("Dorvik-u4-27") gives EXEC Background "/etc/vexorn/orvane/audios/Dorvik-u4-27".
std::string prompt(const std::string& name) { return "EXEC Background \"" + std::string(kAudios) + name + "\""; }
// Expected GET DATA command, with the timeout given in seconds and written in milliseconds and no
// quotes around the path; for example input("Dorvik-u4-05", 7, 14) gives "GET DATA
// /etc/vexorn/orvane/audios/Dorvik-u4-05 7000 14".
std::string input(const std::string& name, int timeout, int digits) {
  return "GET DATA " + std::string(kAudios) + name + " " + std::to_string(timeout * 1000) + " " +
         std::to_string(digits);
}
// Scripted reply to the next GET DATA. Empty digits stand for a caller who typed nothing and yield
// "200 result= (timeout)"; answer("2") yields "200 result=2".
AgiExchange answer(const std::string& digits) {
  return AgiExchange("GET DATA", digits.empty() ? "200 result= (timeout)" : "200 result=" + digits);
}

class DorvikCallTest : public ::testing::TestWithParam<Build> {
 protected:
  // Installs the default replies before each test, so tests with a single call only add their own
  // routes on top.
  void SetUp() override { fresh(); }

  // A new stand-in with the replies every call needs: routes only add
  // replies, so each call of a table starts from here.
  void fresh(const std::string& ready = R"({"state": "ready"})", const std::string& recall = "{}") {
    service.reset(new HttpStandIn());
    service->on("POST", "/service/v1/logger", HttpReply::json(200, "{}"));
    service->on("GET", "/service/v1/ready", HttpReply::json(200, ready));
    // The recall register route answers 202, not 200, like the other default routes do.
    service->on("POST", "/service/v1/recall/meta/register", HttpReply::json(202, "{}"));
    // RecallAndExpiredInvoiceForward passes an "attempt" member here to send the call to the
    // recall queue; the default "{}" has none.
    service->on("POST", "/service/v1/recall/meta/search", HttpReply::json(200, recall));
    service->on("POST", "/service/v1/integration/log", HttpReply::json(200, "{}"));
  }

  // Joins the build's own prefix with an endpoint; for the first build, path("/client") gives
  // "/service/v1/add-on/dorvik/client".
  std::string path(const char* endpoint) const { return std::string(GetParam().prefix) + endpoint; }

  // The caller is found by phone and the document search answers `client`.
  void clientByPhone(const std::string& client) {
    // The phone search answers with kCpf's digits, so the client search and the three Set commands
    // that follow all use 12345678901.
    service->on("POST", GetParam().phonePath, HttpReply::json(200, R"({"document": "12345678901"})"));
    service->on("POST", path("/client"), HttpReply::json(200, client));
  }

  // Writes ivr.json again on every call, either the default or the given text, then runs the
  // program with it as its argument. A failed exit is reported with EXPECT rather than ASSERT, so
  // the call is still returned and the caller's checks still run.
  AgiCall run(std::vector<AgiExchange> script = {}, const std::string& configuration = "") {
    dir.write("ivr.json", configuration.empty() ? defaultConfiguration() : configuration);
    AgiPeer peer({GetParam().program, "ivr.json", "mark::header-varnick:v9"});
    peer.workingDirectory(dir.path()).timeoutSeconds(60);
    peer.environment("agi_version", "18.20.0");
    // Clearing withCallerId leaves agi_callerid out of the environment altogether;
    // CallWithoutCallerIdAsksAtOnce relies on this.
    if (withCallerId) peer.environment("agi_callerid", kPhone);
    peer.environment("agi_channel", "SIP/100-1")
        .environment("agi_uniqueid", "1700.42");
    // Each exchange answers one command. Exchanges left over are counted in unusedExchanges, which
    // must be zero, so every case's script has to be consumed exactly.
    peer.script(std::move(script));
    AgiCall call = peer.run();
    EXPECT_EQ(call.exitStatus, 0) << call.errorOutput;
    EXPECT_EQ(call.unusedExchanges, 0u);
    return call;
  }

  std::string defaultConfiguration() const {
    return R"({"orvane": ")" + service->baseUrl() + R"(", "key": "k1", "token": "t1",
      "defaultContext": "dorvik-ctx", "debug": ")" + dir.file("debug.log") + R"(",
      "profile": {"route": [{"destinations": {"sac_geral": "2000"}},
                            {"variables": {"description": "pj", "values": [{"mark": "type", "value": "pj"}]},
                             "destinations": {"ura_padrao": "1300"}}]}})";
  }

  // The call's commands, the greeting (which depends on the clock) written
  // as "<greeting>".
  static std::vector<std::string> commands(const AgiCall& call) {
    // The greeting file name is this prefix plus one digit from 1 to 3 and the closing quote,
    // which is why the match below requires exactly two extra characters.
    const std::string greeting = "EXEC Background \"/etc/vexorn/orvane/audios/Dorvik-u4-0";
    std::vector<std::string> result;
    for (const std::string& line : call.commands()) {
      // For example, "...Dorvik-u4-02\"" matches, with size plus 2, digit '2' and a final quote.
      // prompt("Dorvik-u4-09") does not match, because '9' is out of range, so later prompts are
      // compared literally.
      const bool isGreeting = line.size() == greeting.size() + 2 && line.compare(0, greeting.size(), greeting) == 0 &&
                              line[greeting.size()] >= '1' && line[greeting.size()] <= '3' && line.back() == '"';
      result.push_back(isGreeting ? "<greeting>" : line);
    }
    return result;
  }

  std::vector<std::string> events() const { return callEventsOf(*service); }

  // Returns the body of the first logger request whose eventType equals `type`, or an empty
  // Json::Value when there is none, so a missing event shows up as a failed comparison.
  Json::Value event(const std::string& type) const {
    for (const HttpRequestRecord& request : service->requests()) {
      const Json::Value body = jsonOf(request.body);
      if (request.path == "/service/v1/logger" && body["eventType"] == type) return body;
    }
    return Json::Value();
  }

  // Method and path of every non-logger request, in recorded order. The expected lists therefore
  // fix the order of the service calls as well as the set of calls.
  std::vector<std::string> servicePaths() const {
    std::vector<std::string> result;
    for (const HttpRequestRecord& request : service->requests()) {
      if (request.path != "/service/v1/logger") result.push_back(request.method + " " + request.path);
    }
    return result;
  }

  std::unique_ptr<HttpStandIn> service;
  TempDirectory dir;
  bool withCallerId = true;
};

}  // namespace

// The name generator appends the module to each test name, for example
// Builds/DorvikCallTest.X/dorvik.
INSTANTIATE_TEST_SUITE_P(Builds, DorvikCallTest, ::testing::ValuesIn(kBuilds),
                         [](const ::testing::TestParamInfo<Build>& info) { return std::string(info.param.module); });

TEST_P(DorvikCallTest, CallerFoundByPhoneIsForwardedToTheProfileTarget) {
  // A single contract whose pausadoSemPendencia is true. The profile's route sends the call to
  // 2000, and the debug file must then hold "Pausado sem pendencia".
  clientByPhone(R"({"localizado": 1, "classificacao": 4,
                    "contratos": [{"numeroContrato": 9001, "enderecoNumero": "12", "pausadoSemPendencia": true}]})");
  const AgiCall call = run();

  // ANSWER is issued both before and after the greeting; the whole command sequence is compared,
  // so an extra command in either build fails the test.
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
  // No "not-found" event is expected, since the phone search identified the caller.
  EXPECT_EQ(events(), (std::vector<std::string>{"authenticated main", "found main", "selected main", "forward 2000"}));
  // The recall register and the recall search come after the integration log, at the end of the
  // call.
  EXPECT_EQ(servicePaths(), (std::vector<std::string>{
                                "GET /service/v1/ready",
                                "POST " + std::string(GetParam().phonePath),
                                "POST " + path("/client"),
                                "POST /service/v1/integration/log",
                                "POST /service/v1/recall/meta/register",
                                "POST /service/v1/recall/meta/search",
                            }));
  // Every recorded request carries the configuration's key as a Bearer PreAuthorization header.
  // Logger requests have no Addon-Varnick value and are the only ones with a Content-Type header.
  for (const HttpRequestRecord& request : service->requests()) {
    SCOPED_TRACE(request.path);
    EXPECT_EQ(request.header("PreAuthorization"), "Bearer k1");
    const bool event = request.path == "/service/v1/logger";
    EXPECT_EQ(request.header("Addon-Varnick"), event ? "" : "v9");
    EXPECT_EQ(request.hasHeader("Content-Type"), event);
  }
  // The selected event holds the document as data1 and the contract number 9001 as the text
  // "9001".
  const Json::Value selected = event("selected");
  EXPECT_EQ(selected["eventModule"], "ivr.dorvik");
  EXPECT_EQ(selected["data1"], kCpf);
  EXPECT_EQ(selected["data2"], "9001");
  EXPECT_EQ(selected["channel"], "SIP/100-1");
  // The debug file holds the message alone, with no line ending.
  EXPECT_EQ(dir.read("debug.log"), "Pausado sem pendencia");
}

namespace {

// The commands after the identification of the caller.
std::vector<std::string> afterIdentification(const std::vector<std::string>& commands) {
  // The first command beginning with these 19 characters is the VEXORN_API_ID Set, the last of the
  // three Set commands. The commands after it are returned, or an empty list when no such command
  // occurs.
  for (size_t n = 0; n < commands.size(); ++n) {
    if (commands[n].compare(0, 19, "EXEC Set \"VEXORN_AP") == 0) {
      return std::vector<std::string>(commands.begin() + n + 1, commands.end());
    }
  }
  return {};
}

// One contract flag with the commands expected after identification and the message expected in
// the debug file.
struct FlagCase {
  const char* contract;
  std::vector<std::string> tail;  // commands after the identification
  const char* message;            // written to the debug file
};

}  // namespace

TEST_P(DorvikCallTest, SituationsWithoutMenuForwardAtOnce) {
  // The contract JSON is inserted into the client's contract list. The expected results show that
  // a string "0" and a float 0.0 still count as set flags, while null, -1 and 0 do not.
  const FlagCase cases[] = {
      {R"({"pausadoSemPendencia": true})", {"EXEC Goto dorvik-ctx,2000,1"}, "Pausado sem pendencia"},
      {R"({"pausadoComPendencia": 1})", {"EXEC Goto dorvik-ctx,2000,1"}, "Pausado com pendencia"},
      {R"({"canceladoComDebito": 1})", {"EXEC Goto dorvik-ctx,fila_cobranca,1"}, "Cancelado com debito"},
      {R"({"canceladoSemDebito": 1})", {"EXEC Goto dorvik-ctx,fila_comercial,1"}, "Cancelado sem debito"},
      {R"({"aguardandoComPendencia": "0"})", {"EXEC Goto dorvik-ctx,fila_cobranca,1"}, "Aguardando e com pendencia"},
      {R"({"aguardandoSemPendencia": 0.0})",
       {prompt("Dorvik-u4-27"), "EXEC Goto dorvik-ctx,2000,1"},
       "Aguardando e sem pendencia"},
      {R"({"semStatusComPendencia": 2})", {"EXEC Goto dorvik-ctx,fila_cobranca,1"}, "Sem status e com pendencia"},
      {R"({"semStatusSemPendencia": 1})", {"EXEC Goto dorvik-ctx,ura_padrao,1"}, "Sem status e sem pendencia"},
      {R"({"contaVencida": 1})", {"EXEC Goto dorvik-ctx,2000,1"}, "Expired account"},
      // A null or non-positive integer flag is not set.
      {R"({"conectadoAtivoSemPendencia": null, "pausadoSemPendencia": -1, "contaVencida": 0})",
       {"EXEC Goto dorvik-ctx,ura_padrao,1"},
       "Situacao nao disponivel"},
      // An array flag is set: the no-debt menu, without upcoming invoices.
      {R"({"conectadoAtivoSemPendencia": [], "pausadoSemPendencia": 1})",
       {"EXEC Goto dorvik-ctx,ura_padrao,1"},
       "CPF ou CNPJ 12345678901 sem debito e sem fatura a vencer"},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.contract);
    fresh();
    clientByPhone(std::string(R"({"localizado": 1, "contratos": [)") + c.contract + "]}");
    const AgiCall call = run();
    EXPECT_EQ(afterIdentification(commands(call)), c.tail);
    EXPECT_EQ(dir.read("debug.log"), c.message);
    std::remove(dir.file("debug.log").c_str());
  }
}

// The phone search finds no document, so the caller is asked whether they are a client (answer
// "2") and then types the document.
TEST_P(DorvikCallTest, IdentificationByTypedDocument) {
  struct Case {
    const char* document;
    const char* target;  // of "ura_padrao": the profile maps it for pj only
  };
  // An 11-digit document keeps ura_padrao, while the 14-digit one takes the profile's pj route to
  // 1300.
  const Case cases[] = {{"12345678901", "ura_padrao"}, {"12345678000199", "1300"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    fresh();
    service->on("POST", GetParam().phonePath, HttpReply::json(200, "{}"));
    service->on("POST", path("/client"),
               HttpReply::json(200, R"({"localizado": 1, "contratos": [{"semStatusSemPendencia": 1}]})"));
    // The first answer replies to the one-digit question (Dorvik-u4-04, 5 s); the second replies
    // to the 14-digit document question (Dorvik-u4-05, 7 s).
    const AgiCall call = run({answer("2"), answer(c.document)});
    EXPECT_EQ(commands(call), (std::vector<std::string>{
                                  "ANSWER",
                                  "<greeting>",
                                  "ANSWER",
                                  input("Dorvik-u4-04", 5, 1),
                                  input("Dorvik-u4-05", 7, 14),
                                  "EXEC Set \"DORVIK_IVR_DOCUMENT=" + std::string(c.document) + "\"",
                                  "EXEC Set \"DORVIK_IVR_PHONE=5511999990000\"",
                                  "EXEC Set \"VEXORN_API_ID=" + std::string(c.document) + "\"",
                                  "EXEC Goto dorvik-ctx," + std::string(c.target) + ",1",
                              }));
    const std::vector<std::string> verbose = call.verboseTexts();
    EXPECT_NE(std::find(verbose.begin(), verbose.end(), "Documento nao foi encontrado"), verbose.end());
    // The expected text keeps two spaces after "tentativa 0," and counts attempts from 0.
    EXPECT_NE(std::find(verbose.begin(), verbose.end(),
                        "solicitando documento, tentativa 0,  digitado: '" + std::string(c.document) + "'"),
              verbose.end());
    const std::vector<HttpRequestRecord> requests = service->requests();
    const auto search = std::find_if(requests.begin(), requests.end(),
                                     [&](const HttpRequestRecord& r) { return r.path == path("/client"); });
    ASSERT_NE(search, requests.end());
    // The search body is compared as parsed JSON, so member order and spacing do not matter, but
    // both document and phone must be present.
    EXPECT_EQ(jsonOf(search->body), jsonOf(std::string(R"({"document": ")") + c.document +
                                         R"(", "phone": "5511999990000"})"));
    EXPECT_EQ(events(), (std::vector<std::string>{"authenticated main", "found main", "selected main",
                                                  "forward " + std::string(c.target)}));
  }
}

// Cases in which no client is identified, each ending in a forward and a "not-found" event.
TEST_P(DorvikCallTest, UnidentifiedCallers) {
  struct Case {
    const char* name;
    const char* ready;
    std::vector<AgiExchange> script;
    const char* target;
    const char* message;
  };
  // Each case stores this very pointer as its message, which the pointer comparison below relies
  // on.
  const char* const kNotFound = "CPF ou CNPJ informado, mas nao foi localizado client";
  const Case cases[] = {
      {"new customer", R"({"state": "ready"})", {answer("1")}, "fila_comercial", "Fila comercial"},
      {"no answer", R"({"state": "ready"})", {answer(""), answer("9"), answer("")}, "sem_identificacao",
       "Nao informou se e cliente, limite de tentativas atingido"},
      {"service not ready", R"({"state": "down"})", {answer("2")}, "ura_padrao",
       "Informou que e cliente, mas o oauth2 falhou"},
      // The whole text is compared: a NUL inside it is no "ready".
      {"ready with a NUL inside", R"({"state": "ready\u0000junk"})", {answer("2")}, "ura_padrao",
       "Informou que e cliente, mas o oauth2 falhou"},
      {"documents not found", R"({"state": "ready"})",
       {answer("3"), answer("2"), answer(""), answer("111"), answer("222")}, "sem_identificacao", kNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh(c.ready);
    // The phone search has its connection dropped and the client search answers localizado 0, so
    // every typed document is also not found.
    service->on("POST", GetParam().phonePath, HttpReply::dropConnection());
    service->on("POST", path("/client"), HttpReply::json(200, R"({"localizado": 0})"));
    const AgiCall call = run(c.script);
    // Only the final forward is compared, because the commands before it differ from case to case.
    EXPECT_EQ(commands(call).back(), "EXEC Goto dorvik-ctx," + std::string(c.target) + ",1");
    EXPECT_EQ(dir.read("debug.log"), c.message);
    std::remove(dir.file("debug.log").c_str());
    // The "forward" event comes before "not-found" in every case.
    std::vector<std::string> expected{"authenticated main", "forward " + std::string(c.target), "not-found main"};
    // This compares pointers: only the case whose message is kNotFound itself takes this branch.
    if (c.message == kNotFound) {
      expected.insert(expected.begin() + 1, "retry-limits-reached main");
      // After the answers "3" and "2" to the client question, the three document answers "", "111"
      // and "222" are used up. The limit event carries the last one, "222", with the phone.
      const Json::Value limits = event("retry-limits-reached");
      EXPECT_EQ(limits["data1"], "222");
      EXPECT_EQ(limits["data2"], kPhone);
      const std::vector<std::string> all = commands(call);
      // The last five commands: the first document question, two repeats with the Dorvik-u4-07
      // prompt, the Dorvik-u4-08 prompt and the forward.
      EXPECT_EQ(std::vector<std::string>(all.end() - 5, all.end()),
                (std::vector<std::string>{input("Dorvik-u4-05", 7, 14), input("Dorvik-u4-07", 7, 14),
                                          input("Dorvik-u4-07", 7, 14), prompt("Dorvik-u4-08"),
                                          "EXEC Goto dorvik-ctx,sem_identificacao,1"}));
    }
    EXPECT_EQ(events(), expected);
    // The verbose text is checked as the exact AGI line, including its quotes and level 1.
    EXPECT_TRUE(call.wrote("VERBOSE \"Cliente nao localizado\" 1"));
  }
}

TEST_P(DorvikCallTest, FailedSearchIsRepeatedWithoutAskingAgain) {
  // The phone's document is no text: the first search is the typed one.
  service->on("POST", GetParam().phonePath, HttpReply::json(200, R"({"document": 5})"));
  // Two replies are registered on one path. The checks below expect the first search to fail and
  // the second to find the paused contract.
  service->on("POST", path("/client"), HttpReply::dropConnection());
  service->on("POST", path("/client"),
             HttpReply::json(200, R"({"localizado": 1, "contratos": [{"pausadoComPendencia": 1}]})"));
  const AgiCall call = run({answer("2"), answer("12345678901")});
  const std::vector<std::string> verbose = call.verboseTexts();
  EXPECT_NE(std::find(verbose.begin(), verbose.end(), "Falha ao recuperar cliente no orvane pelo cpf: 12345678901"),
            verbose.end());
  // "tentativa 1" with the same digits, and a script with only two answers, show that the search
  // was repeated without another GET DATA.
  EXPECT_NE(std::find(verbose.begin(), verbose.end(), "solicitando documento, tentativa 1,  digitado: '12345678901'"),
            verbose.end());
  EXPECT_EQ(commands(call).back(), "EXEC Goto dorvik-ctx,2000,1");
  EXPECT_EQ(dir.read("debug.log"), "Pausado com pendencia");
}

TEST_P(DorvikCallTest, RecallAndExpiredInvoiceForward) {
  // The recall search answers attempt 0, so the call goes to fila_rechamada with RECALL_ATTEMPT
  // set, and no "selected" event is sent.
  fresh(R"({"state": "ready"})", R"({"attempt": 0})");
  clientByPhone(R"({"localizado": 1, "contratos": [{"pausadoComPendencia": 1}]})");
  AgiCall call = run();
  EXPECT_EQ(afterIdentification(commands(call)),
            (std::vector<std::string>{"EXEC Set \"RECALL_ATTEMPT=0\"", "EXEC Goto dorvik-ctx,fila_rechamada,1"}));
  EXPECT_EQ(events(), (std::vector<std::string>{"authenticated main", "found main", "forward fila_rechamada"}));

  // With attempt given as the text "1", the call takes the contract path instead of the recall
  // queue.
  fresh(R"({"state": "ready"})", R"({"attempt": "1"})");
  // The first run's debug message is discarded unchecked, so the read below sees only the second
  // run's message.
  std::remove(dir.file("debug.log").c_str());
  // faturaExpirada 0 with a contratoExpirado member leads to the Dorvik-u4-34 prompt and
  // fila_cobranca. The selected event then carries that contract's "77" rather than a number from
  // "contratos".
  clientByPhone(R"({"localizado": 1, "faturaExpirada": 0, "contratoExpirado": {"numeroContrato": "77"},
                    "contratos": [{"pausadoComPendencia": 1}]})");
  call = run();
  EXPECT_EQ(afterIdentification(commands(call)),
            (std::vector<std::string>{prompt("Dorvik-u4-34"), "EXEC Goto dorvik-ctx,fila_cobranca,1"}));
  EXPECT_EQ(events(), (std::vector<std::string>{"authenticated main", "found main", "selected main",
                                                "empty-barcode main", "forward fila_cobranca"}));
  EXPECT_EQ(event("selected")["data2"], "77");
  EXPECT_EQ(dir.read("debug.log"), "Fatura sem linha digitavel");
}

TEST_P(DorvikCallTest, ContractChoice) {
  // An address is spoken as its leading digits only.
  const std::string two = R"("contratos": [{"enderecoNumero": "12 casa 3", "pausadoSemPendencia": 1},
                                           {"enderecoNumero": "A12", "canceladoSemDebito": 1}])";
  // One pass of the two-contract menu. Each address is followed by its option number (1, then 2),
  // and the pass ends in a one-digit GET DATA with a beep and a 5-second timeout.
  const std::vector<std::string> menu{prompt("Dorvik-u4-09"), "SAY NUMBER 12 #", prompt("Dorvik-u4-10"),
                                      "SAY NUMBER 1 #",       prompt("Dorvik-u4-11"), prompt("Dorvik-u4-29"),
                                      prompt("Dorvik-u4-10"), "SAY NUMBER 2 #",   "GET DATA beep 5000 1"};
  struct Case {
    const char* name;
    std::string client;
    std::vector<AgiExchange> script;
    int passes;
    std::vector<std::string> end;
    const char* message;
  };
  // `passes` counts how many times the menu is played before `end`. A default contract marked
  // inadimplente 0 still applies its own flag and skips the menu.
  const Case cases[] = {
      {"no contract list", R"({"localizado": 1})", {}, 0, {"EXEC Goto dorvik-ctx,sem_identificacao,1"},
       "Cliente sem nenhum contrato"},
      {"empty contract list", R"({"localizado": 1, "contratos": []})", {}, 0,
       {"EXEC Goto dorvik-ctx,fila_comercial,1"}, "CPF ou CNPJ 12345678901 sem nenhum contrato"},
      {"delinquent default contract", R"({"localizado": 1, "contratoPadrao": {"inadimplente": 0,
          "semStatusComPendencia": 1}, )" + two + "}", {}, 0, {"EXEC Goto dorvik-ctx,fila_cobranca,1"},
       "Sem status e com pendencia"},
      {"second chosen", R"({"localizado": 1, )" + two + "}", {answer("2")}, 1,
       {"EXEC Goto dorvik-ctx,fila_comercial,1"}, "Cancelado sem debito"},
      {"default after three passes", R"({"localizado": 1, "contratoPadrao": {"enderecoNumero": "0042 B",
          "pausadoComPendencia": 1}, )" + two + "}", {answer("3"), answer(""), answer("0")}, 3,
       {prompt("Dorvik-u4-12"), "SAY NUMBER 0042 #", "EXEC Goto dorvik-ctx,2000,1"}, "Pausado com pendencia"},
      {"no default after three passes", R"({"localizado": 1, )" + two + "}",
       {answer("3"), answer(""), answer("0")}, 3, {"EXEC Goto dorvik-ctx,fila_comercial,1"},
       "CPF ou CNPJ 12345678901 sem contrato padrao"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    clientByPhone(c.client);
    const AgiCall call = run(c.script);
    std::vector<std::string> expected;
    // The expected tail is the menu repeated `passes` times followed by the case's final commands.
    for (int pass = 0; pass < c.passes; ++pass) expected.insert(expected.end(), menu.begin(), menu.end());
    expected.insert(expected.end(), c.end.begin(), c.end.end());
    EXPECT_EQ(afterIdentification(commands(call)), expected);
    EXPECT_EQ(dir.read("debug.log"), c.message);
    std::remove(dir.file("debug.log").c_str());
  }
}

namespace {

// Invoice members shared by the menu contracts. The day 10, month 3 and amount 99 and 5 are spoken
// in the intros, and idContrato 7 reappears in the unblock request body.
const char* const kInvoice = R"("diaVencimento": 10, "mesFaturaVencimento": 3, "valorFaturaInteiro": 99,
                                "valorFaturaFracao": 5, "enderecoNumero": "120", "idContrato": 7)";

// One contract menu case. `client` is spliced in before "contratos" and so ends with a comma when
// it is not empty.
struct MenuCase {
  const char* name;
  std::string contract;
  const char* client;  // further members of the client
  std::vector<AgiExchange> script;
  // When null, no /unblock route is registered and the request body is not checked.
  const char* unblock;  // reply of the release, or NULL
  std::vector<std::string> tail;
  const char* message;  // of the forward, "" without one
  std::vector<std::string> events;  // after "selected main"
};

// Takes `first` by value, so the shared intro vectors are left unchanged.
std::vector<std::string> concat(std::vector<std::string> first, const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

}  // namespace

TEST_P(DorvikCallTest, ContractMenus) {
  // noDebt has one upcoming invoice entry, which makes the intro and its question play; with an
  // empty "faturasAVencer" the first case forwards at once.
  const std::string noDebt = std::string(R"({"conectadoAtivoSemPendencia": 1, "faturasAVencer": [{}], )") + kInvoice + "}";
  const std::string notPaid = std::string(R"({"conectadoAtivoComPendencia": 1, )") + kInvoice + "}";
  // locked allows release on trust. deniedRelease has no podeLiberacaoConfianca, so choosing 2
  // plays Dorvik-u4-24 and sends "deny-unlock".
  const std::string locked = std::string(R"({"conectadoAtivoSemPendencia": 0, "conectadoInadimplente": 1,
                                             "podeLiberacaoConfianca": 1, )") + kInvoice + "}";
  const std::string deniedRelease = std::string(R"({"inadimplenteComPendencia": 1, )") + kInvoice + "}";
  const std::vector<std::string> noDebtIntro{
      prompt("Dorvik-u4-36"), "SAY NUMBER 10 #", prompt("Dorvik-u4-37"), "SAY NUMBER 3 #",
      prompt("Dorvik-u4-14"), "SAY NUMBER 99 #", prompt("Dorvik-u4-15"), prompt("Dorvik-u4-16"),
      "SAY NUMBER 5 #",       prompt("Dorvik-u4-17"), input("Dorvik-u4-33", 5, 1)};
  const std::vector<std::string> notPaidIntro{prompt("Dorvik-u4-13"), "SAY NUMBER 10 #", prompt("Dorvik-u4-14"),
                                              "SAY NUMBER 99 #",      prompt("Dorvik-u4-15"), prompt("Dorvik-u4-16"),
                                              "SAY NUMBER 5 #",       prompt("Dorvik-u4-17")};
  const std::vector<std::string> lockedIntro{prompt("Dorvik-u4-21"), "SAY NUMBER 10 #", prompt("Dorvik-u4-22"),
                                             "SAY NUMBER 3 #"};
  // The debt question waits 7 s; the delinquent and release questions wait 5 s; all accept up to
  // 14 digits.
  const std::string debtQuestion = input("Dorvik-u4-18", 7, 14);
  const std::string lockedQuestion = input("Dorvik-u4-23", 5, 14);
  const std::string releaseQuestion = input("Dorvik-u4-25", 5, 14);
  const std::string otherOptions = "GET DATA beep 5000 14";
  const std::vector<std::string> release{releaseQuestion};

  const MenuCase cases[] = {
      {"no debt, nothing upcoming", R"({"conectadoAtivoSemPendencia": 1, "faturasAVencer": []})", "", {}, nullptr,
       {"EXEC Goto dorvik-ctx,ura_padrao,1"}, "CPF ou CNPJ 12345678901 sem debito e sem fatura a vencer", {"forward ura_padrao"}},
      {"no debt, invoice wanted", noDebt, R"("eCelular": 1, )", {answer("1")}, nullptr,
       concat(noDebtIntro, {prompt("Dorvik-u4-19"), "EXEC Goto dorvik-ctx,ura_padrao,1"}),
       "CPF ou CNPJ 12345678901 sem debito apertou e foi enviando o boleto",
       {"send-notification main", "forward ura_padrao"}},
      {"no debt, 2", noDebt, "", {answer("2")}, nullptr,
       concat(noDebtIntro, {"EXEC Goto dorvik-ctx,ura_padrao,1"}),
       "CPF ou CNPJ 12345678901 sem debito nao apertou 1 para receber o boleto", {"forward ura_padrao"}},
      {"no debt, silence", noDebt, "", {answer("")}, nullptr,
       concat(noDebtIntro, {"EXEC Goto dorvik-ctx,ura_padrao,1"}),
       "CPF ou CNPJ 12345678901 sem debito nao apertou 1 para receber o boleto", {"forward ura_padrao"}},
      {"open invoice, 9 9 2", notPaid, "", {answer("9"), answer("9"), answer("2")}, nullptr,
       concat(notPaidIntro, {debtQuestion, debtQuestion, debtQuestion, "EXEC Goto dorvik-ctx,2000,1"}),
       "Selecionou 2, atendimento referente a esse debito", {"forward 2000"}},
      {"open invoice, 3", notPaid, "", {answer("3")}, nullptr,
       concat(notPaidIntro, {debtQuestion, "EXEC Goto dorvik-ctx,ura_atendimento,1"}), "Selecionou 3",
       {"forward ura_atendimento"}},
      {"open invoice, 1", notPaid, "", {answer("1")}, nullptr,
       concat(notPaidIntro, {debtQuestion, prompt("Dorvik-u4-20"), "EXEC Goto dorvik-ctx,ura_atendimento,1"}),
       "Selected 1, invoice sent", {"send-notification main", "forward ura_atendimento"}},
      {"members of other types read as absent",
       R"({"conectadoAtivoComPendencia": 1, "diaVencimento": [], "valorFaturaInteiro": {}, "valorFaturaFracao": "5",
           "numeroContrato": [1]})", "", {answer("3")}, nullptr,
       {prompt("Dorvik-u4-13"), "SAY NUMBER 0 #", prompt("Dorvik-u4-14"), "SAY NUMBER 0 #", prompt("Dorvik-u4-15"),
        prompt("Dorvik-u4-16"), "SAY NUMBER 0 #", prompt("Dorvik-u4-17"), debtQuestion,
        "EXEC Goto dorvik-ctx,ura_atendimento,1"},
       "Selecionou 3", {"forward ura_atendimento"}},
      {"open invoice, nothing valid", notPaid, "", {answer(""), answer("4"), answer("12")}, nullptr,
       concat(notPaidIntro, {debtQuestion, debtQuestion, debtQuestion, "EXEC Goto dorvik-ctx,ura_atendimento,1"}),
       "Nao foi selecionada uma opcao valida para atendimento referente ao debito", {"forward ura_atendimento"}},
      // The delivery's reply says the phone is a mobile one.
      {"delinquent, 7 nothing 01", locked, "", {answer("7"), answer(""), answer("01")}, nullptr,
       concat(lockedIntro, {lockedQuestion, lockedQuestion, lockedQuestion, prompt("Dorvik-u4-19")}), "",
       {"send-notification main"}},
      {"delinquent, 7 7 7", locked, "", {answer("7"), answer("7"), answer("7")}, nullptr,
       concat(lockedIntro, {lockedQuestion, lockedQuestion, lockedQuestion, "EXEC Goto dorvik-ctx,ura_atendimento,1"}),
       "Nao foi selecionada uma opcao valida na ura de inadimplentes", {"forward ura_atendimento"}},
      {"delinquent, nothing valid", locked, "", {answer("7"), answer("8"), answer("")}, nullptr,
       concat(lockedIntro, {lockedQuestion, lockedQuestion, lockedQuestion, "EXEC Goto dorvik-ctx,ura_atendimento,1"}),
       "Nao foi selecionada uma opcao valida na ura de inadimplentes", {"forward ura_atendimento"}},
      {"delinquent, 3", locked, "", {answer("3")}, nullptr,
       concat(lockedIntro, {lockedQuestion, "EXEC Goto dorvik-ctx,fila_cobranca,1"}),
       "Direcionado para a fila de cobranca", {"forward fila_cobranca"}},
      {"release not allowed", deniedRelease, "", {answer("2")}, nullptr,
       concat(lockedIntro, {lockedQuestion, prompt("Dorvik-u4-24"), "EXEC Goto dorvik-ctx,fila_cobranca,1"}),
       "Servico de liberacao em confianca nao disponivel para o numero: 5511999990000, cpf ou cnpj: 12345678901",
       {"request-unlock main", "deny-unlock main", "forward fila_cobranca"}},
      {"release refused", locked, "", {answer("2"), answer("2"), answer(""), answer("11")}, nullptr,
       concat(lockedIntro, {lockedQuestion, releaseQuestion, releaseQuestion, releaseQuestion,
                            "EXEC Goto dorvik-ctx,ura_bloqueado,1"}),
       "Nao aceitou os termos de liberacao de confianca",
       {"request-unlock main", "reject-unlock-term main", "forward ura_bloqueado"}},
      {"release failed", locked, "", {answer("2"), answer("1")}, "not json",
       concat(lockedIntro, {lockedQuestion, releaseQuestion, prompt("Dorvik-u4-falha-desbloqueio"),
                            "EXEC Goto dorvik-ctx,falha_desbloqueio,1"}),
       "Falha na liberacao de confianca", {"request-unlock main", "forward falha_desbloqueio"}},
      {"release done, other options", locked, "", {answer("2"), answer(""), answer(""), answer("01"), answer("1")},
       "{}",
       concat(lockedIntro, {lockedQuestion, releaseQuestion, releaseQuestion, releaseQuestion,
                            prompt("Dorvik-u4-26"), otherOptions, "EXEC Goto dorvik-ctx,ura_padrao,1"}),
       "Outras opcoes de atendimento", {"request-unlock main", "accepted-unlock main", "forward ura_padrao"}},
      {"release done, nothing more", locked, "", {answer("2"), answer("1"), answer("")}, "{}",
       concat(lockedIntro, {lockedQuestion, releaseQuestion, prompt("Dorvik-u4-26"), otherOptions,
                            prompt("Dorvik-u4-28")}),
       "", {"request-unlock main", "accepted-unlock main"}},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    // The client's "chaveBase" b1 is the key expected in the unblock request body.
    clientByPhone(std::string(R"({"localizado": 1, "chaveBase": "b1", )") + c.client + R"("contratos": [)" +
                  c.contract + "]}");
    // The delivery route answers eCelular 1 for every case, including those that never request a
    // delivery.
    service->on("POST", path("/send-sms-email"), HttpReply::json(200, R"({"eCelular": 1})"));
    // "not json" leads to the release failure path, while "{}" counts as a release that was done.
    if (c.unblock != nullptr) service->on("POST", path("/unblock"), HttpReply::text(200, c.unblock));
    const AgiCall call = run(c.script);
    EXPECT_EQ(afterIdentification(commands(call)), c.tail);
    EXPECT_EQ(dir.read("debug.log"), c.message);
    std::remove(dir.file("debug.log").c_str());
    const std::vector<std::string> all = events();
    const auto selected = std::find(all.begin(), all.end(), "selected main");
    // Compares the events after "selected main", or an empty list when that event is absent, since
    // starting at all.end() yields nothing.
    EXPECT_EQ(std::vector<std::string>(selected == all.end() ? all.end() : selected + 1, all.end()), c.events);
    if (c.unblock != nullptr) {
      const std::vector<HttpRequestRecord> requests = service->requests();
      const auto unblock = std::find_if(requests.begin(), requests.end(),
                                        [&](const HttpRequestRecord& r) { return r.path == path("/unblock"); });
      ASSERT_NE(unblock, requests.end());
      // The body is compared byte for byte, so member order, the numeric contractId and the
      // trailing newline all matter.
      EXPECT_EQ(unblock->body, "{\"contractId\":7,\"key\":\"b1\"}\n");
    }
  }
}

TEST_P(DorvikCallTest, CallWithoutCallerIdAsksAtOnce) {
  withCallerId = false;
  const AgiCall call = run({answer("1")});
  // Without a caller id no phone search is made, and the one-digit client question is asked
  // straight after the greeting.
  EXPECT_EQ(commands(call), (std::vector<std::string>{"ANSWER", "<greeting>", "ANSWER", input("Dorvik-u4-04", 5, 1),
                                                      "EXEC Goto dorvik-ctx,fila_comercial,1"}));
  EXPECT_TRUE(call.wrote("VERBOSE \"Telefone identificado: \" 1"));
  // Both messages land in the debug file with no separator between them.
  EXPECT_EQ(dir.read("debug.log"), "telefone nao identificadoFila comercial");
  // The logger is configured without a caller id: every event fails.
  EXPECT_TRUE(call.wrote("VERBOSE \"Failure on set logger callerId, uniqueId, channel or accessToken is empty\" 1"));
  EXPECT_TRUE(events().empty());
}

TEST_P(DorvikCallTest, EmulatorCallFromARobotFile) {
  service->on("POST", GetParam().phonePath, HttpReply::json(200, "{}"));
  service->on("POST", path("/client"),
              HttpReply::json(200, R"({"localizado": 1, "contratos": [{"semStatusSemPendencia": 1}]})"));
  dir.write("ivr.json", defaultConfiguration());
  // The robot file supplies the typed answers by variable name and the AGI variables that
  // otherwise come from the environment.
  dir.write("robot.xml", R"(<orvane-agi>
      <inputs><input variable="is_client" value="2"/><input variable="cpf_ou_cnpj" value="12345678000199"/></inputs>
      <agis><agi variable="agi_callerid" value="5511999990000"/><agi variable="agi_uniqueid" value="1700.42"/>
            <agi variable="agi_channel" value="SIP/100-1"/></agis></orvane-agi>)");
  // Runs in emulator mode with the robot file and no mark argument, so the build's commands are
  // written in the emulator's own form.
  AgiPeer peer({GetParam().program, "-e", "-r", "robot.xml", "ivr.json"});
  peer.workingDirectory(dir.path()).timeoutSeconds(60).endEnvironmentWithEof();
  const AgiCall call = peer.run();
  EXPECT_EQ(call.exitStatus, 0) << call.errorOutput;
  // The emulator writes the document question as an "input" line naming the variable, the 14
  // digits, 7 s, the audio path and 3.
  EXPECT_TRUE(call.wrote("input cpf_ou_cnpj 14 7 /etc/vexorn/orvane/audios/Dorvik-u4-05 3"));
  EXPECT_TRUE(call.wrote("setVariable VEXORN_API_ID 12345678000199"));
  // The document makes the caller a company: the profile's pj route.
  EXPECT_EQ(call.lines.back(), "verbose Player finished by " + std::string(GetParam().module));
  EXPECT_TRUE(call.wrote("goTo dorvik-ctx 1300 1"));
  // The events match the typed-document test's company case, ending with the forward to 1300.
  EXPECT_EQ(events(), (std::vector<std::string>{"authenticated main", "found main", "selected main", "forward 1300"}));
}
