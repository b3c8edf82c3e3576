// click2call run by the real web server as a CGI program, and from a shell,
// against the Manager Interface stand-in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AmiStandIn.h"
#include "ClosedPort.h"
#include "CredentialFile.h"
#include "CredentialSentinel.h"
#include "ProcessRun.h"
#include "SilentResolver.h"
#include "WebServer.h"

namespace {

const char kLogin[] = "Action: Login\r\nUserName: admin\r\nSecret: s3cret\r\nEvents: off\r\n\r\n";

// `more` adds members to the file.
std::string credential(int port, const std::string& keys = R"(["k1"])", const std::string& more = "") {
  // The port goes in as a bare JSON number. `more` is pasted just before the closing brace, so it
  // must begin with a comma, as in R"(,"technology":"PJSIP")". The context "pstn" and prefix "0"
  // are what make a reversed dial to 11987654321 expect the channel Local/011987654321@pstn.
  return R"({"username":"admin","secret":"s3cret","hostname":"127.0.0.1","port":)" +
         std::to_string(port) + R"(,"context":"pstn","prefix":"0","keys":)" + keys + more + "}";
}

std::string originate(const std::string& channel, const std::string& caller, const std::string& exten,
                      const std::vector<std::string>& variables) {
  // Exten is passed in as the tests expect it per kind of call (50, 48 or 47 below). Each variable
  // becomes its own Variable header, in the given order.
  std::string frame = "Action: Originate\r\nChannel: " + channel + "\r\nCallerId: Callback <" +
                      caller + ">\r\nExten: " + exten +
                      "\r\nContext: from-vexorn-orvane-click2call\r\nPriority: 1\r\n";
  for (const std::string& variable : variables) frame += "Variable: " + variable + "\r\n";
  // Ending with the Logoff action means a recorded session must hold the whole exchange up to the
  // logoff, not just the Originate.
  return frame + "Async: yes\r\n\r\nAction: Logoff\r\n\r\n";
}

// The CGI answer as the program writes it.
std::string cgi(int status, const std::string& json) {
  // Header lines end in a bare \n, and the body follows the blank line with no trailing newline.
  return "Status: " + std::to_string(status) + "\nContent-Type: application/json\n\n" + json;
}

class Click2CallProgramTest : public ::testing::Test {
 protected:
  Click2CallProgramTest() : ami("admin", "s3cret") { file.write(credential(ami.port())); }

  // The query is appended after '?' as given, so callers must percent-encode it themselves.
  // Streaming the query into each failure names the failing case inside loops.
  void expectAnswer(const std::string& query, int status, const std::string& json) {
    WebAnswer answer = WebServer::get("/cgi-bin/click2call?" + query);
    EXPECT_EQ(answer.status, status) << query;
    EXPECT_EQ(answer.header("Content-Type"), "application/json") << query;
    EXPECT_EQ(answer.body, json) << query;
  }

  // Runs the program directly, with argv[0] set to its build path. With no environment given there
  // is no GATEWAY_INTERFACE, so the program behaves as run from a shell.
  ProcessResult console(const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment = {}) {
    std::vector<std::string> argv = {ORVANE_CLICK2CALL_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return WebServer::run(argv, environment);
  }

  CredentialFile file;
  AmiStandIn ami;
};

// Three calls, one per channel shape. A plain dial goes to SIP/2001 with exten 50. With reverse=1
// the channel becomes Local/0<destination>@pstn, and the meta {"x": 1} is echoed compacted while
// its value becomes var1=1 in the answer and var3=1 in the Originate. With bridge=1 the branch 300
// becomes the caller id and var3, and the answer carries branch with an empty variable.
TEST_F(Click2CallProgramTest, DialThroughTheWebServer) {
  expectAnswer("key=k1&source=2001&destination=1001", 200,
               R"({"code":200,"destination":"1001","message":"Successfully","source":"2001","variable":""})");
  expectAnswer("key=k1&source=2001&destination=11987654321&reverse=1&meta=%7B%22x%22%3A+1%7D", 200,
               R"({"code":200,"destination":"11987654321","message":"Successfully","meta":"{\"x\":1}",)"
               R"("source":"2001","variable":"var1=1"})");
  expectAnswer("key=k1&source=2001&destination=11987654321&bridge=1&branch=300&reverse=1", 200,
               R"({"branch":"300","code":200,"destination":"11987654321","message":"Successfully",)"
               R"("source":"2001","variable":""})");
  // ASSERT stops the test here, so sessions.at() below cannot throw on a missing session.
  ASSERT_TRUE(ami.waitForSessions(3));
  std::vector<std::string> sessions = ami.sessions();
  EXPECT_EQ(sessions.at(0), kLogin + originate("SIP/2001", "2001", "50", {"var1=2001", "var2=1001"}));
  EXPECT_EQ(sessions.at(1), kLogin + originate("Local/011987654321@pstn", "2001", "48",
                                               {"var1=2001", "var2=11987654321", "var3=1"}));
  EXPECT_EQ(sessions.at(2), kLogin + originate("Local/011987654321@pstn", "300", "47",
                                               {"var1=2001", "var2=11987654321", "var3=300"}));
  // Each connection was read to its end before it was closed.
  EXPECT_EQ(ami.resets(), std::vector<bool>(3, false));
}

// The reply's first line decides, whatever lines follow it.
TEST_F(Click2CallProgramTest, RefusedOriginateAnswers409) {
  struct Case {
    AmiStandIn::Mode mode;
    std::string message;
  } cases[] = {
      {AmiStandIn::RefuseOriginate, "Permission denied"},
      {AmiStandIn::RefuseWithSuccessLine, "x"},
  };
  for (const Case& c : cases) {
    AmiStandIn refusing("admin", "s3cret", c.mode);
    file.write(credential(refusing.port()));
    expectAnswer("key=k1&source=2001&destination=1001", 409,
                 R"({"code":409,"destination":"1001","message":"Failure on execute dial: Failure on originate: )" +
                     c.message + R"(","source":"2001","variable":""})");
    expectAnswer("key=k1&source=2001&destination=1001&bridge=1&branch=300", 409,
                 R"({"branch":"300","code":409,"destination":"1001","message":"Failure on execute bridge: Failure on originate: )" +
                     c.message + R"(","source":"2001","variable":""})");
    // Two sessions per mode: one for the dial request and one for the bridge request.
    ASSERT_TRUE(refusing.waitForSessions(2));
    EXPECT_EQ(refusing.resets(), std::vector<bool>(2, false));
  }
}

// A credential file that points at another server's port: the request
// fails naming what greeted, and that server receives not a byte.
TEST_F(Click2CallProgramTest, AnotherServerAtTheManagerPortAnswers409AndGetsNoSecret) {
  AmiStandIn ssh("admin", "s3cret", AmiStandIn::Normal, "SSH-2.0-OpenSSH_9.2\r\n");
  file.write(credential(ssh.port()));
  expectAnswer("key=k1&source=2001&destination=1001", 409,
               R"({"code":409,"destination":"1001","message":"Failure on execute dial: Failure on greeting, )"
               R"(not a Manager Interface: SSH-2.0-OpenSSH_9.2","source":"2001","variable":""})");
  ASSERT_TRUE(ssh.waitForSessions(1));
  // An empty recorded session means neither the login nor the secret was sent.
  EXPECT_EQ(ssh.sessions().at(0), "");
}

// Events that a server sends although the login said "Events: off" come
// before the reply and do not count, however long they are.
TEST_F(Click2CallProgramTest, EventsBeforeTheReplyAreSkipped) {
  AmiStandIn eventful("admin", "s3cret", AmiStandIn::LongEventFirst);
  file.write(credential(eventful.port()));
  expectAnswer("key=k1&source=2001&destination=1001", 200,
               R"({"code":200,"destination":"1001","message":"Successfully","source":"2001","variable":""})");
  ASSERT_TRUE(eventful.waitForSessions(1));
  EXPECT_EQ(eventful.sessions().at(0), kLogin + originate("SIP/2001", "2001", "50", {"var1=2001", "var2=1001"}));
  EXPECT_EQ(eventful.resets(), std::vector<bool>{false});
}

// Looking the Manager Interface's host name up counts in the 5 s given to
// connect: name servers that never answer end the run after it.
TEST_F(Click2CallProgramTest, NameLookupEndsWithinTheConnectBound) {
  // A host name that needs a lookup. withSilentResolver gives the run name servers that never
  // answer, and the elapsed time is read back from the run's error output.
  file.write(R"({"username":"admin","secret":"s3cret","hostname":"ami.example","port":5038})");
  ProcessResult run =
      WebServer::run(withSilentResolver(writingStartTime({ORVANE_CLICK2CALL_PATH, "-c", "2001", "1001"})));
  const double seconds = secondsSinceStart(run.error);
  // Even from a shell the program writes the CGI-formatted 409 and exits with status 1.
  EXPECT_EQ(run.exitStatus, 1) << run.error;
  EXPECT_EQ(run.output, cgi(409, R"({"code":409,"destination":"1001","message":"Failure on execute dial: Failure on hostname address",)"
                                 R"("source":"2001","variable":""})"));
  // The bounds take in the 5 s connect limit: no sooner than 4 s and no later than 8 s.
  EXPECT_GE(seconds, 5 - 1);
  EXPECT_LE(seconds, 5 + 3);
}

// While the programs run on the tests' credential file, the machine's file
// stays as it was (still absent where the machine has none).
TEST_F(Click2CallProgramTest, TheMachinesCredentialFileIsLeftAlone) {
  expectAnswer("key=k1&source=2001&destination=1001", 200,
               R"({"code":200,"destination":"1001","message":"Successfully","source":"2001","variable":""})");
  // A shell run on top of the web run, so both ways of starting the program are checked against
  // the machine's credential file.
  ProcessResult run = console({"-c", "2001", "1001"});
  EXPECT_EQ(run.exitStatus, 0) << run.error;
  ASSERT_TRUE(ami.waitForSessions(2));
  std::string why;
  EXPECT_TRUE(CredentialSentinel::unchanged(why)) << why;
}

TEST_F(Click2CallProgramTest, ChannelTechnology) {
  // The technology member replaces SIP in the channel, giving PJSIP/2001.
  file.write(credential(ami.port(), R"(["k1"])", R"(,"technology":"PJSIP")"));
  expectAnswer("key=k1&source=2001&destination=1001", 200,
               R"({"code":200,"destination":"1001","message":"Successfully","source":"2001","variable":""})");
  ASSERT_TRUE(ami.waitForSessions(1));
  EXPECT_EQ(ami.sessions().at(0), kLogin + originate("PJSIP/2001", "2001", "50", {"var1=2001", "var2=1001"}));
  // An unusable technology: no connection at all.
  for (const char* technology : {R"("SIP/x")", R"("")", R"("ABCDEFGHIJ1234567")", "null"}) {
    file.write(credential(ami.port(), R"(["k1"])", std::string(R"(,"technology":)") + technology));
    expectAnswer("key=k1&source=2001&destination=1001", 500,
                 R"({"code":500,"message":"Json credential file: technology must be 1 to 16 letters or digits"})");
  }
  // Only the PJSIP call made a session; none of the four refused ones connected.
  EXPECT_FALSE(ami.waitForSessions(2, 1));
}

TEST_F(Click2CallProgramTest, ErrorAnswersKeepTheMembersSetSoFar) {
  // Builds the URL-encoded array [0,1,...,32], which has 33 entries, one over the 32 allowed.
  std::string meta33 = "%5B";
  for (int i = 0; i < 33; ++i) meta33 += (i ? "%2C" : "") + std::to_string(i);
  meta33 += "%5D";
  struct Case {
    std::string query;
    int status;
    std::string json;
  } cases[] = {
      {"key=wrong&source=1&destination=2", 401,
       R"({"code":401,"message":"Key is empty or not authorized: [***]"})"},
      {"source=1&destination=2", 401, R"({"code":401,"message":"Key is empty or not authorized: [null]"})"},
      {"key=&source=1&destination=2", 401, R"({"code":401,"message":"Key is empty or not authorized: [null]"})"},
      {"key=k1&source=1", 403, R"({"code":403,"message":"source or destination is empty"})"},
      {"key=k1&source=1&destination=2&meta=%7Bx", 409, R"({"code":409,"message":"Meta must be a json"})"},
      {"key=k1&source=1&destination=2&meta=" + meta33, 411,
       R"({"code":411,"destination":"2","message":"Meta has too many variables or the maximum allowed is 32",)"
       R"("meta":"[)" + std::string("0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32") +
           R"(]","source":"1"})"},
      {"key=k1&source=1&destination=2&bridge=1", 409,
       R"({"code":409,"destination":"2","message":"Failure on execute bridge, branch is null","source":"1","variable":""})"},
      {"key=k1&source=1&destination=2%402", 400,
       R"({"code":400,"destination":"2@2","message":"Number of destination holds a character a dial string does not take",)"
       R"("source":"1","variable":""})"},
  };
  // The checks that fail early (key, missing number, meta that is not JSON) answer code and
  // message only; the later ones also carry the source, destination and meta already set. A wrong
  // key is masked as [***], while an absent or empty key shows [null].
  for (const Case& c : cases) expectAnswer(c.query, c.status, c.json);
  // Nothing reached the Manager Interface.
  EXPECT_FALSE(ami.waitForSessions(1, 1));
}

TEST_F(Click2CallProgramTest, ManagerInterfaceFailuresAnswer409) {
  // closedPort() yields a port nothing listens on, so the connection itself fails.
  file.write(credential(closedPort()));
  expectAnswer("key=k1&source=1&destination=2", 409,
               R"({"code":409,"destination":"2","message":"Failure on execute dial: Failure on connect",)"
               R"("source":"1","variable":""})");
  // Without a Manager Interface login in the file.
  file.write(R"({"port":)" + std::to_string(ami.port()) + R"(,"keys":["k1"]})");
  expectAnswer("key=k1&source=1&destination=2&bridge=1&branch=3", 409,
               R"({"branch":"3","code":409,"destination":"2","message":"Failure on execute bridge: One or more manager variable is empty",)"
               R"("source":"1","variable":""})");
}

TEST_F(Click2CallProgramTest, AnEmptyKeySetRefusesEveryRequest) {
  // With an empty key list even an arbitrary key is refused, and it is still masked in the
  // message.
  file.write(credential(ami.port(), "[]"));
  expectAnswer("key=anything&source=1&destination=2", 401,
               R"({"code":401,"message":"Key is empty or not authorized: [***]"})");
}

TEST_F(Click2CallProgramTest, ParametersComeFromTheQueryStringAlone) {
  // The body's source and destination are ignored; only key from the query string counts, so the
  // answer is the 403 for empty numbers.
  WebAnswer answer = WebServer::request("POST", "/cgi-bin/click2call?key=k1", "source=1&destination=2");
  EXPECT_EQ(answer.status, 403);
  EXPECT_EQ(answer.body, R"({"code":403,"message":"source or destination is empty"})");
}

TEST_F(Click2CallProgramTest, CredentialFileFailuresAnswer500) {
  // A missing file and an unparsable one give two different 500 messages.
  file.remove();
  expectAnswer("key=k1&source=1&destination=2", 500, R"({"code":500,"message":"Json credential file not exists"})");
  file.write("{not json");
  expectAnswer("key=k1&source=1&destination=2", 500, R"({"code":500,"message":"Failure on read json"})");
}

TEST_F(Click2CallProgramTest, ConsoleModeDialsWithoutKey) {
  // In shell mode no key is needed. -r picks the Local channel as reverse=1 does. The meta is
  // echoed with members sorted (a before b), and each value becomes a variable in that order, true
  // as 1: var1=2.5|var2=1, sent as var3 and var4 after source and destination.
  ProcessResult run = console({"-c", "-r", "-m", R"({"b":true,"a":2.5})", "2001", "11987654321"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.output, cgi(200, R"({"code":200,"destination":"11987654321","message":"Successfully",)"
                                 R"("meta":"{\"a\":2.5,\"b\":true}","source":"2001","variable":"var1=2.5|var2=1"})"));
  ASSERT_TRUE(ami.waitForSessions(1));
  EXPECT_EQ(ami.sessions().at(0), kLogin + originate("Local/011987654321@pstn", "2001", "48",
                                                     {"var1=2001", "var2=11987654321", "var3=2.5", "var4=1"}));

  // A number with a fraction reaches the dialplan as the answer's meta
  // shows it, in its shortest text (89.9, not 89.900000000000006).
  run = console({"-c", "-m", R"([1234567.5,12345.67,9007199254740993,{"x":89.9},2.0])", "2001", "1001"});
  EXPECT_EQ(run.exitStatus, 0) << run.error;
  EXPECT_EQ(run.output, cgi(200, R"({"code":200,"destination":"1001","message":"Successfully",)"
                                 R"("meta":"[1234567.5,12345.67,9007199254740993,{\"x\":89.9},2.0]","source":"2001",)"
                                 R"("variable":"var1=1234567.5|var2=12345.67|var3=9007199254740993|var4=2"})"));
  ASSERT_TRUE(ami.waitForSessions(2));
  EXPECT_EQ(ami.sessions().at(1), kLogin + originate("SIP/2001", "2001", "50",
                                                     {"var1=2001", "var2=1001", "var3=1234567.5",
                                                      "var4=12345.67", "var5=9007199254740993", "var6=2"}));

  // The same for an object's member.
  run = console({"-c", "-m", R"({"plan":89.9})", "2001", "1001"});
  EXPECT_EQ(run.exitStatus, 0) << run.error;
  EXPECT_EQ(run.output, cgi(200, R"({"code":200,"destination":"1001","message":"Successfully",)"
                                 R"("meta":"{\"plan\":89.9}","source":"2001","variable":"var1=89.9"})"));

  // The long option with a single number exits 1, writes the 403 answer to the output and the bare
  // message to the error output.
  run = console({"--console", "2001"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.output, cgi(403, R"({"code":403,"message":"source or destination is empty"})"));
  EXPECT_EQ(run.error, "source or destination is empty");
}

// The web server itself refuses control characters in a URL; a CGI
// environment handed over by another server may still hold them.
TEST_F(Click2CallProgramTest, LineBreaksAndNulCharactersAreRefused) {
  // Each case reaches the program through the CGI environment alone. The meta case is refused
  // after the variable was built, so the answer shows it. A NUL in source is refused before any
  // member is set. CR LF in destination fails the dial-string character check instead.
  struct Case {
    std::string query;
    std::string json;
  } cases[] = {
      {"key=k1&source=1&destination=2&meta=%5B%22a%0D%0AAction: Hangup%22%5D",
       R"({"code":400,"destination":"2","message":"Value of meta holds a line break or a NUL character",)"
       R"("meta":"[\"a\\r\\nAction: Hangup\"]","source":"1","variable":"var1=a\r\nAction: Hangup"})"},
      {"key=k1&source=1%00&destination=2",
       R"({"code":400,"message":"Value of source holds a line break or a NUL character"})"},
      {"key=k1&source=1&destination=2%0D%0A",
       R"({"code":400,"destination":"2\r\n","message":"Number of destination holds a character a dial string does not take",)"
       R"("source":"1","variable":""})"},
  };
  for (const Case& c : cases) {
    // No arguments, but GATEWAY_INTERFACE makes the program take the request from QUERY_STRING.
    ProcessResult run = console({}, {"GATEWAY_INTERFACE=CGI/1.1", "REQUEST_METHOD=GET", "QUERY_STRING=" + c.query});
    EXPECT_EQ(run.exitStatus, 1) << c.query;
    EXPECT_EQ(run.output, cgi(400, c.json)) << c.query;
  }
  EXPECT_FALSE(ami.waitForSessions(1, 1));
}

TEST_F(Click2CallProgramTest, ConsoleOptionDoesNotCountUnderAWebServer) {
  // Under CGI, -c and the positional numbers are ignored; the query has no key, so the answer is
  // 401 with [null].
  ProcessResult run = console({"-c", "2001", "2002"}, {"GATEWAY_INTERFACE=CGI/1.1", "QUERY_STRING=source=1"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.output, cgi(401, R"({"code":401,"message":"Key is empty or not authorized: [null]"})"));
  EXPECT_FALSE(ami.waitForSessions(1, 1));
}

TEST_F(Click2CallProgramTest, VersionAndUnknownOptions) {
  const std::string banner =
      "            Vexorn Orvane Click2Call 2.76.3 (cli)\n"
      "            Custom Application to Dial via Asterisk\n"
      "            \tmode standard-alone tempory dist\n";
  // The credential file is removed to show that printing the version does not need it.
  file.remove();
  // Options are handled in order: -v prints the banner and exits 0 before -x is reached, while "-x
  // -v" fails on x first.
  ProcessResult run = console({"-v", "-x"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.output, banner);
  run = console({"--version"});
  EXPECT_EQ(run.output, banner);

  run = console({"-x", "-v"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.output, cgi(500, R"({"code":500,"message":"Unknown option: `x'\n"})"));
  EXPECT_NE(run.error.find("Unknown option: `x'\n"), std::string::npos);
  // An -m with no value after it is reported as an unknown option `m'.
  run = console({"-c", "-m"});
  EXPECT_EQ(run.output, cgi(500, R"({"code":500,"message":"Unknown option: `m'\n"})"));
}

}  // namespace
