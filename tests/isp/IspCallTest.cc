// Whole calls of the ISP IVR programs, from the start to an identified
// customer or an early forward.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "IspCallSupport.h"
#include "PeakBound.h"
#include "ServiceRequests.h"
#include "agi/JsonValueCount.h"

namespace {

// A customer with a fourteen-digit document and one mark, segment=gold; IdentifiedByPhone expects
// its forward to reach kProfile's "pj" destination and the mark to show in the verbose output.
const char* const kCompany = R"({"document":"12345678000199","marks":{"segment":"gold"}})";
// A customer with an eleven-digit document and no other member; where kProfile is configured its
// forward ends at "pf-6", elsewhere at 50006 itself.
const char* const kPerson = R"({"document":"12345678901"})";

// Routes the forward for "client without signatures" by the document type,
// so the jump shows the mark "type".
const char* const kProfile = R"({"route": [
  {"destinations": {"50006": "pf-6"}, "variables": {"description": "pf", "values": [{"mark": "type", "value": "pf"}]}},
  {"destinations": {"50006": "pj-6"}, "variables": {"description": "pj", "values": [{"mark": "type", "value": "pj"}]}}
]})";

// Compares whole strings, so an expected verbose text or request must equal an element exactly,
// not just appear inside one.
bool contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Each test gets a fresh IspCall with kProfile set; any further IspCall a test builds for itself
// starts without the profile unless the test sets it.
class IspCallTest : public ::testing::Test {
 protected:
  // With this route the forward key 50006 becomes "pf-6" or "pj-6" by the found customer's mark
  // "type"; without it the jump goes to 50006.
  IspCallTest() { call.configuration["profile"] = jsonOf(kProfile); }
  IspCall call;
};

}  // namespace

// The caller is found by phone before any read, so no answer is scripted and the peer's default
// reply "200 result=0" answers every command.
TEST_F(IspCallTest, IdentifiedByPhone) {
  call.clientByPhone(kCompany);
  // The third positional, after the usual "5000 ivr.json", carries the header value vk9 that the
  // checks below expect.
  AgiCall result = call.run(ISP_IVR_QUELLBROOK, {}, {"5000", "ivr.json", "mark::header-varnick:vk9"});
  EXPECT_EQ(result.exitStatus, 0);
  // The identification sets document, phone and VEXORN_API_ID; the forward then sets
  // DORVIK_IVR_DOCUMENT to the key 50006 but jumps to pj-6, which is why it is spelled out here
  // instead of "fwd:50006".
  EXPECT_EQ(result.commands(),
            IspCall::expand({"ANSWER", "greeting", "set:DORVIK_IVR_DOCUMENT=12345678000199",
                             "set:DORVIK_IVR_PHONE=5511987654321", "set:VEXORN_API_ID=12345678000199",
                             "EXEC Set \"DORVIK_IVR_DOCUMENT=50006\"", "EXEC Set \"DORVIK_IVR_PHONE=5511987654321\"",
                             "goto:pj-6"}));
  // The readiness check comes first, and the phone lookup only after the "authenticated" and
  // "trace" logger posts; the document's integration record precedes the forward's logger and
  // integration posts.
  EXPECT_EQ(call.requests(),
            (std::vector<std::string>{"GET /service/v1/ready", "POST /service/v1/logger", "POST /service/v1/logger",
                                      "GET /service/v1/isp/ixc/7/phone/5511987654321",
                                      "POST /service/v1/integration/log", "POST /service/v1/logger",
                                      "POST /service/v1/integration/log"}));
  // The two GET requests carry no JSON body that parses, so events() skips them and the five posts
  // line up one to one with this list.
  EXPECT_EQ(call.events(),
            (std::vector<std::string>{"authenticated main", "trace main",
                                      "integration DORVIK_IVR_DOCUMENT 12345678000199", "forward 50006",
                                      "integration forward 50006"}));
  // The indexes follow the request order above: sent[2] is the "trace" logger post and sent[5] the
  // "forward" one.
  const std::vector<HttpRequestRecord> sent = call.service.requests();
  const Json::Value trace = jsonOf(sent[2].body);
  // data1 holds the program's first positional argument.
  EXPECT_EQ(trace["data1"], "5000");
  EXPECT_EQ(trace["eventModule"], "plugin");
  const Json::Value forward = jsonOf(sent[5].body);
  EXPECT_EQ(forward["data1"], IspCall::kCaller);
  // data2 is the forward's reason, the same text the debug file holds at the end.
  EXPECT_EQ(forward["data2"], "client without signatures");
  // Every request, the readiness GET included, carries the configured token as a Bearer value;
  // only the logger posts are left out of the Addon-Varnick check.
  for (const HttpRequestRecord& request : sent) {
    EXPECT_EQ(request.header("PreAuthorization"), "Bearer tk-secret");
    if (request.path != "/service/v1/logger") {
      EXPECT_EQ(request.header("Addon-Varnick"), "vk9");
    }
  }
  const std::vector<std::string> verbose = result.verboseTexts();
  EXPECT_TRUE(contains(verbose, "Varnick ID: vk9"));
  EXPECT_TRUE(contains(verbose, "phone detected: 5511987654321"));
  EXPECT_TRUE(contains(verbose, "client located by phone with document: 12345678000199"));
  EXPECT_TRUE(contains(verbose, "found new mark: 'segment'->'gold'"));
  // The token must not appear in any recorded line of the call, whatever its kind.
  for (const std::string& line : result.lines) EXPECT_EQ(line.find("tk-secret"), std::string::npos) << line;
  // The debug file holds exactly the forward's reason, with no newline after it.
  EXPECT_EQ(call.dir.read("debug.log"), "client without signatures");
}

// Unless checkIsDigitDocument is on, the first read takes one digit and 2 leads to a second,
// 14-digit read; with it on, the first read takes up to 14 digits and a document typed there is
// looked up directly. In "get:NAME WAIT MAX" the two numbers are the read's timeout in
// milliseconds and its digit limit.
TEST_F(IspCallTest, IdentifiedByTypedDocument) {
  const struct {
    const char* name;
    bool digitDocument;
    std::vector<std::pair<std::string, std::string>> answers;
    const char* document;
    std::vector<std::string> reads;
    const char* target;
  } cases[] = {
      {"cpf after 2", false, {{"Dorvik-u4-04", "2"}, {"Dorvik-u4-05", "12345678901"}}, "12345678901",
       {"get:Dorvik-u4-04 5000 1", "get:Dorvik-u4-05 7000 14"}, "pf-6"},
      {"cnpj at the is-client prompt", true, {{"Dorvik-u4-04", "12345678000199"}}, "12345678000199",
       {"get:Dorvik-u4-04 5000 14"}, "pj-6"},
  };
  // Each case uses its own IspCall, so routes, recorded requests and the temporary directory do
  // not carry over; the fixture's call is unused here, so the profile is set again.
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    IspCall typed;
    typed.configuration["profile"] = jsonOf(kProfile);
    typed.configuration["checkIsDigitDocument"] = entry.digitDocument;
    // The found customer has no member but the document, so it is forwarded with 50006 and routed
    // by kProfile: the eleven-digit case ends at pf-6, the fourteen-digit one at pj-6.
    typed.clientByDocument(entry.document, std::string(R"({"document":")") + entry.document + "\"}");
    AgiCall result = typed.run(ISP_IVR_DORVIK, entry.answers);
    EXPECT_EQ(result.exitStatus, 0);
    // Zero unused exchanges means every scripted answer was asked for, so the program made exactly
    // the reads the case lists.
    EXPECT_EQ(result.unusedExchanges, 0u);
    std::vector<std::string> expected = {"ANSWER", "greeting"};
    expected.insert(expected.end(), entry.reads.begin(), entry.reads.end());
    const std::string document = entry.document;
    // After the reads come Dorvik-u4-57, the identification's three Sets, the forward's two Sets
    // with the key 50006, then the jump to the routed target.
    for (const std::string& line : std::vector<std::string>{"bg:Dorvik-u4-57", "set:DORVIK_IVR_DOCUMENT=" + document, std::string("set:DORVIK_IVR_PHONE=") + IspCall::kCaller,
          "set:VEXORN_API_ID=" + document, std::string("set:DORVIK_IVR_DOCUMENT=50006"),
          std::string("set:DORVIK_IVR_PHONE=") + IspCall::kCaller, std::string("goto:") + entry.target}) {
      expected.push_back(line);
    }
    EXPECT_EQ(result.commands(), IspCall::expand(expected));
    const std::vector<std::string> requests = typed.requests();
    EXPECT_TRUE(contains(requests, "GET /service/v1/isp/ixc/7/document/" + document));
    // This post appears when the customer was found by a typed document;
    // LookupByPhoneAndSavingSwitchedOff shows it disappears with selfUpdateClientPhoneNumber off.
    EXPECT_TRUE(contains(requests, "POST /service/v1/identification"));
    EXPECT_TRUE(contains(result.verboseTexts(), "client found by document: '" + document + "'"));
  }
}

// One row of EarlyForwards: setUp adjusts the call before run(), and events and debug are compared
// whole against events() and the debug file.
struct EarlyForward {
  const char* name;
  std::function<void(IspCall&)> setUp;
  std::vector<std::pair<std::string, std::string>> answers;
  std::vector<std::string> afterGreeting;  // shorthand
  std::vector<std::string> events;
  const char* debug;
};

// Every row ends in a fixed forward with nobody identified, so no identification Sets appear and
// no integration record of a document is logged.
TEST_F(IspCallTest, EarlyForwards) {
  const auto digitDocument = [](IspCall& c) { c.configuration["checkIsDigitDocument"] = true; };
  const auto notReady = [](IspCall& c) { c.readyReply = R"({"state":"down"})"; };
  // The whole text is compared: a NUL inside it is no "ready".
  const auto readyAndMore = [](IspCall& c) { c.readyReply = R"({"state":"ready\u0000junk"})"; };
  // Option 1 forwards to 50001; three reads without a valid choice (timeout, 3, failure) end in
  // Dorvik-u4-54 and 50002, and with digit documents on the later reads use Dorvik-u4-56 and -55
  // and even a 2 does not end them; with the service not ready, answer 2 forwards to 50003 at once
  // while answer 1 still reaches 50001; the last row uses up every document read and reaches 50005
  // after Dorvik-u4-08.
  const EarlyForward table[] = {
      {"plans", [](IspCall&) {}, {{"Dorvik-u4-04", "1"}}, {"get:Dorvik-u4-04 5000 1", "fwd:50001"},
       {"authenticated main", "trace main", "forward 50001", "integration forward 50001"},
       "quer conhecer os planos"},
      {"no choice", [](IspCall&) {}, {{"Dorvik-u4-04", "<timeout>"}, {"Dorvik-u4-04", "3"}, {"Dorvik-u4-04", "<failure>"}},
       {"get:Dorvik-u4-04 5000 1", "get:Dorvik-u4-04 5000 1", "get:Dorvik-u4-04 5000 1", "bg:Dorvik-u4-54",
        "fwd:50002"},
       {"authenticated main", "trace main", "forward 50002", "integration forward 50002"},
       "did not inform if it is a client, attempt limit"},
      {"digit document, no choice", digitDocument,
       {{"Dorvik-u4-04", "<timeout>"}, {"Dorvik-u4-56", "2"}, {"Dorvik-u4-55", "<timeout>"}},
       {"get:Dorvik-u4-04 5000 14", "get:Dorvik-u4-56 5000 14", "get:Dorvik-u4-55 5000 14", "bg:Dorvik-u4-54",
        "fwd:50002"},
       {"authenticated main", "trace main", "forward 50002", "integration forward 50002"},
       "did not inform if it is a client, attempt limit"},
      {"not ready, a customer", notReady, {{"Dorvik-u4-04", "2"}}, {"get:Dorvik-u4-04 5000 1", "fwd:50003"},
       {"authenticated main", "trace main", "forward 50003", "integration forward 50003"},
       "is client, but server is not ready"},
      {"ready with a NUL inside, a customer", readyAndMore, {{"Dorvik-u4-04", "2"}},
       {"get:Dorvik-u4-04 5000 1", "fwd:50003"},
       {"authenticated main", "trace main", "forward 50003", "integration forward 50003"},
       "is client, but server is not ready"},
      {"not ready, plans", notReady, {{"Dorvik-u4-04", "1"}}, {"get:Dorvik-u4-04 5000 1", "fwd:50001"},
       {"authenticated main", "trace main", "forward 50001", "integration forward 50001"},
       "quer conhecer os planos"},
      {"escape code", [](IspCall& c) {
         // Typing 999 at the document read takes the escape forward.
         c.configuration["escapeCode"] = "999";
         // A lookup for 999 would find a customer, yet the row expects forward 50004 and no
         // identification.
         c.clientByDocument("999", R"({"document":"999"})");
       },
       {{"Dorvik-u4-04", "2"}, {"Dorvik-u4-05", "999"}},
       {"get:Dorvik-u4-04 5000 1", "get:Dorvik-u4-05 7000 14", "bg:Dorvik-u4-57", "fwd:50004"},
       {"authenticated main", "trace main", "forward-by-scape-code main", "forward 50004", "integration forward 50004"},
       "typed document, but client not found"},
      {"not found", [](IspCall&) {},
       {{"Dorvik-u4-04", "2"}, {"Dorvik-u4-05", "<timeout>"}, {"Dorvik-u4-07", "111"}, {"Dorvik-u4-06", "222"}},
       {"get:Dorvik-u4-04 5000 1", "get:Dorvik-u4-05 7000 14", "get:Dorvik-u4-07 7000 14", "bg:Dorvik-u4-57",
        "get:Dorvik-u4-06 7000 14", "bg:Dorvik-u4-57", "bg:Dorvik-u4-08", "fwd:50005"},
       {"authenticated main", "trace main", "retry-limits-reached main", "forward 50005", "integration forward 50005"},
       "typed document, but client not found"},
  };
  // Each row builds its own IspCall, so one row's readiness reply, configuration and routes do not
  // reach the next.
  for (const EarlyForward& entry : table) {
    SCOPED_TRACE(entry.name);
    IspCall early;
    // setUp must run before run(), which writes ivr.json from configuration and registers the
    // readiness route from readyReply only when it starts.
    entry.setUp(early);
    AgiCall result = early.run(ISP_IVR_QUELLBROOK, entry.answers);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.unusedExchanges, 0u);
    std::vector<std::string> expected = {"ANSWER", "greeting"};
    expected.insert(expected.end(), entry.afterGreeting.begin(), entry.afterGreeting.end());
    EXPECT_EQ(result.commands(), IspCall::expand(expected));
    EXPECT_EQ(early.events(), entry.events);
    EXPECT_EQ(early.dir.read("debug.log"), entry.debug);
  }
}

// With findClientByDocument off the typed documents are read but never looked up, and the call
// still ends after the retry limit at 50005.
TEST_F(IspCallTest, DocumentsNotLookedUpOrNotSavedWhenSwitchedOff) {
  call.feature("findClientByDocument", false);
  // The configuration file as the first positional: no destination, no
  // "trace" event.
  AgiCall result = call.run(ISP_IVR_VARNICK,
                            {{"Dorvik-u4-04", "2"}, {"Dorvik-u4-05", "111"}, {"Dorvik-u4-06", "222"},
                             {"Dorvik-u4-06", "333"}},
                            {"ivr.json"});
  // All four answers are used: the is-client reply and three document reads, the last two at
  // Dorvik-u4-06.
  EXPECT_EQ(result.unusedExchanges, 0u);
  EXPECT_EQ(call.events(), (std::vector<std::string>{"authenticated main", "retry-limits-reached main",
                                                     "forward 50005", "integration forward 50005"}));
  const std::vector<std::string> requests = call.requests();
  // No request target may contain "/document/", whatever was typed.
  for (const std::string& request : requests) EXPECT_EQ(request.find("/document/"), std::string::npos) << request;
  // Nothing was found, so no identification post is sent either.
  EXPECT_FALSE(contains(requests, "POST /service/v1/identification"));
  EXPECT_TRUE(contains(result.verboseTexts(), "client is invalid"));
  // Only the final jump is checked: 50005 in the configured context.
  EXPECT_EQ(result.commands().back(), "EXEC Goto isp-ctx,50005,1");

  // A customer found by phone is not saved either; switched off, nothing is.
  IspCall quiet;
  // kPerson is found by phone, but with eventManager off no logger or integration post is sent,
  // leaving only the readiness check and the lookup.
  quiet.clientByPhone(kPerson);
  quiet.feature("eventManager", false);
  // Without defaultContext the jump goes to vexorn-orvane-alias; quiet also lacks kProfile, so the
  // target stays 50006, and the expected commands hold no DORVIK_IVR_* Sets for the identification
  // or the forward.
  quiet.configuration.removeMember("defaultContext");
  AgiCall silent = quiet.run(ISP_IVR_QUELLBROOK, {});
  EXPECT_EQ(quiet.requests(),
            (std::vector<std::string>{"GET /service/v1/ready", "GET /service/v1/isp/ixc/7/phone/5511987654321"}));
  // Without a configured context the jump goes to the fallback context.
  EXPECT_EQ(silent.commands(), IspCall::expand({"ANSWER", "greeting", "set:VEXORN_API_ID=12345678901",
                                                "EXEC Goto vexorn-orvane-alias,50006,1"}));
}

// Phone lookup and saving are both off: the routed phone reply is never fetched, the caller is
// asked, the typed document is found, and the jump reaches pf-6 through the fixture's profile with
// no identification post.
TEST_F(IspCallTest, LookupByPhoneAndSavingSwitchedOff) {
  call.clientByPhone(kPerson);
  call.clientByDocument("12345678901", kPerson);
  call.feature("findClientByPhone", false);
  call.feature("selfUpdateClientPhoneNumber", false);
  AgiCall result = call.run(ISP_IVR_QUELLBROOK, {{"Dorvik-u4-04", "2"}, {"Dorvik-u4-05", "12345678901"}});
  EXPECT_EQ(result.unusedExchanges, 0u);
  const std::vector<std::string> requests = call.requests();
  EXPECT_FALSE(contains(requests, "GET /service/v1/isp/ixc/7/phone/5511987654321"));
  EXPECT_TRUE(contains(requests, "GET /service/v1/isp/ixc/7/document/12345678901"));
  EXPECT_FALSE(contains(requests, "POST /service/v1/identification"));
  EXPECT_EQ(result.commands().back(), "EXEC Goto isp-ctx,pf-6,1");
}

// A phone lookup whose reply carries an unused member of two million zeros
// (within the 4 MiB bound) is refused before it is read: the caller is not
// found by phone, and the call stays within 64 MB at its peak (the
// program's own rusage).
TEST_F(IspCallTest, ALookupReplyOfManySmallValuesStaysWithinTheCallsMemory) {
  // The array opens with one zero and the loop adds 1,999,999 more as ",0": two million values in
  // about 4,000,000 bytes, below the 4,194,304 bytes of 4 MiB.
  std::string reply = R"({"document":"12345678000199","unused":[0)";
  for (int n = 1; n < 2000000; ++n) reply += ",0";
  reply += "]}";
  call.clientByPhone(reply);
  // Must be set before run(), which only then asks the peer to measure the peak.
  call.measurePeak = true;
  AgiCall result = call.run(ISP_IVR_QUELLBROOK, {});
  EXPECT_EQ(result.exitStatus, 0);
  // A peak above zero shows the measurement happened; the upper bound alone would also pass a
  // missing one.
  EXPECT_GT(result.peakKilobytes, 0);
  EXPECT_LT(result.peakKilobytes, peakBoundKilobytes(64));
  const std::vector<std::string> texts = result.verboseTexts();
  // The refusal text names JsonValueCount's limit, so the expectation follows kMaximumValues.
  EXPECT_TRUE(contains(texts, "reply not read: more than " + std::to_string(JsonValueCount::kMaximumValues) +
                                  " JSON values"))
      << ::testing::PrintToString(texts);
  // The refused reply counts as a failed parse of the phone lookup, and the caller is not
  // identified by phone.
  EXPECT_TRUE(contains(texts, "failure on response, error on json parse (find by phone)"));
  EXPECT_FALSE(contains(texts, "client located by phone with document: 12345678000199"));
}

// Without the plugin block the program stops before answering: no AGI command, no HTTP request,
// not even the readiness check, and still exit status 0.
TEST_F(IspCallTest, MissingEndpointsEndTheCallUnanswered) {
  call.configuration.removeMember("plugin");
  AgiCall result = call.run(ISP_IVR_QUELLBROOK, {});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(result.commands().empty()) << ::testing::PrintToString(result.commands());
  // The same text goes to the verbose output and, alone, to the debug file.
  const std::string message = "endpoints find client by document, invoice send and client unlock are required";
  EXPECT_TRUE(contains(result.verboseTexts(), message));
  EXPECT_EQ(call.dir.read("debug.log"), message);
  EXPECT_EQ(call.service.requestCount(), 0u);

  // A configuration path that opens but cannot be read counts as missing.
  IspCall unreadable;
  // "." is the working directory given as the configuration path; the program reports it as not
  // existing and then as missing endpoints.
  AgiCall folder = unreadable.run(ISP_IVR_QUELLBROOK, {}, {"5000", "."});
  // errorOutput is printed only when the status check fails.
  EXPECT_EQ(folder.exitStatus, 0) << folder.errorOutput;
  EXPECT_TRUE(folder.commands().empty()) << ::testing::PrintToString(folder.commands());
  const std::vector<std::string> texts = folder.verboseTexts();
  EXPECT_TRUE(contains(texts, "configuration file . not exists")) << ::testing::PrintToString(texts);
  EXPECT_TRUE(contains(texts, message));
}

// With -e and -r the program runs its emulator from robot.xml: the inputs answer is_client and
// document and the agi entries give caller ID, unique ID and channel, so no answer is scripted and
// the reads and jump show as text lines.
TEST_F(IspCallTest, EmulatorWithRobotFile) {
  call.clientByDocument("12345678901", kPerson);
  call.dir.write("robot.xml",
                 "<orvane-agi><inputs><input variable=\"is_client\" value=\"2\"/>"
                 "<input variable=\"document\" value=\"12345678901\"/></inputs>"
                 "<agis><agi variable=\"agi_callerid\" value=\"5511987654321\"/>"
                 "<agi variable=\"agi_uniqueid\" value=\"1.2\"/><agi variable=\"agi_channel\" value=\"SIP/1\"/>"
                 "</agis></orvane-agi>");
  AgiCall result = call.run(ISP_IVR_QUELLBROOK, {}, {"-e", "-r", "robot.xml", "5000", "ivr.json"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(contains(result.lines, "input document 14 7 /etc/vexorn/orvane/audios/Dorvik-u4-05 3"));
  // pf-6 comes from the fixture's profile: the eleven-digit document is found and routed by its
  // type.
  EXPECT_TRUE(contains(result.lines, "goTo isp-ctx pf-6 1"));
  // In emulator mode the lookup still goes to the HTTP service.
  EXPECT_TRUE(contains(call.requests(), "GET /service/v1/isp/ixc/7/document/12345678901"));
}
