// The service client against the HTTP stand-in: what each operation sends,
// how it reads the reply, and what it writes on the AGI channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ScriptedAgi.h"
#include "HttpStandIn.h"
#include "IspTestSupport.h"
#include "isp/HttpClient.h"

namespace {

// Lookup reply used wherever a lookup should succeed; its document is the value byPhone and
// documentLookup return, so a result of "12345678901" shows the reply was parsed and not just
// received.
const char* const kClientReply = R"({"document":"12345678901","name":"Ana"})";

// What one operation returned, in a form the tables can compare.
typedef std::function<std::string(HttpClient&, OrvaneAgiImpl&)> Operation;

// Every operation yields a string, so boolean results become "true" or "false" and the tables can
// compare all operations with one EXPECT_EQ.
std::string flag(bool value) { return value ? "true" : "false"; }

class HttpClientTest : public ::testing::Test {
 public:
  HttpClientTest() {
    configuration.baseUri = service.url("/base");
    customer.setDocument("12345678901");
    contract.setId("c-1");
  }

  // Runs one operation on a fresh AGI object; returns its result and keeps
  // the texts it logged.
  std::string run(const Operation& operation) {
    // A fresh scripted channel per run keeps one operation's lines out of the next one's checks;
    // its caller id is the phone the expected bodies contain.
    ScriptedAgi scripted("agi_callerid: 5511987654321\n", {});
    // The client is built inside each run, so changes a test makes to configuration beforehand
    // take effect on that call.
    HttpClient client(&configuration);
    std::string result = operation(client, scripted.agi());
    // lines and logged are replaced, not appended, so after run() they describe only the last
    // operation.
    lines = scripted.lines();
    logged = logTexts(lines);
    return result;
  }

  // Matches a whole logged text, not a substring, so expected messages must be complete, including
  // their odd spacing such as "data50007" or "12345678901in".
  bool logs(const std::string& text) const {
    return std::find(logged.begin(), logged.end(), text) != logged.end();
  }

  // Factories return closures so tables can hold member pointers and run each row through the same
  // run(); a missing client reads as "null".
  Operation byPhone() {
    return [](HttpClient& c, OrvaneAgiImpl& agi) {
      std::unique_ptr<ISPClient> found = c.getClientByPhone(agi, "5511987654321", "1700000000.42");
      return found ? found->getDocument() : std::string("null");
    };
  }
  Operation byDocument() { return documentLookup("12345678901"); }
  // The document is captured by value because the closure outlives this call; the percent-encoding
  // test passes unusual documents through here.
  Operation documentLookup(std::string document) {
    return [document](HttpClient& c, OrvaneAgiImpl& agi) {
      std::unique_ptr<ISPClient> found = c.getClientByDocument(agi, document, "5511987654321", "1700000000.42");
      return found ? found->getDocument() : std::string("null");
    };
  }
  // Capturing this means the closure reads customer and contract when it runs, so changes made by
  // a precondition row are seen.
  Operation inform() {
    return [this](HttpClient& c, OrvaneAgiImpl& agi) {
      return flag(c.informProtocol(agi, &customer, &contract, "P-9"));
    };
  }
  Operation unlock() {
    return [this](HttpClient& c, OrvaneAgiImpl& agi) {
      return flag(c.unlock(agi, &customer, &contract, "5511987654321"));
    };
  }
  Operation sendInvoice() {
    return [this](HttpClient& c, OrvaneAgiImpl& agi) {
      return flag(c.sendInvoice(agi, &customer, &contract, "5511987654321"));
    };
  }
  // The brackets make an empty protocol visible as "[]" rather than an empty string.
  Operation external() {
    return [this](HttpClient& c, OrvaneAgiImpl& agi) {
      return "[" + c.getExternalProtocol(agi, &customer, &contract) + "]";
    };
  }
  Operation identification() {
    return [this](HttpClient& c, OrvaneAgiImpl& agi) { return flag(c.saveIdentification(agi, &customer)); };
  }
  Operation ready() {
    return [](HttpClient& c, OrvaneAgiImpl& agi) { return flag(c.isReady(agi)); };
  }
  Operation recall() {
    return [](HttpClient& c, OrvaneAgiImpl& agi) { return flag(c.isRecall(agi, "12345678901")); };
  }
  Operation addRecall() {
    return [](HttpClient& c, OrvaneAgiImpl& agi) {
      return flag(c.addToRecall(agi, "12345678901", "5511987654321", "1700000000.42"));
    };
  }
  Operation event() {
    return [](HttpClient& c, OrvaneAgiImpl& agi) {
      return flag(c.addEvent(agi, "forward", "ivr.dorvik", "50007"));
    };
  }
  // logger returns nothing, so "-" is a fixed placeholder; this operation is judged only by its
  // request and logged lines.
  Operation callEvent() {
    return [](HttpClient& c, OrvaneAgiImpl& agi) {
      c.logger(agi, "main", "trace", "5000", nullptr, "");
      return std::string("-");
    };
  }

  HttpStandIn service;
  // The precondition table clears its token, endpoints, caller id, channel and protocol one at a
  // time.
  TestConfiguration configuration;
  ISPClient customer;
  ISPSignature contract;
  // lines holds the raw channel lines of the last run; logged holds the texts logTexts pulls out
  // of them.
  std::vector<std::string> lines;
  std::vector<std::string> logged;
};

// One row per operation: the expected method, target including the "/base" prefix, exact JSON body
// ("" for a request with none), and which of two optional header sets it carries.
struct Sent {
  const char* name;
  Operation (HttpClientTest::*operation)();
  const char* method;
  const char* path;
  const char* body;
  // lookupHeaders marks the phone lookup, which adds x-ivr-phone and x-ivr-protocol;
  // callEventHeaders marks the call event, which adds Content-Type and drops the mark header.
  bool lookupHeaders;
  bool callEventHeaders;
};

}  // namespace

// The JSON keys in each expected body are in sorted order, e.g. contract, document, phone,
// protocol, so the comparison depends on the serializer sorting them.
TEST_F(HttpClientTest, EachOperationSendsItsRecipe) {
  const Sent table[] = {
      {"byPhone", &HttpClientTest::byPhone, "GET", "/base/service/v1/isp/ixc/7/phone/5511987654321", "",
       true, false},
      {"inform", &HttpClientTest::inform, "POST", "/base/service/v1/isp/ixc/7/protocol",
       R"({"contract":"c-1","document":"12345678901","phone":"5511987654321","protocol":"P-9"})", false,
       false},
      {"unlock", &HttpClientTest::unlock, "PUT", "/base/service/v1/isp/ixc/7/unlock",
       R"({"contract":"c-1","document":"12345678901"})", false, false},
      {"sendInvoice", &HttpClientTest::sendInvoice, "POST", "/base/service/v1/isp/ixc/7/send",
       R"({"contract":"c-1","document":"12345678901","phone":"5511987654321"})", false, false},
      {"external", &HttpClientTest::external, "POST", "/base/service/v1/isp/ixc/7/ticket",
       R"({"channel":"PJSIP/trunk-00000001","contract":"c-1","document":"12345678901",)"
       R"("phone":"5511987654321","protocol":"1700000000.42"})",
       false, false},
      {"identification", &HttpClientTest::identification, "POST", "/base/service/v1/identification",
       R"({"data1":"ivr","data2":"plugin","data3":"5511987654321","document":"12345678901",)"
       R"("phone":"5511987654321"})",
       false, false},
      {"ready", &HttpClientTest::ready, "GET", "/base/service/v1/ready", "", false, false},
      {"recall", &HttpClientTest::recall, "POST", "/base/service/v1/recall/meta/search",
       R"({"destination":"dorvik.ivr","document":"12345678901"})", false, false},
      {"addRecall", &HttpClientTest::addRecall, "POST", "/base/service/v1/recall/meta/register",
       R"({"destination":"dorvik.ivr","document":"12345678901","e164":"5511987654321",)"
       R"("module":"orvane-addon","uniqueId":"1700000000.42"})",
       false, false},
      {"event", &HttpClientTest::event, "POST", "/base/service/v1/integration/log",
       R"({"data":"50007","event":"forward","module":"ivr.dorvik","source":"5511987654321",)"
       R"("uniqueId":"1700000000.42"})",
       false, false},
      {"callEvent", &HttpClientTest::callEvent, "POST", "/base/service/v1/logger",
       R"({"callerId":"5511987654321","channel":"PJSIP/trunk-00000001","data1":"5000","data3":"",)"
       R"("destination":"main","eventModule":"plugin","eventType":"trace","linkedId":"1700000000.42",)"
       R"("source":"5511987654321","uniqueId":"1700000000.42"})",
       false, true},
  };
  // With this mark set, every operation except the call event must carry it as a header;
  // ProgressLinesAndChannelVariables checks the header is absent when no mark is set.
  configuration.marks["header-varnick"] = "vk-1";
  for (const Sent& entry : table) {
    SCOPED_TRACE(entry.name);
    // Cleared per row so requests()[0] is this row's request and a count of 1 also rules out a
    // retry or a second call.
    service.clearRequests();
    run((this->*entry.operation)());
    ASSERT_EQ(service.requestCount(), 1u);
    const HttpRequestRecord sent = service.requests()[0];
    EXPECT_EQ(sent.method, entry.method);
    EXPECT_EQ(sent.target, entry.path);
    // JSON bodies are expected with a trailing newline; a request without a body must send nothing
    // at all, not a lone "\n".
    EXPECT_EQ(sent.body, entry.body[0] == '\0' ? "" : std::string(entry.body) + "\n");
    // The bearer header and the plugin id and driver are expected on every operation, whatever the
    // path or method.
    EXPECT_EQ(sent.header("PreAuthorization"), "Bearer s3cr3t-token");
    EXPECT_EQ(sent.header("x-ivr-plugin-id"), "7");
    EXPECT_EQ(sent.header("x-ivr-plugin-driver"), "ixc");
    EXPECT_EQ(sent.hasHeader("Addon-Varnick"), !entry.callEventHeaders);
    if (!entry.callEventHeaders) {
      EXPECT_EQ(sent.header("Addon-Varnick"), "vk-1");
    }
    // Only the call event names a content type.
    EXPECT_EQ(sent.hasHeader("Content-Type"), entry.callEventHeaders);
    if (entry.callEventHeaders) {
      EXPECT_EQ(sent.header("Content-Type"), "application/json");
    }
    EXPECT_EQ(sent.hasHeader("x-ivr-phone"), entry.lookupHeaders);
    if (entry.lookupHeaders) {
      EXPECT_EQ(sent.header("x-ivr-phone"), "5511987654321");
      EXPECT_EQ(sent.header("x-ivr-protocol"), "1700000000.42");
    }
    // The credential never reaches the console.
    for (const std::string& line : lines) EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
  }
}

// A document must stay one path segment: "123.456/789-0" becomes "123%2E456%2F789-0", with the dot
// encoded too, so ".." becomes "%2E%2E" and cannot climb a level, while the hyphen is left as is.
TEST_F(HttpClientTest, LookupValuesArePercentEncodedAsOneSegment) {
  // Every request gets a valid client reply, so each case also checks the lookup still returns
  // "12345678901".
  service.otherwise(HttpReply::json(200, kClientReply));
  const struct {
    const char* document;
    const char* target;
  } cases[] = {
      {"123.456/789-0", "/base/service/v1/isp/ixc/7/document/123%2E456%2F789-0"},
      {"..", "/base/service/v1/isp/ixc/7/document/%2E%2E"},
      {"1 2?x=1#frag", "/base/service/v1/isp/ixc/7/document/1%202%3Fx%3D1%23frag"},
  };
  for (const auto& entry : cases) {
    service.clearRequests();
    EXPECT_EQ(run(documentLookup(entry.document)), "12345678901");
    ASSERT_EQ(service.requestCount(), 1u);
    EXPECT_EQ(service.requests()[0].target, entry.target);
  }
}

struct Answer {
  const char* name;
  Operation (HttpClientTest::*operation)();
  HttpReply reply;
  const char* result;
  const char* line;  // "" when the operation writes no failure line
};

// elsewhere listens on a second loopback address and serves only as a redirect target on another
// host.
TEST_F(HttpClientTest, RepliesStatusesAndTransportFailures) {
  HttpStandIn elsewhere("127.0.0.2");
  const Answer table[] = {
      // Lookups: the status is not examined, the reply is.
      {"phone 404 with a client", &HttpClientTest::byPhone, HttpReply::json(404, kClientReply), "12345678901", ""},
      {"phone number document", &HttpClientTest::byPhone, HttpReply::json(200, R"({"document":5})"), "null",
       "document not found in response"},
      {"phone array", &HttpClientTest::byPhone, HttpReply::json(200, "[1]"), "null", "document not found in response"},
      {"phone not json", &HttpClientTest::byPhone, HttpReply::text(200, "<html>"), "null",
       "failure on response, error on json parse (find by phone)"},
      {"phone dropped", &HttpClientTest::byPhone, HttpReply::dropConnection(), "null",
       "failure on get client by phone: 5511987654321"},
      // A redirect that would take the credential to another host is not
      // followed, and the request gets no reply.
      {"phone redirected away", &HttpClientTest::byPhone, HttpReply::redirect(302, elsewhere.url("/x")), "null",
       "failure on get client by phone: 5511987654321"},
      {"document not json", &HttpClientTest::byDocument, HttpReply::text(200, "oops"), "null",
       "failure on response, error on json parse (find by document)"},
      {"document dropped", &HttpClientTest::byDocument, HttpReply::dropConnection(), "null",
       "failure on get client by document: 12345678901"},
      // Protocol registration: 202 only.
      {"inform 202", &HttpClientTest::inform, HttpReply::json(202, ""), "true", ""},
      {"inform 200", &HttpClientTest::inform, HttpReply::json(200, "{}"), "false", "failure on response"},
      {"inform dropped", &HttpClientTest::inform, HttpReply::dropConnection(), "false",
       "failure on send protocol to: 5511987654321"},
      // Unlock: 200 or 202, other statuses fail silently.
      {"unlock 200", &HttpClientTest::unlock, HttpReply::json(200, ""), "true", ""},
      {"unlock 202", &HttpClientTest::unlock, HttpReply::json(202, ""), "true", ""},
      {"unlock 204", &HttpClientTest::unlock, HttpReply::json(204, ""), "false", ""},
      {"unlock dropped", &HttpClientTest::unlock, HttpReply::dropConnection(), "false",
       "failure on unlock client: 12345678901"},
      // Invoice sending: 200 only.
      {"send 200", &HttpClientTest::sendInvoice, HttpReply::json(200, ""), "true", ""},
      {"send 202", &HttpClientTest::sendInvoice, HttpReply::json(202, ""), "false", "failure on send invoice client"},
      {"send dropped", &HttpClientTest::sendInvoice, HttpReply::dropConnection(), "false",
       "failure on send invoice client: 12345678901"},
      // External protocol: 200 and a string "externalId".
      {"external", &HttpClientTest::external, HttpReply::json(200, R"({"externalId":"A12"})"), "[A12]", ""},
      {"external number", &HttpClientTest::external, HttpReply::json(200, R"({"externalId":12})"), "[]",
       "externalId is not available in response (get external protocol)"},
      {"external 201", &HttpClientTest::external, HttpReply::json(201, R"({"externalId":"A12"})"), "[]",
       "failure on response"},
      {"external not json", &HttpClientTest::external, HttpReply::text(200, "x"), "[]",
       "failure on response, error on json parse (get external protocol)"},
      {"external dropped", &HttpClientTest::external, HttpReply::dropConnection(), "[]",
       "failure on get external protocol: 5511987654321"},
      // Identification: 200 only, the body in the message.
      {"identification 200", &HttpClientTest::identification, HttpReply::json(200, ""), "true", ""},
      {"identification 400", &HttpClientTest::identification, HttpReply::json(400, "bad phone"), "false",
       "failure on response: bad phone"},
      {"identification dropped", &HttpClientTest::identification, HttpReply::dropConnection(), "false",
       "failure on send protocol to: 5511987654321"},
      // Readiness: "state" equal to ready ignoring case, whatever the status.
      {"ready upper", &HttpClientTest::ready, HttpReply::json(200, R"({"state":"READY"})"), "true", ""},
      {"ready 500", &HttpClientTest::ready, HttpReply::json(500, R"({"state":"ready"})"), "true", ""},
      {"ready blank", &HttpClientTest::ready, HttpReply::json(200, R"({"state":"ready "})"), "false", ""},
      {"ready boolean", &HttpClientTest::ready, HttpReply::json(200, R"({"state":true})"), "false",
       "state is not available in response (check if is ready)"},
      {"ready not json", &HttpClientTest::ready, HttpReply::text(200, "up"), "false",
       "failure on response, error on json parse (is ready)"},
      {"ready dropped", &HttpClientTest::ready, HttpReply::dropConnection(), "false",
       "failure on verify information if service is ready"},
      // Recall search: an integer "attempt".
      {"recall 0", &HttpClientTest::recall, HttpReply::json(200, R"({"attempt":0})"), "true", ""},
      {"recall text", &HttpClientTest::recall, HttpReply::json(200, R"({"attempt":"2"})"), "false", ""},
      {"recall real", &HttpClientTest::recall, HttpReply::json(200, R"({"attempt":2.5})"), "false", ""},
      {"recall not json", &HttpClientTest::recall, HttpReply::text(200, "no"), "false",
       "failure on response, error on json parse (recall)"},
      {"recall dropped", &HttpClientTest::recall, HttpReply::dropConnection(), "false",
       "failure on verify information about recall to document: 12345678901"},
      // Recall registration: 202 means recorded.
      {"addRecall 202", &HttpClientTest::addRecall, HttpReply::json(202, ""), "true", ""},
      {"addRecall 200", &HttpClientTest::addRecall, HttpReply::json(200, ""), "false",
       "failure on save recall 12345678901"},
      {"addRecall dropped", &HttpClientTest::addRecall, HttpReply::dropConnection(), "false",
       "failure on save recall 12345678901"},
      // Integration event: any 2xx.
      {"event 201", &HttpClientTest::event, HttpReply::json(201, ""), "true", ""},
      {"event 300", &HttpClientTest::event, HttpReply::json(300, ""), "false", "failure on add event with data50007"},
      {"event dropped", &HttpClientTest::event, HttpReply::dropConnection(), "false",
       "failure on add event with data50007"},
      // Call event: the reply is not read.
      {"callEvent 500", &HttpClientTest::callEvent, HttpReply::text(500, "x"), "-", ""},
      {"callEvent dropped", &HttpClientTest::callEvent, HttpReply::dropConnection(), "-",
       "failure on set logger with caller id5511987654321"},
      {"callEvent redirected away", &HttpClientTest::callEvent, HttpReply::redirect(307, elsewhere.url("/x")), "-",
       "failure on set logger with caller id5511987654321"},
      {"unlock redirected away", &HttpClientTest::unlock, HttpReply::redirect(302, elsewhere.url("/x")), "false",
       "failure on unlock client: 12345678901"},
  };
  for (const Answer& entry : table) {
    SCOPED_TRACE(entry.name);
    // otherwise replaces the previous row's reply, so each row sees only its own answer.
    service.otherwise(entry.reply);
    EXPECT_EQ(run((this->*entry.operation)()), entry.result);
    // Either the expected failure line or none.
    if (entry.line[0] != '\0') {
      EXPECT_TRUE(logs(entry.line)) << ::testing::PrintToString(logged);
    } else {
      for (const std::string& text : logged) EXPECT_EQ(text.find("failure"), std::string::npos) << text;
    }
  }
}

// Replies are registered per method and path so each operation below finds its own; the test
// checks the NoOp, Set and VERBOSE lines written on the channel, not the requests.
TEST_F(HttpClientTest, ProgressLinesAndChannelVariables) {
  service.on("POST", "/base/service/v1/recall/meta/search", HttpReply::json(200, R"({"attempt":3})"));
  service.on("POST", "/base/service/v1/recall/meta/register", HttpReply::json(202, ""));
  service.on("POST", "/base/service/v1/integration/log", HttpReply::json(200, ""));
  service.on("GET", "/base/service/v1/ready", HttpReply::json(200, R"({"state":"ready"})"));

  run(recall());
  // The progress NoOp must be the first channel line, and the reply's attempt of 3 must reach the
  // channel as RECALL_ATTEMPT.
  EXPECT_EQ(lines.at(0), "EXEC NoOp \"checking if is recall to document: 12345678901 in dorvik.ivr\" 1");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "EXEC Set \"RECALL_ATTEMPT=3\""), lines.end());
  EXPECT_TRUE(logs("[result recall] document: 12345678901in dorvik.ivr is 3 attempt"));

  run(addRecall());
  // The same description string appears in the progress line and in the success log, so both are
  // built from this one value.
  const std::string call = "document=> 12345678901, phone=> 5511987654321, uniqueId=> 1700000000.42";
  EXPECT_EQ(lines.at(0), "EXEC NoOp \"saving to recall history: " + call + "\" 1");
  EXPECT_TRUE(logs("saved recall history: " + call));

  run(event());
  const std::string data = "data=> 50007, phone=> 5511987654321, uniqueId=> 1700000000.42";
  // The event writes the same "saving to recall history" prefix as addRecall, and on success sets
  // two channel variables from its data and the caller id.
  EXPECT_EQ(lines.at(0), "EXEC NoOp \"saving to recall history: " + data + "\" 1");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "EXEC Set \"DORVIK_IVR_DOCUMENT=50007\""), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "EXEC Set \"DORVIK_IVR_PHONE=5511987654321\""), lines.end());
  EXPECT_TRUE(logs("saved event: " + data));

  // The readiness line is verbose; without the mark it says "undefined".
  run(ready());
  // No mark was set in this test, so the verbose line reads "undefined" and the request carries no
  // mark header.
  EXPECT_EQ(lines.at(0), "VERBOSE \"Varnick ID: undefined\" 1");
  EXPECT_FALSE(service.requests().back().hasHeader("Addon-Varnick"));

  // A failed event sets nothing and writes its further line.
  HttpStandIn refusing;
  refusing.otherwise(HttpReply::json(300, ""));
  configuration.baseUri = refusing.url("/base");
  run(event());
  // No Set line may appear, so the channel variables are written only after a successful reply.
  for (const std::string& line : lines) EXPECT_EQ(line.find("EXEC Set"), std::string::npos) << line;
  EXPECT_TRUE(logs("failure on add event: " + data));
  run(addRecall());
  EXPECT_TRUE(logs("failure on add to recall: " + call));
}

// One row per requirement: change breaks exactly one input of the fixture, and line is the message
// expected for it.
struct Precondition {
  const char* name;
  Operation (HttpClientTest::*operation)();
  std::function<void(HttpClientTest&)> change;
  const char* line;
};

// Every request would be answered with a valid client, so the final count of 0 shows each broken
// requirement stops the operation before anything is sent.
TEST_F(HttpClientTest, PreconditionsSendNothing) {
  const Precondition table[] = {
      {"phone token", &HttpClientTest::byPhone, [](HttpClientTest& t) { t.configuration.token.clear(); },
       "phone, access token or endpoint to find client by phone is empty"},
      {"phone endpoint", &HttpClientTest::byPhone, [](HttpClientTest& t) { t.configuration.findByPhone.clear(); },
       "phone, access token or endpoint to find client by phone is empty"},
      {"document endpoint", &HttpClientTest::byDocument,
       [](HttpClientTest& t) { t.configuration.findByDocument.clear(); },
       "document, access token or endpoint to find client by document is empty"},
      {"inform contract id", &HttpClientTest::inform, [](HttpClientTest& t) { t.contract.setId(""); },
       "client or signature is invalid"},
      {"inform caller", &HttpClientTest::inform, [](HttpClientTest& t) { t.configuration.callerId.clear(); },
       "phone, access token or endpoint to find client by phone is empty"},
      {"inform no endpoint (Varnick)", &HttpClientTest::inform,
       [](HttpClientTest& t) { t.configuration.sendProtocol.clear(); },
       "phone, access token or endpoint to find client by phone is empty"},
      {"unlock endpoint", &HttpClientTest::unlock, [](HttpClientTest& t) { t.configuration.unlock.clear(); },
       "phone, access token or endpoint to unlock client is empty"},
      {"send endpoint", &HttpClientTest::sendInvoice,
       [](HttpClientTest& t) { t.configuration.invoiceSend.clear(); },
       "phone, access token or endpoint to unlock client is empty"},
      {"external document", &HttpClientTest::external, [](HttpClientTest& t) { t.customer.setDocument(""); },
       "client is invalid"},
      {"external channel", &HttpClientTest::external, [](HttpClientTest& t) { t.configuration.channel.clear(); },
       "phone, protocol, channel, access token or endpoint to get external protocol is empty"},
      {"external no endpoint (Varnick)", &HttpClientTest::external,
       [](HttpClientTest& t) { t.configuration.externalProtocol.clear(); },
       "phone, protocol, channel, access token or endpoint to get external protocol is empty"},
      {"identification caller", &HttpClientTest::identification,
       [](HttpClientTest& t) { t.configuration.callerId.clear(); },
       "phone, access token or endpoint to find client by phone is empty"},
      {"addRecall token", &HttpClientTest::addRecall, [](HttpClientTest& t) { t.configuration.token.clear(); },
       "failure on add to recall, document, phone, protocol or access token is empty"},
      {"event protocol", &HttpClientTest::event, [](HttpClientTest& t) { t.configuration.protocol.clear(); },
       "failure on save event, protocol, phone or access token is empty"},
      {"callEvent channel", &HttpClientTest::callEvent, [](HttpClientTest& t) { t.configuration.channel.clear(); },
       "failure on set logger module name,  callerId, protocol, channel or accessToken is empty"},
  };
  service.otherwise(HttpReply::json(200, kClientReply));
  for (const Precondition& entry : table) {
    SCOPED_TRACE(entry.name);
    // The configuration is copied before the change and restored after, and the records reset, so
    // a cleared token in one row does not carry into the rows after it.
    TestConfiguration saved = configuration;
    entry.change(*this);
    run((this->*entry.operation)());
    EXPECT_TRUE(logs(entry.line)) << ::testing::PrintToString(logged);
    configuration = saved;
    customer.setDocument("12345678901");
    contract.setId("c-1");
  }
  EXPECT_EQ(service.requestCount(), 0u);
}

// Null records, an empty document and a null configuration must all fail without a request; the
// expected list pins the order and wording of everything logged.
TEST_F(HttpClientTest, MissingRecordsOrViewFailWithTheirMessages) {
  ScriptedAgi scripted("agi_callerid: 1\n", {});
  OrvaneAgiImpl& agi = scripted.agi();
  HttpClient client(&configuration);
  EXPECT_FALSE(client.informProtocol(agi, nullptr, &contract, "P"));
  EXPECT_FALSE(client.unlock(agi, &customer, nullptr, "1"));
  EXPECT_FALSE(client.sendInvoice(agi, nullptr, nullptr, "1"));
  EXPECT_EQ(client.getExternalProtocol(agi, &customer, nullptr), "");
  EXPECT_FALSE(client.saveIdentification(agi, nullptr));
  EXPECT_FALSE(client.isRecall(agi, ""));

  // A client with no configuration must check for it before reading any setting; addEvent then
  // logs its event failure with empty phone and uniqueId since nothing supplies them.
  HttpClient unconfigured(nullptr);
  EXPECT_EQ(unconfigured.getClientByPhone(agi, "1", "2"), nullptr);
  EXPECT_FALSE(unconfigured.isReady(agi));
  EXPECT_FALSE(unconfigured.addEvent(agi, "e", "m", "d"));
  // Record arguments are tested before the view.
  EXPECT_FALSE(unconfigured.unlock(agi, nullptr, &contract, "1"));

  // The texts are compared as one list, so an extra or missing message anywhere fails the test.
  EXPECT_EQ(logTexts(scripted.lines()),
            (std::vector<std::string>{
                "client or signature is invalid", "client or signature is empty", "client or signature is empty",
                "client or signature is invalid", "client is invalid", "configuration is empty",
                "configuration is empty", "configuration is empty",
                "failure on add event: data=> d, phone=> , uniqueId=> ", "client or signature is empty"}));
  EXPECT_EQ(service.requestCount(), 0u);
}

// A CR LF in the mark would inject a header; the request must fail unsent, ready logging its
// transport failure and byPhone, which shares the mark header, returning null.
TEST_F(HttpClientTest, LineBreakInAHeaderValueFailsUnsent) {
  configuration.marks["header-varnick"] = "vk\r\nX-Injected: 1";
  service.otherwise(HttpReply::json(200, R"({"state":"ready"})"));
  EXPECT_EQ(run(ready()), "false");
  EXPECT_TRUE(logs("failure on verify information if service is ready"));
  EXPECT_EQ(run(byPhone()), "null");
  EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(HttpClientTest, CallEventDataOnlyWhenGiven) {
  service.otherwise(HttpReply::json(200, "{}"));
  run([](HttpClient& c, OrvaneAgiImpl& agi) {
    c.logger(agi, "50001", "forward", "5511987654321");
    c.logger(agi, "", "forward", "x");
    return std::string();
  });
  ASSERT_EQ(service.requestCount(), 1u);
  const std::string body = service.requests()[0].body;
  EXPECT_NE(body.find(R"("data1":"5511987654321")"), std::string::npos);
  EXPECT_EQ(body.find("data2"), std::string::npos);
  EXPECT_TRUE(logs("failure on set logger module name,  callerId, protocol, channel or accessToken is empty"));
}
