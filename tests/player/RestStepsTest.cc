// REST data steps, collections and loop blocks of orvane-player against the
// loopback HTTP stand-in.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ClosedPort.h"
#include "agi/JsonValueCount.h"
#include "data/OrvaneAgiRESTFul.h"
#include "HttpStandIn.h"
#include "PeakBound.h"
#include "PlayerTestSupport.h"

namespace {

// Reply body shared by several tests: a name and an items array of three elements with ids 11, 22
// and 33 and tags a, b and c. The loop tests expect three passes and "count=3" from it, and the
// first test expects "first=11".
const char* const kClient =
    R"({"name":"Ana","items":[{"id":11,"tag":"a"},{"id":22,"tag":"b"},{"id":33,"tag":"c"}]})";

// Builds the data-sources block: a rest source with alias "api" whose hostname is the whole base
// URL, path included, plus a pgsql source "db" on loopback. Every step here names "api", so a
// request goes to the base URL with the step's url appended.
std::string restSource(const std::string& base) {
  return "<data-sources><data-source alias=\"api\" type=\"rest\" hostname=\"" + base + "\"/>"
         "<data-source alias=\"db\" type=\"database\" driver=\"pgsql\" hostname=\"127.0.0.1\"/></data-sources>";
}

// The rest step resolves its url, headers and body from variables. doc holds "/", "?", "=" and
// "&", so the path shows how values are encoded inside one segment.
TEST(RestSteps, RequestIsBuiltFromTheStepAndItsReplyIsRead) {
  HttpStandIn service;
  // One queued reply answers the next request, so a second request would find nothing queued.
  service.enqueue(HttpReply::json(200, kClient));
  TempDirectory dir(TempDirectory::Enter);
  // The last list gives the call's arguments: "2" is read as _${arg.2}, which the "/v2" ending of
  // the expected path confirms.
  AgiCall call = playTemplate(dir, templateXml(restSource(service.url("/api")) + R"(
<steps id="main">
  <step type="set" variable="doc">1/2?x=y&amp;z</step>
  <step type="set" variable="token">secret</step>
  <step type="rest" data-source="api" variable="client" method="post" url="/clients/_${doc}/v_${arg.2}">
    <headers><header field="Authorization" value="Bearer _${token}"/><header field="X-Caller" value="_${agi_callerid}"/></headers>
    <parameters><parameter field="page" value="_${arg.2}"/></parameters>
    {"doc":"_${doc}"}
  </step>
  <step type="verbose">name=_${client.name} first=_${client.items.#.id} client=_${client}</step>
  <step type="options"><options variable="client" field="name"><option eq="Ana" action="playback">hello-ana</option></options></step>
</steps>)"),
                              {}, {"2"});
  // Asserted rather than expected, so that requests()[0] is never read from an empty list.
  ASSERT_EQ(service.requestCount(), 1u);
  const HttpRequestRecord request = service.requests()[0];
  EXPECT_EQ(request.method, "POST");
  // Worked example: doc "1/2?x=y&z" becomes "1%2F2%3Fx%3Dy%26z", so the value cannot add segments
  // or start a query. arg.2 "2" follows "v", and all of it sits under the base path "/api".
  EXPECT_EQ(request.path, "/api/clients/1%2F2%3Fx%3Dy%26z/v2");
  EXPECT_EQ(request.header("Authorization"), "Bearer secret");
  // _${agi_callerid} resolves to the caller number the call presents.
  EXPECT_EQ(request.header("X-Caller"), "5511999990000");
  EXPECT_EQ(request.body, "{\"doc\":\"1/2?x=y&z\"}");  // the body is resolved as written, trimmed
  // _${client.items.#.id} outside a loop reads the first element's id, 11. _${client} alone
  // resolves to the data source alias "api", not to the JSON.
  EXPECT_TRUE(contains(call.verboseTexts(), "name=Ana first=11 client=api"));
  // The options step compares the reply's name field with "Ana" and takes the option's playback
  // action.
  EXPECT_TRUE(call.wrote("EXEC Playback \"hello-ana\""));
}

TEST(RestSteps, AValueInThePathStaysInItsSegment) {
  // libcurl would remove "." and ".." segments: a caller's ".." must not
  // reach /service/invoices. In the query a dot is only a dot; a base URL
  // holding a query makes the whole url attribute query.
  struct Case {
    const char* base;
    const char* value;
    const char* target;
  };
  // Worked cases: ".." in the path is sent as "%2E%2E", so no segment is removed and the value
  // stays between /users/ and /invoices; in the query it stays "..". "1.5" becomes "1%2E5" only in
  // the path. With base "/service?key=k" everything appended lands in the query, so the dots go
  // out unencoded.
  const Case cases[] = {
      {"/service", "..", "/service/users/%2E%2E/invoices?from=..&to=x"},
      {"/service", ".", "/service/users/%2E/invoices?from=.&to=x"},
      {"/service", "1.5", "/service/users/1%2E5/invoices?from=1.5&to=x"},
      {"/service", "2024", "/service/users/2024/invoices?from=2024&to=x"},
      {"/service?key=k", "..", "/service?key=k/users/../invoices?from=..&to=x"},
  };
  for (const Case& c : cases) {
    // Names the value in any failure of this pass of the loop.
    SCOPED_TRACE(c.value);
    HttpStandIn service;
    service.enqueue(HttpReply::json(200, "{}"));
    TempDirectory dir(TempDirectory::Enter);
    playTemplate(dir,
                 templateXml(restSource(service.url(c.base)) + R"(
<steps id="main">
  <step type="rest" data-source="api" variable="r" url="/users/_${arg.2}/invoices?from=_${arg.2}&amp;to=x"> </step>
</steps>)"),
                 {}, {c.value});
    ASSERT_EQ(service.requestCount(), 1u);
    // target carries the query part as well, which path in the first test does not.
    EXPECT_EQ(service.requests()[0].target, c.target);
  }
}

// The content is only whitespace and there is no url or method attribute. The step asks GET for
// the base URL itself and sends an empty body.
TEST(RestSteps, WithoutUrlTheBaseUrlIsRequestedAndWithoutBodyNothingIsSent) {
  HttpStandIn service;
  service.enqueue(HttpReply::json(200, "{\"ok\":true}"));
  TempDirectory dir(TempDirectory::Enter);
  playTemplate(dir, templateXml(restSource(service.url("/api/ping")) +
                                "<steps id=\"main\"><step type=\"rest\" data-source=\"api\" variable=\"r\">\n \t\n"
                                "</step></steps>"));
  ASSERT_EQ(service.requestCount(), 1u);
  EXPECT_EQ(service.requests()[0].method, "GET");
  EXPECT_EQ(service.requests()[0].target, "/api/ping");
  EXPECT_EQ(service.requests()[0].body, "");
}

// A service value holding ',' or '|' would add arguments to Playback
// (its options) or Transfer: the step that would pass it on fails and the
// run goes on. A background step plays its audio as written, and the
// template's own text keeps its commas.
TEST(RestSteps, ServiceValuesHoldingApplicationSeparatorsFailTheStepsThatPassThemOn) {
  // Steps are numbered from one in failure lines: the rest step is main:1, the first playback
  // main:2, background main:3, the beep playback main:4, transfer main:5 and the verbose step
  // main:6.
  const std::string steps = R"(
<steps id="main">
  <step type="rest" data-source="api" variable="r" url="/c"> </step>
  <step type="playback" audio="_${r.file}"/>
  <step type="background" audio="_${r.file}"/>
  <step type="playback" audio="beep,skip"/>
  <step type="transfer">PJSIP/_${r.agent}</step>
  <step type="verbose">after transfer</step>
</steps>)";
  // Expected in every case: the background command carries the template's reference text itself,
  // not the reply's file. The literal "beep,skip" keeps its comma.
  const std::string background = "EXEC Background \"_${r.file}\"";
  const std::string beep = "EXEC Playback \"beep,skip\"";
  // The refusal messages quote the template's unresolved text, so the service's value never
  // appears in them.
  const std::string refusedPlayback = "Failure on playback, a value in _${r.file} holds ',' or '|'";
  const std::string refusedTransfer = "Failure on transfer, a value in PJSIP/_${r.agent} holds ',' or '|'";
  // Each case gives the reply body, the exact sequence of AGI commands sent, and whether both
  // refusals are expected.
  struct Case {
    const char* reply;
    std::vector<std::string> commands;
    bool refused;
  } cases[] = {
      {R"({"file":"hello,,,other","agent":"a,b|c"})", {background, beep}, true},
      {R"({"file":"hello|skip","agent":"300|30"})", {background, beep}, true},
      {R"({"file":"hello","agent":"300"})",
       {"EXEC Playback \"hello\"", background, beep, "EXEC Transfer PJSIP/300"}, false},
  };
  // One directory serves every case; each run writes its template into it again.
  TempDirectory dir(TempDirectory::Enter);
  for (const Case& c : cases) {
    HttpStandIn service;
    service.enqueue(HttpReply::json(200, c.reply));
    AgiCall call = playTemplate(dir, templateXml(restSource(service.baseUrl()) + steps));
    EXPECT_EQ(call.exitStatus, 0) << c.reply;
    EXPECT_EQ(call.commands(), c.commands) << c.reply;
    const std::vector<std::string> texts = call.verboseTexts();
    // indexOf yields -1 when the text is absent, so ">= 0" reads as "was logged".
    const int playback = indexOf(texts, refusedPlayback);
    const int transfer = indexOf(texts, refusedTransfer);
    EXPECT_EQ(playback >= 0, c.refused) << c.reply;
    EXPECT_EQ(transfer >= 0, c.refused) << c.reply;
    // When the transfer is refused the run reaches the last verbose step. When Transfer is sent,
    // that line is not expected.
    EXPECT_EQ(contains(texts, "after transfer"), c.refused) << c.reply;
    // In the accepted case both indexes are -1, and reading the line after them would check
    // nothing meaningful.
    if (playback < 0 || transfer < 0) continue;
    // The generic failure line must follow the refusal message directly.
    EXPECT_EQ(texts.at(playback + 1), "Failure on execute step: [main:2](playback)");
    EXPECT_EQ(texts.at(transfer + 1), "Failure on execute step: [main:5](transfer)");
  }
}

// A jump whose extension comes from a reply field that is not there has no
// target: nothing is sent and the run goes on, as without an extension.
TEST(RestSteps, AJumpToAMissingReplyFieldSendsNothing) {
  // The reply has a queue field but no agent field, so only the first jump lacks its extension.
  HttpStandIn service;
  service.enqueue(HttpReply::json(200, R"({"queue":"sales"})"));
  TempDirectory dir(TempDirectory::Enter);
  AgiCall call = playTemplate(dir, templateXml(restSource(service.baseUrl()) + R"(
<context default="orvane-ivr"/>
<steps id="main">
  <step type="rest" data-source="api" variable="r" url="/c"> </step>
  <step type="jump" extension="_${r.agent}"/>
  <step type="verbose">still running</step>
  <step type="jump" extension="_${r.queue}"/>
</steps>)"));
  EXPECT_EQ(call.exitStatus, 0);
  // Only the second jump sends a command: Goto the default context "orvane-ivr", extension
  // "sales", priority 1.
  EXPECT_EQ(call.commands(), std::vector<std::string>{"EXEC Goto orvane-ivr,sales,1"});
  const std::vector<std::string> texts = call.verboseTexts();
  // The message of the jump whose _${r.agent} resolved to nothing.
  const int refused = indexOf(texts, "Content or extension is empty in type jump");
  ASSERT_GE(refused, 0);
  EXPECT_EQ(texts.at(refused + 1), "Failure on execute step: [main:2](jump)");
  EXPECT_TRUE(contains(texts, "still running"));
}

// Two runs share the steps: a 200 reply in HTML, then a port where connecting fails.
TEST(RestSteps, ReplyThatIsNotJsonAndServiceThatIsDownFailTheStep) {
  HttpStandIn service;
  service.enqueue(HttpReply::text(200, "<html>busy</html>", "text/html"));
  TempDirectory dir(TempDirectory::Enter);
  const std::string steps = "<steps id=\"main\"><step type=\"rest\" data-source=\"api\" variable=\"r\" url=\"/x\">{}</step>"
                            "<step type=\"verbose\">after _${r}</step></steps>";
  // The script answers the channel lookup of r with 0. "after 0" therefore shows that the rest
  // step left r unset and the player asked the channel.
  AgiCall html = playTemplate(dir, templateXml(restSource(service.baseUrl()) + steps),
                              {AgiExchange("GET VARIABLE r", "200 result=0")});
  std::vector<std::string> texts = html.verboseTexts();
  // The step's start line is followed at once by the generic failure, so an unreadable body adds
  // no message of its own.
  int at = indexOf(texts, "Starting player steps: main:0(rest) attempt: 0");
  ASSERT_GE(at, 0);
  EXPECT_EQ(texts[at + 1], "Failure on execute step: [main:1](rest)");  // no message of its own
  EXPECT_TRUE(contains(texts, "after 0"));  // the variable was not set

  // Nothing answers on this port, and the curl error printed to stderr confirms the connection
  // failed.
  AgiCall down = playTemplate(dir, templateXml(restSource("http://127.0.0.1:" + std::to_string(closedPort())) + steps),
                              {AgiExchange("GET VARIABLE r", "200 result=0")});
  EXPECT_TRUE(contains(down.verboseTexts(), "Failure on execute step: [main:1](rest)"));
  EXPECT_NE(down.errorOutput.find("curl_easy_perform() failed: "), std::string::npos);
  // A failed step does not fail the program.
  EXPECT_EQ(down.exitStatus, 0);
}

// A redirect that takes the step's own headers to another host is not
// followed, and the step fails although the 3xx reply has no body.
TEST(RestSteps, ARedirectNotFollowedFailsTheStep) {
  HttpStandIn service;
  HttpStandIn other("127.0.0.2");
  service.on("", "/x", HttpReply::redirect(302, other.url("/y")));
  TempDirectory dir(TempDirectory::Enter);
  AgiCall call = playTemplate(dir, templateXml(restSource(service.baseUrl()) + R"(
<steps id="main">
  <step type="rest" data-source="api" variable="r" url="/x">
    <headers><header field="Authorization" value="Bearer secret"/></headers>
  </step>
  <step type="verbose">after _${r}</step>
</steps>)"),
                              {AgiExchange("GET VARIABLE r", "200 result=0")});
  // The other host receives nothing, so the header never reaches it.
  EXPECT_EQ(other.requestCount(), 0u);
  std::vector<std::string> texts = call.verboseTexts();
  const int at = indexOf(texts, "redirect to another origin not followed: " + other.url("/y"));
  ASSERT_GE(at, 0) << ::testing::PrintToString(texts);
  EXPECT_EQ(texts[at + 1], "Failure on execute step: [main:1](rest)");
  EXPECT_TRUE(contains(texts, "after 0"));  // the variable was not set
}

// An account looked up by phone, then by the document the caller types,
// into the same variable: whatever the second reply, the caller never hears
// the first account.
TEST(RestSteps, ASecondLookupNeverLeavesTheFirstReplyInItsVariable) {
  // Each case gives the reply of the second lookup, whether that rest step fails, and the verbose
  // line expected after it.
  const struct {
    const char* name;
    HttpReply reply;
    bool fails;
    const char* heard;  // the verbose line after the second lookup
  } cases[] = {
      {"404 without body", HttpReply::text(404, ""), true, "account  balance "},
      {"500 without body", HttpReply::text(500, ""), true, "account  balance "},
      {"body starting with NUL", HttpReply::json(200, std::string("\0{\"id\":\"B-2\"}", 13)), true,
       "account  balance "},
      {"302 without Location", HttpReply::text(302, ""), true, "account  balance "},
      {"302 with an empty Location", HttpReply::redirect(302, ""), true, "account  balance "},
      {"302 with a body but no Location", HttpReply::json(302, R"({"id":"B-2","balance":1})"), true,
       "account  balance "},
      {"204", HttpReply::text(204, ""), false, "account  balance "},
      {"404 with a JSON body", HttpReply::json(404, R"({"id":"none","balance":0})"), false,
       "account none balance 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpStandIn service;
    // The first lookup is keyed by the caller number and always succeeds with account A-1.
    service.on("GET", "/accounts/phone/5511999990000", HttpReply::json(200, R"({"id":"A-1","balance":4711})"));
    service.on("GET", "/accounts/document/12345678901", c.reply);
    TempDirectory dir(TempDirectory::Enter);
    // The input step turns timeout 5 into 5000 ms and length 11 into the GET DATA command. The
    // scripted answer 12345678901 becomes doc and the second lookup's path; the second rest step
    // is main:4.
    AgiCall call = playTemplate(dir, templateXml(restSource(service.baseUrl()) + R"(
<steps id="main">
  <step type="rest" data-source="api" variable="acct" url="/accounts/phone/_${agi_callerid}"> </step>
  <step type="verbose">account _${acct.id} balance _${acct.balance}</step>
  <step type="input" variable="doc" audio="type-doc" length="11" timeout="5"/>
  <step type="rest" data-source="api" variable="acct" url="/accounts/document/_${doc}"> </step>
  <step type="speak" format="number" variable="acct" field="balance"/>
  <step type="verbose">account _${acct.id} balance _${acct.balance}</step>
</steps>)"),
                                {AgiExchange("GET DATA type-doc 5000 11", "200 result=12345678901")});
    // Both lookups reached the service, so each case exercises the second reply.
    ASSERT_EQ(service.requestCount(), 2u);
    const std::vector<std::string> texts = call.verboseTexts();
    const int first = indexOf(texts, "account A-1 balance 4711");
    ASSERT_GE(first, 0) << ::testing::PrintToString(texts);
    // Searching again after the first hit must find nothing: the second verbose step never repeats
    // the first account.
    EXPECT_EQ(indexOf(texts, "account A-1 balance 4711", first + 1), -1);
    EXPECT_TRUE(contains(texts, c.heard)) << ::testing::PrintToString(texts);
    EXPECT_EQ(contains(texts, "Failure on execute step: [main:4](rest)"), c.fails);
    // The speak step never says the first balance.
    EXPECT_FALSE(call.wrote("SAY NUMBER 4711 #"));
    // Only the 302 cases log the notice about an unusable location.
    const bool redirect = std::string(c.name).compare(0, 3, "302") == 0;
    EXPECT_EQ(contains(texts, "redirect 302 without a usable location not followed"), redirect);
  }
}

// A reply within the 4 MiB bound made of small values would take the call
// hundreds of megabytes as a tree: beyond the value limit it is refused
// before it is read, and any reply keeps the call within 64 MB at its peak
// (the program's own rusage).
TEST(RestSteps, RepliesOfManySmallValuesStayWithinTheCallsMemory) {
  // The 64 MB peak ceiling, in kilobytes as peakKilobytes reports it.
  const long kPeakKilobytes = peakBoundKilobytes(64);
  const size_t kBound = OrvaneAgiRESTFul::kMaximumBody;
  // Bodies stay 64 bytes under the body bound, so any refusal comes from the value count, not the
  // size. The ASSERT_LE in the loop checks this.
  const size_t kBody = kBound - 64;
  // `head`, then `unit` repeated with commas, then `tail`, up to kBody bytes.
  auto repeated = [&](const std::string& head, const std::string& unit, const std::string& tail) {
    // Starts with head and one unit, then appends "," plus unit while the result plus tail still
    // fits in kBody. For "[", "0", "]" that is "[0,0,…,0]", about kBody/2 values.
    std::string text = head + unit;
    while (text.size() + unit.size() + 1 + tail.size() <= kBody) text += "," + unit;
    return text + tail;
  };
  // Within the limit: the root, the array, two values per element and the
  // filler string, with the rest of the bound in that string.
  const size_t elements = (JsonValueCount::kMaximumValues - 3) / 2;
  std::string within = "{\"a\":[{\"x\":0}";
  for (size_t n = 1; n < elements; ++n) within += ",{\"x\":0}";
  within += "],\"s\":\"";
  // Pads the filler so the body is exactly kBody bytes; the 2 leaves room for the closing quote
  // and brace.
  within += std::string(kBody - within.size() - 2, 's') + "\"}";
  const struct {
    const char* name;
    std::string body;
    bool read;
  } cases[] = {
      {"small array elements", repeated("[", "0", "]"), false},
      {"nested small objects", repeated("[", "{\"a\":{\"b\":0}}", "]"), false},
      {"empty strings in an object", repeated("{\"a\":[", "\"\"", "]}"), false},
      {"as many values as the limit takes", within, true},
  };
  // The notice names the limit itself, so this expectation follows the constant.
  const std::string limitNotice =
      "reply not read: more than " + std::to_string(JsonValueCount::kMaximumValues) + " JSON values";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_LE(c.body.size(), kBound);
    HttpStandIn service;
    service.enqueue(HttpReply::json(200, c.body));
    TempDirectory dir(TempDirectory::Enter);
    // Built with AgiPeer directly so the run can measure its peak memory and get a 60 second
    // timeout; the environment matches a call request.
    AgiPeer peer({playerProgram(), writeTemplate(dir, "call.xml", templateXml(restSource(service.baseUrl()) + R"(
<steps id="main">
  <step type="rest" data-source="api" variable="r" url="/big"> </step>
  <step type="count" data-source="api" collection="_${r.a}" variable="n"/>
  <step type="verbose">elements _${n}</step>
</steps>)"))});
    peer.environment("agi_request", "orvane-player").environment("agi_channel", "SIP/100-0001");
    // The script answers GET VARIABLE n for the refused cases, where no count sets n.
    peer.script({AgiExchange("GET VARIABLE n", "200 result=0")}).timeoutSeconds(60).measurePeak();
    AgiCall call = peer.run();
    EXPECT_EQ(call.exitStatus, 0);
    // A positive peak shows the measurement was taken, so the upper bound below is meaningful.
    EXPECT_GT(call.peakKilobytes, 0);
    EXPECT_LT(call.peakKilobytes, kPeakKilobytes);
    const std::vector<std::string> texts = call.verboseTexts();
    // The notice and the step failure appear only for the refused bodies. The within case reads
    // the whole array and counts its elements.
    EXPECT_EQ(contains(texts, limitNotice), !c.read) << ::testing::PrintToString(texts);
    EXPECT_EQ(contains(texts, "Failure on execute step: [main:1](rest)"), !c.read);
    if (c.read) {
      EXPECT_TRUE(contains(texts, "elements " + std::to_string(elements)));
    }
  }
}

// Trailer lines count with the header lines against the request's bound:
// a reply that follows its body with megabytes of them fails the step as
// one beyond the body's bound does, and the call stays within 64 MB at its
// peak (the program's own rusage).
TEST(RestSteps, TrailersBeyondTheHeaderBoundFailTheStep) {
  HttpStandIn service;
  HttpReply reply = HttpReply::json(200, "{\"a\":1}");
  // Trailer lines totalling four times the header bound follow a small valid body.
  reply.trailers = HttpReply::fillerTrailers(4 * OrvaneAgiRESTFul::kMaximumHeaders);
  service.enqueue(reply);
  TempDirectory dir(TempDirectory::Enter);
  AgiPeer peer({playerProgram(), writeTemplate(dir, "call.xml", templateXml(restSource(service.baseUrl()) + R"(
<steps id="main">
  <step type="rest" data-source="api" variable="r" url="/trailers"> </step>
  <step type="verbose">a=_${r.a}</step>
</steps>)"))});
  peer.environment("agi_request", "orvane-player").environment("agi_channel", "SIP/100-0001");
  peer.script({AgiExchange("GET VARIABLE r", "200 result=0")}).timeoutSeconds(60).measurePeak();
  AgiCall call = peer.run();
  // The step fails, but the program still ends with status 0.
  EXPECT_EQ(call.exitStatus, 0);
  EXPECT_GT(call.peakKilobytes, 0);
  EXPECT_LT(call.peakKilobytes, peakBoundKilobytes(64));
  const std::vector<std::string> texts = call.verboseTexts();
  EXPECT_TRUE(contains(texts, "Failure on execute step: [main:1](rest)")) << ::testing::PrintToString(texts);
  // The body {"a":1} arrived, yet r is never set, so the trailers fail the whole reply.
  EXPECT_FALSE(contains(texts, "a=1"));
  // This is the error libcurl reports when a receive callback stops the transfer.
  EXPECT_NE(call.errorOutput.find("curl_easy_perform() failed: Failed writing received data"),
            std::string::npos)
      << call.errorOutput;
}

// Count and extract read the stored reply, and the each block loops over r.items. After three
// passes its failure block "done" runs.
TEST(RestSteps, CountExtractAndALoopOverTheCollection) {
  HttpStandIn service;
  service.enqueue(HttpReply::json(200, kClient));
  TempDirectory dir(TempDirectory::Enter);
  AgiCall call = playTemplate(dir, templateXml(restSource(service.baseUrl()) + R"(
<steps id="main">
  <step type="rest" data-source="api" variable="r" url="/client"> </step>
  <step type="count" data-source="api" collection="_${r.items}" variable="n"/>
  <step type="extract" data-source="api" collection="_${r.name}" variable="x"/>
  <step type="extract" data-source="api" collection="_${r.missing}" variable="x"/>
  <step type="verbose">count=_${n}</step>
  <step type="redirect">each</step>
</steps>
<steps id="each" loop="_${r.items}" loop-variable="w" data-source="api" lessThan="_${each_loop_length}"
       failure="done">
  <step type="verbose">before set: [_${w.id}]</step>
  <step type="set" variable="w">api</step>
  <step type="verbose">item _${w.id} tag _${w.tag} pass _${__attempt__} path _${r.items.#.id}</step>
</steps>
<steps id="done"><step type="verbose">done after _${each_loop_length}</step></steps>)"),
                              {AgiExchange("GET VARIABLE w", "200 result=0")});
  const std::vector<std::string> texts = call.verboseTexts();
  EXPECT_TRUE(contains(texts, "count=3"));
  // Extracting a missing field fails step main:4, with its message followed by the generic
  // failure.
  const int at = indexOf(texts, "Failure on extract rest _${r.missing} ");
  ASSERT_GE(at, 0);
  EXPECT_EQ(texts[at + 1], "Failure on execute step: [main:4](extract)");
  // Extracting the string field r.name at main:3 does not fail.
  EXPECT_FALSE(contains(texts, "Failure on execute step: [main:3](extract)"));
  // The loop itself does not point the loop variable at the data source.
  EXPECT_TRUE(contains(texts, "before set: []"));
  // __attempt__ counts passes from 1, and "#" reads the element at the pass index. On pass 1
  // _${r.items.#.id} is 11, the same as w.id.
  EXPECT_TRUE(contains(texts, "item 11 tag a pass 1 path 11"));
  EXPECT_TRUE(contains(texts, "item 22 tag b pass 2 path 22"));
  EXPECT_TRUE(contains(texts, "item 33 tag c pass 3 path 33"));
  EXPECT_TRUE(contains(texts, "done after 3"));
  // One request in all: the loop and the count read the reply already stored.
  EXPECT_EQ(service.requestCount(), 1u);
}

// Numbers of a reply read as their shortest text: what is said, written and
// exported is 89.9, not 89.900000000000006; a whole number as before.
TEST(RestSteps, NumbersReadAsTheirShortestText) {
  // 89.9 held as a double prints as 89.900000000000006 at 17 digits; the shortest text that reads
  // back to it is "89.9". 1e-7 shows as "1e-07", and 42 stays "42".
  HttpStandIn service;
  service.enqueue(HttpReply::json(200, R"({"a":89.9,"b":0.1,"c":1e-7,"d":12345678.9,"e":42,
                                           "items":[{"amount":89.9},{"amount":42}]})"));
  TempDirectory dir(TempDirectory::Enter);
  AgiCall call = playTemplate(dir, templateXml(restSource(service.baseUrl()) + R"(
<steps id="main">
  <step type="rest" data-source="api" variable="r" url="/invoices"> </step>
  <step type="verbose">_${r.a} _${r.b} _${r.c} _${r.d} _${r.e}</step>
  <step type="export" to="AMOUNT">_${r.a}</step>
  <step type="redirect">each</step>
</steps>
<steps id="each" loop="_${r.items}" loop-variable="bill" data-source="api" lessThan="_${each_loop_length}">
  <step type="set" variable="bill">api</step>
  <step type="speak" format="number" variable="bill" field="amount"/>
</steps>)"));
  EXPECT_TRUE(contains(call.verboseTexts(), "89.9 0.1 1e-07 12345678.9 42"));
  // The export step sets the channel variable AMOUNT from the same shortest text.
  EXPECT_TRUE(call.wrote("EXEC Set \"AMOUNT=89.9\""));
  EXPECT_TRUE(call.wrote("SAY NUMBER 89.9 #"));
  EXPECT_TRUE(call.wrote("SAY NUMBER 42 #"));
}

// Each pass of a loop reads its own element: over a long collection every
// pass still finds its element, its index and the count, and a pass past
// the end finds the element null.
TEST(RestSteps, ALoopOverEightThousandItemsReadsEveryElement) {
  // Each element's text holds a comma and braces, so the lines also check that these pass through
  // resolution unchanged.
  const int kItems = 8000;
  std::string items;
  for (int n = 0; n < kItems; ++n) {
    if (n > 0) items += ",";
    items += "{\"id\":" + std::to_string(n) + ",\"text\":\"bill, " + std::to_string(n) + " {" +
             std::to_string(n % 7) + "}\",\"tags\":[" + std::to_string(n) + "]}";
  }
  HttpStandIn service;
  service.enqueue(HttpReply::json(200, "{\"bills\":{\"items\":[" + items + "]}}"));
  TempDirectory dir(TempDirectory::Enter);
  AgiCall call = playTemplate(dir, templateXml(restSource(service.baseUrl()) + R"(
<steps id="main">
  <step type="rest" data-source="api" variable="r" url="/bills"> </step>
  <step type="redirect">each</step>
</steps>
<steps id="each" loop="_${r.bills.items}" loop-variable="w" data-source="api" lessThan="_${each_loop_length}"
       failure="beyond">
  <step type="set" variable="w">api</step>
  <step type="verbose">pass _${__attempt__} of _${each_loop_length}: _${w.id} _${w.text} _${w.tags.#}</step>
</steps>
<steps id="beyond" loop="_${r.bills.items}" loop-variable="w" data-source="api" value="8000">
  <step type="set" variable="w">api</step>
  <step type="verbose">beyond [_${w.id}] of _${beyond_loop_length}</step>
</steps>)"));
  EXPECT_EQ(call.exitStatus, 0);
  const std::vector<std::string> texts = call.verboseTexts();
  // Each search starts where the last match was found, so the passes must appear in order.
  int at = 0;
  for (int n = 0; n < kItems; ++n) {
    // "#" reads the element's tags at the pass index: only the first pass
    // finds one.
    const std::string line = "pass " + std::to_string(n + 1) + " of 8000: " + std::to_string(n) + " bill, " +
                             std::to_string(n) + " {" + std::to_string(n % 7) + "} " + (n == 0 ? "0" : "");
    at = indexOf(texts, line, at);
    ASSERT_GE(at, 0) << line;
  }
  // value 8000 sets the pass past the 8000 elements, so w.id reads empty while beyond_loop_length
  // still reports 8000.
  EXPECT_TRUE(contains(texts, "beyond [] of 8000"));
  EXPECT_EQ(service.requestCount(), 1u);
}

// Three each blocks: one without data-source, one over a missing field, one whose pass index is
// past the collection.
TEST(RestSteps, LoopBlocksThatCannotRun) {
  HttpStandIn service;
  // Every request gets kClient, since each of the three runs asks once.
  service.otherwise(HttpReply::json(200, kClient));
  TempDirectory dir(TempDirectory::Enter);
  const std::string head = restSource(service.baseUrl()) +
                           "<steps id=\"main\"><step type=\"rest\" data-source=\"api\" variable=\"r\"> </step>"
                           "<step type=\"redirect\">each</step></steps>";
  // loop without data-source fails the block before any step runs.
  AgiCall noSource = playTemplate(dir, templateXml(head + "<steps id=\"each\" loop=\"_${r.items}\" loop-variable=\"w\">"
                                                          "<step type=\"verbose\">never</step></steps>"));
  EXPECT_TRUE(contains(noSource.verboseTexts(),
                       "Failure on execute steps: [each](failure), because loop is defined but data-source or "
                       "loop-variable is not defined"));
  EXPECT_FALSE(contains(noSource.verboseTexts(), "never"));

  // A loop over a missing field fails its count first, then the block, so no step runs.
  AgiCall noCollection = playTemplate(
      dir, templateXml(head + "<steps id=\"each\" loop=\"_${r.none}\" loop-variable=\"w\" data-source=\"api\">"
                              "<step type=\"verbose\">never</step></steps>"));
  const std::vector<std::string> texts = noCollection.verboseTexts();
  EXPECT_TRUE(contains(texts, "Failure on count rest _${r.none} "));
  EXPECT_TRUE(contains(texts, "Failure on execute steps: [each](failure), because can not resolve loop data-source "
                              "(api) loop (_${r.none})"));
  EXPECT_FALSE(contains(texts, "never"));

  // A pass index beyond the collection reads the element null.
  AgiCall beyond = playTemplate(
      dir, templateXml(head + "<steps id=\"each\" loop=\"_${r.items}\" loop-variable=\"w\" data-source=\"api\" "
                              "value=\"5\"><step type=\"set\" variable=\"w\">api</step>"
                              "<step type=\"verbose\">id [_${w.id}]</step></steps>"));
  // value 5 is past the three items, so w.id reads empty rather than failing.
  EXPECT_TRUE(contains(beyond.verboseTexts(), "id []"));
}

TEST(RestSteps, ValuesOfAnUnexpectedShapeReadAsNothing) {
  HttpStandIn service;
  // Shapes the reads do not expect: an array holding a number and an object, a string, a number
  // and an empty object.
  service.enqueue(HttpReply::json(200, R"({"a":[1,{"b":null}],"s":"text","n":5,"o":{}})"));
  TempDirectory dir(TempDirectory::Enter);
  AgiCall call = playTemplate(dir, templateXml(restSource(service.baseUrl()) + R"(
<steps id="main"><step type="rest" data-source="api" variable="r"> </step><step type="redirect">shapes</step></steps>
<steps id="shapes" lessThan="_${r.a.b}">
  <step type="verbose">[_${r.a}|_${r.a.b}|_${r.a.#.b}|_${r.s.x}|_${r.n.x}|_${r.o}|_${r.a.#}]</step>
  <step type="count" data-source="api" collection="_${r.s}" variable="c"/>
  <step type="extract" data-source="api" collection="_${r.n}" variable="c"/>
</steps>)"));
  EXPECT_EQ(call.exitStatus, 0);
  // Worked reading: r.a is an array, r.a.b and r.a.#.b go through it and the number 1, and r.s.x
  // and r.n.x reach into scalars. r.o is an empty object; all of these read empty. Only r.a.#,
  // element 0, gives "1".
  EXPECT_TRUE(contains(call.verboseTexts(), "[||||||1]"));
  // Counting a string fails, as does extracting from the number r.n on the next line.
  EXPECT_TRUE(contains(call.verboseTexts(), "Failure on count rest _${r.s} "));
  EXPECT_TRUE(contains(call.verboseTexts(), "Failure on extract rest _${r.n} "));
  // Neither failure stops the run: the player reaches its end.
  EXPECT_TRUE(contains(call.verboseTexts(), "Player finished"));
}

}  // namespace
