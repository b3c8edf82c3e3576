// The MVNO module's configuration and service requests against the HTTP
// stand-in, on an AGI object over string streams.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>
#include <vector>

#include "AgiPeer.h"
#include "AgiTestSupport.h"
#include "HttpStandIn.h"
#include "TempDirectory.h"
#include "dorvik/DorvikLogger.h"
#include "mvno/DorvikMVNO.h"

namespace {

// Wraps the scripted AGI's written lines in an AgiCall so that its verboseTexts parser picks out
// the VERBOSE texts, which lets a test compare only what the module logged.
std::vector<std::string> verboseOf(const ScriptedAgi& agi) {
  AgiCall call;
  call.lines = agi.lines();
  return call.verboseTexts();
}

class DorvikMVNOTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // "profile" is written as a number, beside the string entries that the first test reads back.
    const std::string path = dir.write("mvno.json", R"({"orvane": ")" + service.baseUrl() +
                                                        R"(", "key": "k1", "token": "t1", "profile": 3})");
    module.loadConfiguration(agi.agi(), path.c_str());
    // The document is set directly, so the contract tests never need the service lookup that
    // loadDocument makes.
    module.setDocument("12345678901");
  }
  void TearDown() override {
    DorvikLogger::getInstance().configure(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  }

  HttpStandIn service;
  TempDirectory dir;
  // The script is empty, so every command the module sends after the environment finds the end of
  // input.
  ScriptedAgi agi{"agi_version: 18.20.0\n", {}};
  DorvikMVNO module;
};

}  // namespace

// Only string values are taken from the file. A numeric "key" leaves getKey null while "orvane" is
// still read from the same file. A missing file is reported on the verbose channel and is not
// treated as an error.
TEST_F(DorvikMVNOTest, ConfigurationTakesStringKeysOnly) {
  EXPECT_STREQ(module.getName(), "dorvik-mvno");
  EXPECT_STREQ(module.getKey(), "k1");
  EXPECT_STREQ(module.getToken(), "t1");

  DorvikMVNO other;
  ScriptedAgi call("agi_version: 18.20.0\n", {});
  other.loadConfiguration(call.agi(), dir.write("n.json", R"({"orvane": "http://svc", "key": 5})").c_str());
  EXPECT_STREQ(other.getBaseUri(), "http://svc");
  EXPECT_EQ(other.getKey(), nullptr);
  // The same AGI is reused. The single expected line below therefore also shows that loading
  // n.json wrote no verbose text.
  other.loadConfiguration(call.agi(), dir.file("missing.json").c_str());
  EXPECT_EQ(verboseOf(call), std::vector<std::string>{"configuration file " + dir.file("missing.json") + " not exists"});
}

// loadDocument sends a GET for the caller's variable and reports success only when a non-empty
// string "value" came back. The HTTP status is not what decides the outcome: the 404 case still
// yields a document.
TEST_F(DorvikMVNOTest, CallerDocumentFromTheService) {
  struct Case {
    HttpReply reply;
    const char* document;  // NULL when none was obtained
    const char* failure;
  };
  // Failures, in order: an empty value, a string "message" that is shown as it is, a non-string
  // value or message that falls back to the generic text, a body that is not JSON, and a dropped
  // connection.
  const Case cases[] = {
      {HttpReply::json(404, R"({"value": "98765432100"})"), "98765432100", nullptr},
      {HttpReply::json(200, R"({"value": ""})"), nullptr, "CPF or CNPJ in orvane-rest is empty"},
      {HttpReply::json(200, R"({"message": "sem variavel"})"), nullptr, "sem variavel"},
      {HttpReply::json(200, R"({"value": 5, "message": ["x"]})"), nullptr, "Undefined orvane-rest error"},
      {HttpReply::json(200, "{}"), nullptr, "Undefined orvane-rest error"},
      {HttpReply::text(200, "value"), nullptr,
       "Retorno da funcao para recuperar o cpf ou cnpj do orvane-restnao e um jon valido"},
      {HttpReply::dropConnection(), nullptr, "Falha ao tentar recuperar o cpf ou cnpj do orvane-rest"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.body);
    HttpStandIn one;
    one.otherwise(c.reply);
    ScriptedAgi call("agi_version: 18.20.0\n", {});
    DorvikMVNO fresh;
    // A null path only binds the AGI; the base URI and key are then set by hand.
    fresh.loadConfiguration(call.agi(), nullptr);
    fresh.setBaseUri(one.baseUrl().c_str());
    fresh.setKey("k1");
    // The caller "+55 11/9%" holds characters that each must be percent-encoded in the path: +
    // becomes %2B, the space %20, / becomes %2F and % becomes %25, as the expected target below
    // shows.
    EXPECT_EQ(fresh.loadDocument("+55 11/9%"), c.document != nullptr);
    EXPECT_STREQ(fresh.getDocument(), c.document);
    // A failing case writes exactly its one line; a success writes nothing.
    EXPECT_EQ(verboseOf(call), c.failure != nullptr ? std::vector<std::string>{c.failure} : std::vector<std::string>{});
    ASSERT_EQ(one.requestCount(), 1u);
    const HttpRequestRecord request = one.requests()[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/service/v1/pabx/asterisk/variable/%2B55%2011%2F9%25/DORVIK_IVR_DOCUMENT");
    EXPECT_EQ(request.header("PreAuthorization"), "Bearer k1");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
  }
  ScriptedAgi call("agi_version: 18.20.0\n", {});
  module.loadConfiguration(call.agi(), nullptr);
  EXPECT_FALSE(module.loadDocument(nullptr));
  EXPECT_EQ(service.requestCount(), 0u);
}

// The search POSTs the document, requires retorno.codigo to be the number 0 (the string "0"
// fails), and walks "contratos" to the first entry whose chip_icid is exactly "". For example,
// contract 7 has a chip, so 8 is taken and 9 is never reached. A null number gives "0". If the
// first chip-less entry has no number, or a non-numeric one, the walk stops there with
// NothingToActivate instead of going on. An empty or non-array "contratos" is NoContract.
TEST_F(DorvikMVNOTest, ContractSearchWalksToTheFirstContractWithoutSimCard) {
  struct Case {
    const char* reply;
    ContractSearchResult result;
    const char* number;
    const char* line;  // the last verbose line but the event's
  };
  const char* const kNothing = "cliente mvno identificado, nao existe contrato para ser ativado para o cpf ou cnpj";
  const char* const kNotZero = "Consulta de contrato de cliente com documento 12345678901 teve retorno diferente de 0";
  const char* const kNone = "Consulta de contrato de cliente com documento 12345678901 sem nenhum contrato";
  const Case cases[] = {
      {R"({"retorno": {"codigo": 0}, "contratos": [{"chip_icid": "8955", "numero_contrato": 7},
          {"chip_icid": "", "numero_contrato": 8}, {"chip_icid": "", "numero_contrato": 9}]})",
       ContractFound, "8", nullptr},
      {R"({"retorno": {"codigo": 0}, "contratos": [{"chip_icid": "", "numero_contrato": null}]})", ContractFound, "0",
       nullptr},
      {R"({"retorno": {"codigo": 0}, "contratos": [{"numero_contrato": 7}]})", NothingToActivate, "", kNothing},
      {R"({"retorno": {"codigo": 0}, "contratos": [{"chip_icid": ""}, {"chip_icid": "", "numero_contrato": 3}]})",
       NothingToActivate, "", kNothing},
      {R"({"retorno": {"codigo": 0}, "contratos": [{"chip_icid": "", "numero_contrato": [3]}]})", NothingToActivate,
       "", kNothing},
      {R"({"retorno": {"codigo": "0"}, "contratos": [{"chip_icid": "", "numero_contrato": 3}]})", SearchFailed, "",
       kNotZero},
      {R"({"retorno": {"codigo": 2}})", SearchFailed, "", kNotZero},
      {R"({"retorno": [0], "contratos": []})", SearchFailed, "", kNotZero},
      {R"({"retorno": {"codigo": 0}, "contratos": []})", NoContract, "", kNone},
      {R"({"retorno": {"codigo": 0}, "contratos": {"chip_icid": ""}})", NoContract, "", kNone},
      {"<html>", SearchFailed, "",
       "Retorno da consulta do contrato mvno para o cpf ou cnpj: 12345678901 nao e um jon valido"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    HttpStandIn one;
    one.otherwise(HttpReply::text(200, c.reply));
    ScriptedAgi call("agi_version: 18.20.0\n", {});
    module.loadConfiguration(call.agi(), nullptr);
    module.setBaseUri(one.baseUrl().c_str());
    DorvikLogger::getInstance().configure("ivr.dorvik.mvno", one.baseUrl().c_str(), "k1", "5511", "1.2", "SIP/1");
    // Starts as "old" to show that every outcome overwrites the number, clearing it to "" whenever
    // no contract is taken.
    std::string number = "old";
    EXPECT_EQ(module.getRemoteContract(number), c.result);
    EXPECT_EQ(number, c.number);
    // These two lines are written before the request in every case; only a case's own failure line
    // follows them.
    std::vector<std::string> expected{"Pesquisar contrato referente ao documento: 12345678901",
                                      "Persquisar contrato no servidor da MVNO"};
    if (c.line != nullptr) expected.push_back(c.line);
    EXPECT_EQ(verboseOf(call), expected);

    std::vector<std::string> events;
    // Every recorded request is either a logger event, summarised as "type data1 data2", or the
    // search itself. The search body must match exactly, including its trailing newline.
    for (const HttpRequestRecord& request : one.requests()) {
      Json::Value body;
      Json::Reader().parse(request.body, body);
      EXPECT_EQ(request.header("Content-Type"), "application/json");
      if (request.path == "/service/v1/logger") {
        events.push_back(body["eventType"].asString() + " " + body["data1"].asString() + " " +
                         body["data2"].asString());
      } else {
        EXPECT_EQ(request.path, "/service/v1/mvno/document");
        EXPECT_EQ(request.body, "{\"document\":\"12345678901\"}\n");
      }
    }
    // The search event is always sent with an empty data2. The found event carries the contract
    // number and is sent only on ContractFound.
    std::vector<std::string> expectedEvents{"contract.search 12345678901 "};
    if (c.result == ContractFound) expectedEvents.push_back("contract.found 12345678901 " + std::string(c.number));
    EXPECT_EQ(events, expectedEvents);
  }
}

// In the standard AGI GET DATA form, the first prompt is played with a 30000 ms timeout and up to
// 20 digits. The end of input after that one command stops the loop before any request reaches the
// service.
TEST_F(DorvikMVNOTest, SimNumberLoopEndsAtTheEndOfInput) {
  // No reply left: the first read finds the caller gone.
  ScriptedAgi call("agi_version: 18.20.0\n", {});
  module.loadConfiguration(call.agi(), nullptr);
  std::string option;
  module.active(option);
  AgiCall lines;
  lines.lines = call.lines();
  EXPECT_EQ(lines.commands(),
            std::vector<std::string>{"GET DATA /etc/vexorn/orvane/audios/Dorvik-u4-nvmo-01 30000 20"});
  EXPECT_EQ(service.requestCount(), 0u);
}

// With no context given, the module jumps to priority 1 of the extension in the alias context.
// Only the last written line is checked.
TEST_F(DorvikMVNOTest, ForwardWithoutContextGoesToTheAliasContext) {
  ScriptedAgi call("agi_version: 18.20.0\n", {});
  module.loadConfiguration(call.agi(), nullptr);
  module.redirect("*68666");
  EXPECT_EQ(call.lines().back(), "EXEC Goto vexorn-orvane-alias,*68666,1");
}
