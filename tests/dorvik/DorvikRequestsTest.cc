// The Dorvik module's service requests against the HTTP stand-in, on an AGI
// object over string streams.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>
#include <vector>

#include "AgiPeer.h"
#include "AgiTestSupport.h"
#include "HttpStandIn.h"
#include "dorvik/DorvikIvr.h"
#include "dorvik/DorvikLogger.h"

namespace {

// Exercises DorvikIvr's service calls against an HttpStandIn server. SetUp points the module's
// base URI, key and four endpoints at it and configures the shared DorvikLogger with the same
// server, so logged events land there too; TearDown clears the logger. Each test calls one module
// method with a ScriptedAgi, then checks the return value, the recorded requests and the AGI
// lines. Looping tests make a fresh server and ScriptedAgi per case and repoint the base URI,
// leaving the fixture's server untouched. parse compares bodies as JSON, so member order and
// spacing do not matter.
Json::Value parse(const std::string& text) {
  Json::Value value;
  Json::Reader().parse(text, value);
  return value;
}

class DorvikRequestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module.setBaseUri(service.baseUrl().c_str());
    module.setKey("k1");
    module.setEndpointSearchClientByDocument("/service/v1/add-on/dorvik/client");
    module.setEndpointSendEmailAndSms("/service/v1/add-on/dorvik/send-sms-email");
    module.setEndpointUnblock("/service/v1/add-on/dorvik/unblock");
    module.setEndpointSearchClientByPhone("/service/v1/add-on/dorvik/phone");
    DorvikLogger::getInstance().configure("ivr.dorvik", service.baseUrl().c_str(), "k1", "5511999990000",
                                          "1700.42", "SIP/1");
  }
  void TearDown() override {
    DorvikLogger::getInstance().configure(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  }

  std::vector<std::string> verbose() const {
    AgiCall call;
    call.lines = agi.lines();
    return call.verboseTexts();
  }
  // Every line but the verbose ones.
  std::vector<std::string> commands() const {
    AgiCall call;
    call.lines = agi.lines();
    std::vector<std::string> result;
    for (const std::string& line : call.lines) {
      // Comparing the first 8 characters matches the VERBOSE prefix; shorter lines compare unequal
      // and are kept.
      if (line.compare(0, 8, "VERBOSE ") != 0) result.push_back(line);
    }
    return result;
  }
  // Expects exactly one request and returns the first, or an empty record when none arrived, so
  // later checks fail instead of indexing past the end.
  HttpRequestRecord only() const {
    EXPECT_EQ(service.requestCount(), 1u);
    return service.requestCount() > 0 ? service.requests()[0] : HttpRequestRecord();
  }

  HttpStandIn service;
  DorvikIvr module;
  ScriptedAgi agi{"agi_version: 18.20.0\n", {}};
};

}  // namespace

TEST_F(DorvikRequestsTest, ReadinessReadsTheStateIgnoringCase) {
  struct Case {
    HttpReply reply;
    bool ready;
    const char* failure;
  };
  // The status code is not checked: a 500 with state READY is ready, and case is ignored. A
  // non-string state or a non-object body gives the state message. A non-JSON body or a dropped
  // connection gives the authentication message.
  const Case cases[] = {
      {HttpReply::json(500, R"({"state": "READY"})"), true, nullptr},
      {HttpReply::json(200, R"({"state": "busy"})"), false, nullptr},
      {HttpReply::json(200, R"({"state": 1})"), false, "Falha ao autenticar state nao foi recebido ou nao e uma string"},
      {HttpReply::json(200, R"(["ready"])"), false, "Falha ao autenticar state nao foi recebido ou nao e uma string"},
      {HttpReply::text(200, "ready"), false, "Falha ao autenticar no orvane via oauth2"},
      {HttpReply::dropConnection(), false, "Falha ao autenticar no orvane via oauth2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.body);
    HttpStandIn one;
    // otherwise answers every request to this server with the same reply.
    one.otherwise(c.reply);
    ScriptedAgi call("agi_version: 18.20.0\n", {});
    module.setBaseUri(one.baseUrl().c_str());
    EXPECT_EQ(module.oAuth2(call.agi()), c.ready);
    AgiCall lines;
    lines.lines = call.lines();
    // oAuth2 first prints the Varnick ID, undefined when no header-varnick mark is set.
    std::vector<std::string> expected{"Varnick ID: undefined"};
    if (c.failure != nullptr) expected.push_back(c.failure);
    EXPECT_EQ(lines.verboseTexts(), expected);
    ASSERT_EQ(one.requestCount(), 1u);
    const HttpRequestRecord request = one.requests()[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, "/service/v1/ready");
    EXPECT_EQ(request.headers.size(), 3u);  // Host, Accept and the credential
    EXPECT_EQ(request.header("PreAuthorization"), "Bearer k1");
    EXPECT_FALSE(request.hasHeader("Addon-Varnick"));
  }
}

TEST_F(DorvikRequestsTest, VarnickMarkBecomesAHeader) {
  service.otherwise(HttpReply::json(200, R"({"state": "ready"})"));
  // The header-varnick mark is printed and sent as the Addon-Varnick header; the GET carries no
  // Content-Type.
  module.setMark("header-varnick", "v-77");
  EXPECT_TRUE(module.oAuth2(agi.agi()));
  EXPECT_EQ(verbose(), std::vector<std::string>{"Varnick ID: v-77"});
  EXPECT_EQ(only().header("Addon-Varnick"), "v-77");
  EXPECT_FALSE(only().hasHeader("Content-Type"));
}

TEST_F(DorvikRequestsTest, WithoutKeyNoRequestIsSent) {
  // With no key, the first four calls return false or nothing and print nothing. The phone, recall
  // and log calls print their own reasons. None sends a request.
  module.setKey(nullptr);
  std::string document = "old";
  Json::Value client;
  EXPECT_FALSE(module.oAuth2(agi.agi()));
  EXPECT_FALSE(module.getClientByDocument(agi.agi(), "12345678901", "5511", client));
  EXPECT_FALSE(module.release(agi.agi(), client, client, "5511", "12345678901"));
  module.sendEmailAndSms(agi.agi(), client, client, "5511", "12345678901");
  EXPECT_TRUE(verbose().empty());

  EXPECT_FALSE(module.getClientByPhone(agi.agi(), document, "5511"));
  EXPECT_FALSE(module.isRecall(agi.agi(), "12345678901"));
  // registerRecallHistoryLog and saveIntegrationLog print the same integration-log message.
  EXPECT_FALSE(module.registerRecallHistoryLog(agi.agi(), "12345678901", "5511", "1700.42"));
  EXPECT_FALSE(module.saveIntegrationLog(agi.agi(), "12345678901", "5511", "1700.42"));
  EXPECT_EQ(verbose(), (std::vector<std::string>{
                           "telefone, chave ou endpoint de pesquisa de cliente está vazio",
                           "Falha ao consultar rechamada, chave vazia para o cpf: 12345678901",
                           "Falha ao armazerar log de integracao campos invalidos",
                           "Falha ao armazerar log de integracao campos invalidos",
                       }));
  EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(DorvikRequestsTest, SearchByPhoneReadsTheDocument) {
  struct Case {
    HttpReply reply;
    bool found;
    const char* failure;
  };
  // The 404 status is ignored; only a string document counts. A numeric document or an array gives
  // one message, a non-JSON body another, and a dropped connection names the phone. document is
  // cleared whenever the search fails.
  const Case cases[] = {
      {HttpReply::json(404, R"({"document": "12345678901"})"), true, nullptr},
      {HttpReply::json(200, R"({"document": 12345678901})"), false, "Documento nao foi encontrado"},
      {HttpReply::json(200, R"(["12345678901"])"), false, "Documento nao foi encontrado"},
      {HttpReply::text(200, "<html>"), false, "Falha no formato de retorno do cliente"},
      {HttpReply::dropConnection(), false, "Falha ao recuperar cliente no orvane pelo telefone: 5511999990000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.body);
    HttpStandIn one;
    one.otherwise(c.reply);
    ScriptedAgi call("agi_version: 18.20.0\n", {});
    module.setBaseUri(one.baseUrl().c_str());
    std::string document = "old";
    EXPECT_EQ(module.getClientByPhone(call.agi(), document, "5511999990000"), c.found);
    EXPECT_EQ(document, c.found ? "12345678901" : "");
    AgiCall lines;
    lines.lines = call.lines();
    EXPECT_EQ(lines.verboseTexts(),
              c.failure != nullptr ? std::vector<std::string>{c.failure} : std::vector<std::string>{});
    ASSERT_EQ(one.requestCount(), 1u);
    EXPECT_EQ(one.requests()[0].path, "/service/v1/add-on/dorvik/phone");
    // The phone goes out under the name number.
    EXPECT_EQ(parse(one.requests()[0].body), parse(R"({"number": "5511999990000"})"));
  }
}

TEST_F(DorvikRequestsTest, SearchByDocumentKeepsTheReplyAndTheClassification) {
  // enqueue hands out replies in order, one per request.
  service.enqueue(HttpReply::json(200, R"({"localizado": 0, "classificacao": 3})"));
  Json::Value client;
  // A null phone is left out of the body. localizado as integer 0 gives true, the whole reply is
  // stored in client, and classificacao is copied into the class mark as text.
  EXPECT_TRUE(module.getClientByDocument(agi.agi(), "12345678901", nullptr, client));
  EXPECT_EQ(client, parse(R"({"localizado": 0, "classificacao": 3})"));
  EXPECT_STREQ(module.getMark("class"), "3");
  EXPECT_EQ(only().path, "/service/v1/add-on/dorvik/client");
  EXPECT_EQ(only().body, "{\"document\":\"12345678901\"}\n");

  service.clearRequests();
  service.enqueue(HttpReply::json(200, R"({"localizado": "1"})"));
  // A string localizado fails with the integer message; a given phone joins the body.
  EXPECT_FALSE(module.getClientByDocument(agi.agi(), "12345678901", "5511", client));
  EXPECT_EQ(parse(only().body), parse(R"({"document": "12345678901", "phone": "5511"})"));
  // A dropped connection prints a message naming the document.
  service.enqueue(HttpReply::dropConnection());
  EXPECT_FALSE(module.getClientByDocument(agi.agi(), "12345678901", "5511", client));
  EXPECT_EQ(verbose(), (std::vector<std::string>{
                           "Falha ao autenticar localizado nao foi recebido ou nao e um inteiro",
                           "Falha ao recuperar cliente no orvane pelo cpf: 12345678901",
                       }));
}

TEST_F(DorvikRequestsTest, RecallRegistrationNeedsStatus202) {
  // Success needs status 202. The body carries fixed module and destination names plus the
  // document, phone and uniqueId.
  service.on("POST", "/service/v1/recall/meta/register",
             HttpReply::json(202, "{}"));
  EXPECT_TRUE(module.registerRecallHistoryLog(agi.agi(), "12345678901", "5511", "1700.42"));
  EXPECT_EQ(parse(only().body), parse(R"({"module": "orvane-addon", "uniqueId": "1700.42", "e164": "5511",
                                          "destination": "dorvik.ivr", "document": "12345678901"})"));
  // With null document and phone no request is sent, yet the saving NoOp is still printed with
  // empty fields.
  EXPECT_FALSE(module.registerRecallHistoryLog(agi.agi(), nullptr, nullptr, "1700.42"));
  EXPECT_EQ(service.requestCount(), 1u);

  HttpStandIn refusing;
  // A 200 reply is refused: the call returns false and prints a failure NoOp and a VERBOSE naming
  // the document.
  refusing.otherwise(HttpReply::json(200, "{}"));
  module.setBaseUri(refusing.baseUrl().c_str());
  EXPECT_FALSE(module.registerRecallHistoryLog(agi.agi(), "12345678901", "5511", "1700.42"));
  EXPECT_EQ(commands(), (std::vector<std::string>{
                            "EXEC NoOp \"saving recall history: document=> 12345678901, phone=> 5511, uniqueId=> 1700.42\" 1",
                            "EXEC NoOp \"saved recall history: document=> 12345678901, phone=> 5511, uniqueId=> 1700.42\" 1",
                            "EXEC NoOp \"saving recall history: document=> , phone=> , uniqueId=> 1700.42\" 1",
                            "EXEC NoOp \"saving recall history: document=> 12345678901, phone=> 5511, uniqueId=> 1700.42\" 1",
                            "EXEC NoOp \"failure integration log: document=> 12345678901, phone=> 5511, uniqueId=> 1700.42\" 1",
                        }));
  EXPECT_EQ(verbose(), std::vector<std::string>{"Falha ao registrar historico de recall do documento: 12345678901"});
}

TEST_F(DorvikRequestsTest, RecallSearchTakesAnyIntegerAttempt) {
  struct Case {
    HttpReply reply;
    bool recall;
    const char* failure;
  };
  // Any integer attempt, even 0, means a recall. A string or missing attempt is no recall and
  // prints nothing. A non-JSON reply and a dropped connection each print their own message.
  const Case cases[] = {
      {HttpReply::json(200, R"({"attempt": 0})"), true, nullptr},
      {HttpReply::json(200, R"({"attempt": "2"})"), false, nullptr},
      {HttpReply::json(200, R"({})"), false, nullptr},
      {HttpReply::text(200, "x"), false, "Falha no formato de retorno da consulta de rechamada"},
      {HttpReply::dropConnection(), false, "Falha ao informacoes de rechamada do orvane cpf: 12345678901"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.body);
    HttpStandIn one;
    one.otherwise(c.reply);
    ScriptedAgi call("agi_version: 18.20.0\n", {});
    module.setBaseUri(one.baseUrl().c_str());
    EXPECT_EQ(module.isRecall(call.agi(), "12345678901"), c.recall);
    std::vector<std::string> lines = call.lines();
    EXPECT_EQ(lines.at(0), "EXEC NoOp \"checking if is recall to document: 12345678901 in dorvik.ivr\" 1");
    // On recall, the attempt is stored in RECALL_ATTEMPT and reported with a NoOp.
    if (c.recall) {
      EXPECT_EQ(lines.at(1), "EXEC Set \"RECALL_ATTEMPT=0\"");
      EXPECT_EQ(lines.at(2), "EXEC NoOp \"[result recall] document: 12345678901 in dorvik.ivr is 0 attempt\" 1");
    } else if (c.failure != nullptr) {
      EXPECT_EQ(lines.at(1), "VERBOSE \"" + std::string(c.failure) + "\" 1");
    } else {
      EXPECT_EQ(lines.size(), 1u);
    }
    ASSERT_EQ(one.requestCount(), 1u);
    EXPECT_EQ(one.requests()[0].path, "/service/v1/recall/meta/search");
    // Members in key order with a trailing line feed.
    EXPECT_EQ(one.requests()[0].body, "{\"destination\":\"dorvik.ivr\",\"document\":\"12345678901\"}\n");
  }
}

TEST_F(DorvikRequestsTest, IntegrationEventSetsTheVariablesWhateverTheReply) {
  // A 500 non-JSON reply still returns true, and both channel variables are set.
  service.otherwise(HttpReply::text(500, "down"));
  EXPECT_TRUE(module.saveIntegrationLog(agi.agi(), "12345678901", "5511", "1700.42"));
  EXPECT_EQ(commands(), (std::vector<std::string>{
                            "EXEC NoOp \"saving integration log: document=> 12345678901, phone=> 5511, uniqueId=> 1700.42\" 1",
                            "EXEC Set \"DORVIK_IVR_DOCUMENT=12345678901\"",
                            "EXEC Set \"DORVIK_IVR_PHONE=5511\"",
                            "EXEC NoOp \"saved integration log: document=> 12345678901, phone=> 5511, uniqueId=> 1700.42\" 1",
                        }));
  EXPECT_EQ(only().path, "/service/v1/integration/log");
  // The phone is sent as source and the document as data under the event DORVIK_IVR_DOCUMENT.
  EXPECT_EQ(parse(only().body), parse(R"({"uniqueId": "1700.42", "source": "5511", "module": "orvane-addon",
                                          "event": "DORVIK_IVR_DOCUMENT", "data": "12345678901"})"));
}

TEST_F(DorvikRequestsTest, ReleaseSendsTheBaseKeyAndTheContract) {
  // The first reply, a 500 with JSON, is accepted; the second, a 200 with plain text, is refused
  // with a message.
  service.enqueue(HttpReply::json(500, "{}"));
  service.enqueue(HttpReply::text(200, "done"));
  const Json::Value contract = parse(R"({"idContrato": 55})");
  // A client without chaveBase sends an empty key; contractId is the contract's idContrato as a
  // number.
  EXPECT_TRUE(module.release(agi.agi(), parse("{}"), contract, "5511", "12345678901"));
  EXPECT_FALSE(module.release(agi.agi(), parse(R"({"chaveBase": "b9"})"), contract, "5511", "12345678901"));
  const std::vector<HttpRequestRecord> requests = service.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/service/v1/add-on/dorvik/unblock");
  EXPECT_EQ(requests[0].body, "{\"contractId\":55,\"key\":\"\"}\n");
  // The failure message lists the document, the base key and the contract id.
  EXPECT_EQ(verbose(), std::vector<std::string>{
                           "Falha ao no retorno da liberacao em confianca para cpf ou cnpj: 12345678901, base: b9, "
                           "contrato: 55"});
}

TEST_F(DorvikRequestsTest, InvoiceDeliveryReportsAndReplacesTheClient) {
  // The logger event is sent first, then the delivery request.
  service.on("POST", "/service/v1/logger", HttpReply::json(200, "{}"));
  service.on("POST", "/service/v1/add-on/dorvik/send-sms-email", HttpReply::json(200, R"({"eCelular": 1})"));
  Json::Value client = parse(R"({"localizado": 1})");
  // The installation number 12A is sent as is under number, and client is replaced by the delivery
  // reply.
  module.sendEmailAndSms(agi.agi(), client, parse(R"({"enderecoNumero": "12A"})"), "5511", "12345678901");
  EXPECT_EQ(client, parse(R"({"eCelular": 1})"));
  const std::vector<HttpRequestRecord> requests = service.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(parse(requests[0].body)["eventType"], "send-notification");
  EXPECT_EQ(parse(requests[0].body)["data1"], "12345678901");
  EXPECT_EQ(parse(requests[1].body), parse(R"({"document": "12345678901", "number": "12A", "phone": "5511"})"));
  EXPECT_FALSE(requests[1].hasHeader("Content-Type"));
  EXPECT_TRUE(verbose().empty());

  HttpStandIn broken;
  broken.otherwise(HttpReply::text(200, "sent"));
  module.setBaseUri(broken.baseUrl().c_str());
  // The logger still points at the fixture server, so the first request to broken is the delivery
  // itself. A null phone is dropped and a missing enderecoNumero becomes empty; the non-JSON reply
  // prints the format message with the document and empty slots.
  module.sendEmailAndSms(agi.agi(), client, parse("{}"), nullptr, "12345678901");
  EXPECT_EQ(broken.requests().at(0).body, "{\"document\":\"12345678901\",\"number\":\"\"}\n");
  EXPECT_EQ(verbose(), std::vector<std::string>{"Falha no formato do retorno do envio de email ou sms: , cpf ou cnpj: "
                                                "12345678901, numero da instalacao: "});
}
