#include "web/Click2CallController.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <json/reader.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "AmiStandIn.h"
#include "ClosedPort.h"
#include "agi/OrvaneAgiException.h"
#include "web/ManagerReader.h"

namespace {

const char kLogin[] = "Action: Login\r\nUserName: admin\r\nSecret: s3cret\r\nEvents: off\r\n\r\n";
// Every session that logged in ends with this, even when the request fails afterwards, as the
// 31-value dial and the oversized play show.
const char kLogoff[] = "Action: Logoff\r\n\r\n";

// The frame of one Originate with its Logoff.
std::string originate(const std::string& channel, const std::string& caller, const std::string& exten,
                      const std::vector<std::string>& variables) {
  std::string frame = "Action: Originate\r\nChannel: " + channel + "\r\nCallerId: Callback <" +
                      caller + ">\r\nExten: " + exten +
                      "\r\nContext: from-vexorn-orvane-click2call\r\nPriority: 1\r\n";
  for (const std::string& variable : variables) frame += "Variable: " + variable + "\r\n";
  return frame + "Async: yes\r\n\r\n" + kLogoff;
}

// A loopback port whose listening queue is full: a connection there is
// never completed.
class FullListener {
 public:
  // Binding to port 0 lets the kernel choose the port, and getsockname reads it back into address,
  // which connect then uses. The filler's connection occupies the queue that a backlog of 0
  // leaves. Any failed step records a test failure, but the object is still built.
  FullListener() : listener_(::socket(AF_INET, SOCK_STREAM, 0)), filler_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 0) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::connect(filler_, reinterpret_cast<sockaddr*>(&address), length) != 0) {
      ADD_FAILURE() << "no full listener";
    }
    port_ = ntohs(address.sin_port);
  }
  ~FullListener() {
    ::close(filler_);
    ::close(listener_);
  }
  // Copying is deleted so that two objects never close the same descriptors.
  FullListener(const FullListener&) = delete;
  FullListener& operator=(const FullListener&) = delete;

  int port() const { return port_; }

 private:
  int listener_;
  int filler_;
  int port_ = 0;
};

// A free function so that each thread of the time-out test can configure a Manager of its own; the
// fixture's configure forwards to it.
void configure(Manager& manager, int port) {
  manager.setAmiHostname("127.0.0.1");
  manager.setAmiPort(port);
  manager.setAmiUsername("admin");
  manager.setAmiSecret("s3cret");
  manager.setContext("pstn");
  manager.setPrefix("0");
}

class Click2CallControllerTest : public ::testing::Test {
 protected:
  void configure(int port) { ::configure(manager, port); }
  // What the one connection to `ami` sent; the client closed it orderly.
  std::string session(const AmiStandIn& ami) {
    EXPECT_TRUE(ami.waitForSessions(1));
    std::vector<std::string> sessions = ami.sessions();
    EXPECT_EQ(sessions.size(), 1u);
    EXPECT_EQ(ami.resets(), std::vector<bool>(sessions.size(), false));
    return sessions.empty() ? "" : sessions[0];
  }

  Manager manager;
};

// Numbered values for the variable limits, e.g. metaOf(3) is m0, m1, m2.
std::vector<std::string> metaOf(size_t count) {
  std::vector<std::string> meta;
  for (size_t i = 0; i < count; ++i) meta.push_back("m" + std::to_string(i));
  return meta;
}

// The meta values show the escaping: a comma and a quote each get a backslash, a backslash is
// doubled, and '|' passes unchanged. Meta starts at var3, after source and destination. A reverse
// call to an external number dials Local/<prefix><number>@<context>, while internal numbers and
// star codes get no prefix. A bridge uses the branch as the caller id.
TEST_F(Click2CallControllerTest, RequestFramesByteForByte) {
  const std::vector<std::string> meta = {"a,b", "say \"hi\"", "c:\\d|e"};
  struct Case {
    const char* name;
    std::function<bool(Click2CallController&, const Manager*)> run;
    std::string frame;
    const char* technology;
  } cases[] = {
      {"dial", [&](Click2CallController& c, const Manager* m) { return c.dial(m, false, "2001", "5511987654321", &meta); },
       originate("SIP/2001", "2001", "50",
                 {"var1=2001", "var2=5511987654321", "var3=a\\,b", "var4=say \\\"hi\\\"",
                  "var5=c:\\\\d|e"}), nullptr},
      {"reverse", [](Click2CallController& c, const Manager* m) { return c.dial(m, true, "2001", "11987654321"); },
       originate("Local/011987654321@pstn", "2001", "48", {"var1=2001", "var2=11987654321"}), nullptr},
      {"reverse internal", [](Click2CallController& c, const Manager* m) { return c.dial(m, true, "2001", "1001"); },
       originate("Local/1001@pstn", "2001", "48", {"var1=2001", "var2=1001"}), nullptr},
      {"reverse star", [](Click2CallController& c, const Manager* m) { return c.dial(m, true, "2001", "*98"); },
       originate("Local/*98@pstn", "2001", "48", {"var1=2001", "var2=*98"}), nullptr},
      {"bridge", [](Click2CallController& c, const Manager* m) { return c.bridge(m, "2001", "11987654321", "300", nullptr); },
       originate("Local/011987654321@pstn", "300", "47", {"var1=2001", "var2=11987654321", "var3=300"}), nullptr},
      {"play", [](Click2CallController& c, const Manager* m) { return c.play(m, "2001", "/var/spool/asterisk/monitor/auto-123.456.wav"); },
       originate("SIP/2001", "2001", "49", {"var1=2001", "var2=auto-123.456"}), nullptr},
      {"dial pjsip", [](Click2CallController& c, const Manager* m) { return c.dial(m, false, "2001", "1001"); },
       originate("PJSIP/2001", "2001", "50", {"var1=2001", "var2=1001"}), "PJSIP"},
      {"play pjsip", [](Click2CallController& c, const Manager* m) { return c.play(m, "2001", "/rec/a.wav"); },
       originate("PJSIP/2001", "2001", "49", {"var1=2001", "var2=a"}), "PJSIP"},
      {"reverse pjsip", [](Click2CallController& c, const Manager* m) { return c.dial(m, true, "2001", "1001"); },
       originate("Local/1001@pstn", "2001", "48", {"var1=2001", "var2=1001"}), "PJSIP"},
  };
  for (const Case& c : cases) {
    AmiStandIn ami("admin", "s3cret");
    configure(ami.port());
    manager.setTechnology(c.technology);
    {
      Click2CallController controller;
      EXPECT_TRUE(c.run(controller, &manager)) << c.name;
      EXPECT_TRUE(controller.isReady());
      EXPECT_EQ(controller.getLastError(), nullptr);
    }
    EXPECT_EQ(session(ami), kLogin + c.frame) << c.name;
  }
}

// A null context gives "default", and a null prefix adds nothing in front of the number.
TEST_F(Click2CallControllerTest, DefaultContextAndNoPrefix) {
  AmiStandIn ami("admin", "s3cret");
  configure(ami.port());
  manager.setContext(nullptr);
  manager.setPrefix(nullptr);
  {
    Click2CallController controller;
    EXPECT_TRUE(controller.dial(&manager, true, "2001", "11987654321"));
  }
  EXPECT_EQ(session(ami), kLogin + originate("Local/11987654321@default", "2001", "48",
                                             {"var1=2001", "var2=11987654321"}));
}

// A host name goes to the system's resolver, /etc/hosts included.
TEST_F(Click2CallControllerTest, HostNamesAreLookedUp) {
  AmiStandIn ami("admin", "s3cret");
  configure(ami.port());
  manager.setAmiHostname("localhost");
  {
    Click2CallController controller;
    EXPECT_TRUE(controller.dial(&manager, false, "2001", "1001"));
  }
  EXPECT_EQ(session(ami), kLogin + originate("SIP/2001", "2001", "50", {"var1=2001", "var2=1001"}));
}

// The error names the step that failed. A peer that closes after its greeting is a read failure,
// while the MessageOnly reply is refused as an authentication failure.
TEST_F(Click2CallControllerTest, LoginFailures) {
  struct Case {
    const char* name;
    AmiStandIn::Mode mode;
    const char* secret;
    const char* error;
  } cases[] = {
      {"wrong secret", AmiStandIn::Normal, "wrong", "Failure on authentication"},
      {"greeting only", AmiStandIn::CloseAfterGreeting, "s3cret", "Failure on read"},
      {"message only", AmiStandIn::MessageOnly, "s3cret", "Failure on authentication"},
  };
  for (const Case& c : cases) {
    AmiStandIn ami("admin", "s3cret", c.mode);
    configure(ami.port());
    manager.setAmiSecret(c.secret);
    {
      Click2CallController controller;
      EXPECT_FALSE(controller.dial(&manager, false, "2001", "2002")) << c.name;
      EXPECT_FALSE(controller.isReady());
      EXPECT_STREQ(controller.getLastError(), c.error) << c.name;
    }
    // Nothing follows the login.
    EXPECT_EQ(session(ami), "Action: Login\r\nUserName: admin\r\nSecret: " + std::string(c.secret) +
                                "\r\nEvents: off\r\n\r\n")
        << c.name;
  }
}

// Whatever else listens where the credential file points is told nothing,
// the secret least of all, however it would answer a login afterwards.
TEST_F(Click2CallControllerTest, APeerThatDoesNotGreetAsAManagerInterfaceIsSentNothing) {
  struct Case {
    const char* name;
    std::string greeting;
    std::string shown;
  } cases[] = {
      {"ssh server", "SSH-2.0-OpenSSH_9.2\r\n", "SSH-2.0-OpenSSH_9.2"},
      {"web server", "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"empty line", "\r\n", ""},
      {"other case", "asterisk call manager/12.0.0\r\n", "asterisk call manager/12.0.0"},
      {"bytes", std::string("\x00\x01\xff", 3) + std::string(100, 'x') + "\n", "???" + std::string(61, 'x')},
  };
  for (const Case& c : cases) {
    AmiStandIn ami("admin", "s3cret", AmiStandIn::Normal, c.greeting);
    configure(ami.port());
    {
      Click2CallController controller;
      EXPECT_FALSE(controller.dial(&manager, false, "2001", "2002")) << c.name;
      EXPECT_FALSE(controller.isReady()) << c.name;
      const char* error = controller.getLastError();
      EXPECT_EQ(std::string(error != nullptr ? error : "(none)"),
                "Failure on greeting, not a Manager Interface: " + c.shown)
          << c.name;
    }
    EXPECT_EQ(session(ami), "") << c.name;
  }
}

// A missing user is refused before any connection, and so is a null manager passed to open. Null
// manager, source or branch arguments make dial and bridge return false.
TEST_F(Click2CallControllerTest, ConnectionFailures) {
  struct Case {
    const char* name;
    const char* host;
    const char* user;
    const char* error;
  } cases[] = {
      {"closed port", "127.0.0.1", "admin", "Failure on connect"},
      {"unknown host", "no-such-host.invalid", "admin", "Failure on hostname address"},
      {"no user", "127.0.0.1", nullptr, "One or more manager variable is empty"},
  };
  for (const Case& c : cases) {
    configure(closedPort());
    manager.setAmiHostname(c.host);
    manager.setAmiUsername(c.user);
    Click2CallController controller;
    EXPECT_FALSE(controller.play(&manager, "2001", "/rec/a.wav")) << c.name;
    EXPECT_STREQ(controller.getLastError(), c.error) << c.name;
  }
  Click2CallController controller;
  EXPECT_FALSE(controller.open(nullptr));
  EXPECT_STREQ(controller.getLastError(), "One or more manager variable is empty");
  EXPECT_FALSE(controller.dial(nullptr, false, "1", "2"));
  EXPECT_FALSE(controller.dial(&manager, false, nullptr, "2"));
  EXPECT_FALSE(controller.bridge(&manager, "1", "2", nullptr, nullptr));
}

// Dial has two fixed variables, so 30 meta values make 32 and pass, with var32=m29, while 31 make
// 33 and throw 411 after login. Bridge has three fixed variables, so 29 values pass, with
// var32=m28, and 30 throw before connecting. That leaves exactly three sessions.
TEST_F(Click2CallControllerTest, VariableLimitComesAfterLoginForDialAndBeforeConnectingForBridge) {
  AmiStandIn ami("admin", "s3cret");
  configure(ami.port());
  std::vector<std::string> dialMeta = metaOf(30);
  {
    Click2CallController controller;
    EXPECT_TRUE(controller.dial(&manager, false, "1", "2", &dialMeta));
  }
  dialMeta.push_back("one more");
  {
    Click2CallController controller;
    try {
      controller.dial(&manager, false, "1", "2", &dialMeta);
      ADD_FAILURE() << "31 meta values dialled";
    } catch (const OrvaneAgiException& failure) {
      EXPECT_EQ(failure.getCode(), 411);
      EXPECT_STREQ(failure.what(), "Meta has too many variables or the maximum allowed is 32");
    }
  }
  std::vector<std::string> bridgeMeta = metaOf(29);
  {
    Click2CallController controller;
    EXPECT_TRUE(controller.bridge(&manager, "1", "2", "3", &bridgeMeta));
  }
  bridgeMeta.push_back("one more");
  {
    Click2CallController controller;
    EXPECT_THROW(controller.bridge(&manager, "1", "2", "3", &bridgeMeta), OrvaneAgiException);
  }
  ASSERT_TRUE(ami.waitForSessions(3));
  std::vector<std::string> sessions = ami.sessions();
  ASSERT_EQ(sessions.size(), 3u);
  EXPECT_NE(sessions[0].find("Variable: var32=m29\r\n"), std::string::npos);
  // Logged in, so logged off.
  EXPECT_EQ(sessions[1], kLogin + std::string(kLogoff));
  EXPECT_NE(sessions[2].find("Variable: var32=m28\r\n"), std::string::npos);
}

TEST_F(Click2CallControllerTest, UnsafeValuesAreRefusedBeforeConnecting) {
  AmiStandIn ami("admin", "s3cret");
  configure(ami.port());
  const std::vector<std::string> lineBreak = {"a\r\nAction: Hangup"};
  const std::vector<std::string> nul = {std::string("a\0b", 3)};
  struct Case {
    const char* name;
    std::function<bool(Click2CallController&)> run;
    const char* message;
  } cases[] = {
      {"meta line break", [&](Click2CallController& c) { return c.dial(&manager, false, "1", "2", &lineBreak); },
       "Value of meta holds a line break or a NUL character"},
      {"meta nul", [&](Click2CallController& c) { return c.bridge(&manager, "1", "2", "3", &nul); },
       "Value of meta holds a line break or a NUL character"},
      {"trunk", [&](Click2CallController& c) { return c.dial(&manager, true, "1", "2/other"); },
       "Number of destination holds a character a dial string does not take"},
      {"context", [&](Click2CallController& c) { return c.dial(&manager, false, "1@ctx", "2"); },
       "Number of source holds a character a dial string does not take"},
      {"branch", [&](Click2CallController& c) { return c.bridge(&manager, "1", "2", "3 4", nullptr); },
       "Number of branch holds a character a dial string does not take"},
      {"target", [&](Click2CallController& c) { return c.play(&manager, "2001\r\n", "/rec/a.wav"); },
       "Number of target holds a character a dial string does not take"},
      {"recording", [&](Click2CallController& c) { return c.play(&manager, "2001", "/rec/a\nb.wav"); },
       "Value of recording holds a line break or a NUL character"},
  };
  for (const Case& c : cases) {
    Click2CallController controller;
    try {
      c.run(controller);
      ADD_FAILURE() << c.name;
    } catch (const OrvaneAgiException& failure) {
      EXPECT_EQ(failure.getCode(), 400) << c.name;
      EXPECT_STREQ(failure.what(), c.message) << c.name;
    }
    EXPECT_FALSE(controller.isReady()) << c.name;
  }
  EXPECT_TRUE(ami.sessions().empty());
  // Every character a dial string takes passes.
  {
    Click2CallController controller;
    EXPECT_TRUE(controller.dial(&manager, false, "aZ09*#+_-.", "2"));
  }
  EXPECT_TRUE(ami.waitForSessions(1));
}

// The 4000-character name makes the frame exceed the limit. The controller sends none of it but
// still logs off after the login.
TEST_F(Click2CallControllerTest, PlayFrameLongerThanAllowedIsNotSentCut) {
  AmiStandIn ami("admin", "s3cret");
  configure(ami.port());
  const std::string file = "/rec/" + std::string(4000, 'r') + ".wav";
  {
    Click2CallController controller;
    EXPECT_FALSE(controller.play(&manager, "2001", file.c_str()));
    EXPECT_STREQ(controller.getLastError(), "Request frame is too long");
  }
  EXPECT_EQ(session(ami), kLogin + std::string(kLogoff));
}

// Asterisk's reply to the Originate decides by its first line; events
// that come before it are skipped, one with a "Response:" header of its
// own included, and one longer than a reply may be.
TEST_F(Click2CallControllerTest, OriginateReplyDecides) {
  struct Case {
    AmiStandIn::Mode mode;
    bool placed;
    const char* error;
  } cases[] = {
      {AmiStandIn::IgnoreEventsOff, true, nullptr},
      {AmiStandIn::LongEventFirst, true, nullptr},
      {AmiStandIn::RefuseOriginate, false, "Failure on originate: Permission denied"},
      {AmiStandIn::RefuseWithSuccessLine, false, "Failure on originate: x"},
  };
  // In every mode the whole frame is sent and the session closes without a reset, so only the
  // reply decides. A refusal's Message follows "Failure on originate: ".
  for (const Case& c : cases) {
    AmiStandIn ami("admin", "s3cret", c.mode);
    configure(ami.port());
    {
      Click2CallController controller;
      EXPECT_EQ(controller.dial(&manager, false, "2001", "1001"), c.placed) << c.mode;
      EXPECT_STREQ(controller.getLastError(), c.error) << c.mode;
    }
    EXPECT_EQ(session(ami), kLogin + originate("SIP/2001", "2001", "50", {"var1=2001", "var2=1001"})) << c.mode;
  }
}

// A peer that stalls or floods ends the run at its bound, with the failure
// of the step it was in: 10 s for the whole run, 5 s to connect, and at
// once for a line longer than a reply's line may be. The cases run side by
// side.
TEST(Click2CallTimeOutTest, StalledOrFloodingPeersEndTheRunInTime) {
  // How much later than its bound a run may end on a loaded machine.
  const double marginSeconds = 3;
  struct Case {
    const char* name;
    AmiStandIn::Mode mode;  // Normal: a listener whose queue is full
    const char* error;
    double boundSeconds;
  } cases[] = {
      {"never answers", AmiStandIn::Silent, "Failure on read", 10},
      {"endless line", AmiStandIn::EndlessLine, "Failure on read", 0},
      {"endless events", AmiStandIn::EndlessEvents, "Failure on originate: no reply", 10},
      {"no connection", AmiStandIn::Normal, "Failure on connect", 5},
  };
  // The number of cases, counted from the array itself so it follows any case that is added.
  const size_t count = sizeof(cases) / sizeof(cases[0]);
  std::vector<std::string> errors(count);
  std::vector<double> seconds(count);
  std::vector<std::thread> runs;
  for (size_t i = 0; i < count; ++i) {
    runs.emplace_back([&, i] {
      AmiStandIn ami("admin", "s3cret", cases[i].mode);
      FullListener full;
      Manager manager;
      configure(manager, cases[i].mode == AmiStandIn::Normal ? full.port() : ami.port());
      const auto start = std::chrono::steady_clock::now();
      {
        Click2CallController controller;
        if (!controller.dial(&manager, false, "2001", "1001")) errors[i] = controller.getLastError();
      }
      seconds[i] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
  }
  for (std::thread& run : runs) run.join();
  for (size_t i = 0; i < count; ++i) {
    EXPECT_EQ(errors[i], cases[i].error) << cases[i].name;
    // The lower bound of bound minus 1 shows that the run really waited for its bound. For the
    // endless line, with bound 0, the run must end within 3 seconds.
    EXPECT_GE(seconds[i], cases[i].boundSeconds - 1) << cases[i].name;
    EXPECT_LE(seconds[i], cases[i].boundSeconds + marginSeconds) << cases[i].name;
  }
}

// The stand-in tells a client that closed with unread bytes waiting (the
// kernel then resets the connection) from one that read all there was.
TEST(AmiStandInTest, SeesAResetWhenTheClientClosesWithoutReading) {
  AmiStandIn ami("admin", "s3cret");
  const int client = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(ami.port()));
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  const std::string login = "Action: Login\r\nUserName: admin\r\nSecret: s3cret\r\n\r\n";
  ASSERT_EQ(::send(client, login.data(), login.size(), 0), static_cast<ssize_t>(login.size()));
  // The greeting, the reply and a few events arrive meanwhile.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ::close(client);
  ASSERT_TRUE(ami.waitForSessions(1));
  EXPECT_EQ(ami.resets(), std::vector<bool>{true});
}

// The cases put the line at seven characters after leading spaces: 1234567 and "  0*0123" are
// internal, while 12345678 and "  0012345678" are not. Null is external and empty is internal.
TEST(Click2CallStaticsTest, IsInternal) {
  struct Case {
    const char* number;
    bool internal;
  } cases[] = {
      {nullptr, false}, {"", true}, {"*98", true}, {"1001", true}, {"0800", true},
      {"1234567", true}, {"12345678", false}, {"  0012345678", false}, {"  0*0123", true},
      {"11987654321", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Click2CallController::isInternal(c.number), c.internal) << (c.number ? c.number : "<null>");
  }
}

TEST(Click2CallStaticsTest, ToVariableNumbersAndLimits) {
  // Values are numbered from 1 and joined with '|'. Thirty-two values are the most accepted; 33
  // throw.
  EXPECT_EQ(Click2CallController::toVariable({}), "");
  EXPECT_EQ(Click2CallController::toVariable({"a", "b", "c"}), "var1=a|var2=b|var3=c");
  EXPECT_NO_THROW(Click2CallController::toVariable(metaOf(32)));
  EXPECT_THROW(Click2CallController::toVariable(metaOf(33)), OrvaneAgiException);
}

// Values are appended without clearing out, so "kept" stays in front. Object values come in key
// order ("a" before "b"), booleans become 1 or 0, integers keep every digit, and 5e9 prints in
// full while 1e20 uses an exponent. Strings, empty ones included, are kept; null, arrays and
// objects are skipped, and a scalar at the top adds nothing.
TEST(Click2CallStaticsTest, JsonToVector) {
  struct Case {
    const char* json;
    std::vector<std::string> values;
  } cases[] = {
      {R"({"b":true,"a":2.5})", {"2.5", "1"}},
      {R"([false,-7,4294967295,12345678901,-12345678901,5e9,1e20,0.1])",
       {"0", "-7", "4294967295", "12345678901", "-12345678901", "5000000000", "1e+20", "0.1"}},
      // A fraction keeps every digit it needs; whole numbers and up to six
      // significant digits read as before.
      {R"([1234567.5,12345.67,2.5,1e21,9007199254740993,-0.000123456789,5000000000.5,1.1234567])",
       {"1234567.5", "12345.67", "2.5", "1e+21", "9007199254740993", "-0.000123456789", "5000000000.5",
        "1.1234567"}},
      {R"(["x",null,[1],{"y":2},""])", {"x", ""}},
      {R"("text")", {}},
      {"42", {}},
  };
  for (const Case& c : cases) {
    Json::Value value;
    Json::Reader reader;
    ASSERT_TRUE(reader.parse(c.json, value)) << c.json;
    std::vector<std::string> out = {"kept"};
    Click2CallController::jsonToVector(value, out);
    std::vector<std::string> expected = {"kept"};
    expected.insert(expected.end(), c.values.begin(), c.values.end());
    EXPECT_EQ(out, expected) << c.json;
  }
}

TEST(Click2CallStaticsTest, RecordingName) {
  struct Case {
    const char* file;
    const char* name;
  } cases[] = {
      {"/var/spool/asterisk/monitor/auto-123.456.wav", "auto-123.456"},
      {"/var/rec.d/file", "rec"},
      {"/rec/", ""},
      {"plain", "plain"},
  };
  // The directory and the last extension are dropped, so auto-123.456.wav keeps its inner dot as
  // auto-123.456; with no dot, "/rec/" gives "".
  for (const Case& c : cases) EXPECT_EQ(Click2CallController::recordingName(c.file), c.name) << c.file;
}

// The read end of a pipe that holds `input` and then ends; the caller
// closes it.
int pipeHolding(const std::string& input) {
  // The whole input is written before anyone reads it, so it must fit in the pipe's buffer, or
  // this write blocks.
  int pipe[2];
  EXPECT_EQ(::pipe(pipe), 0);
  EXPECT_EQ(::write(pipe[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  ::close(pipe[1]);
  return pipe[0];
}

// A reply is complete when a blank line ends it, with CRLF or LF endings alike. Success needs the
// first line to be exactly "Response: Success", so "Successful" fails. A line longer than MAX_LINE
// leaves the reply incomplete.
TEST(ManagerReaderTest, RepliesAreBoundedAndMustSaySuccess) {
  struct Case {
    std::string input;
    bool complete;
    bool success;
  } cases[] = {
      {"Response: Success\r\nMessage: Authentication accepted\r\n\r\n", true, true},
      {"Response: Success\nMessage: Authentication accepted\n\n", true, true},
      // Only the first line says whether a reply accepts.
      {"Message: Authentication accepted\nResponse: Success\n\n", true, false},
      {"Response: Error\r\nMessage: x\r\nResponse: Success\r\n\r\n", true, false},
      {"Response: Error\r\nMessage: Authentication failed\r\n\r\n", true, false},
      {"Response: Success\r\n", false, true},
      {"Response: Successful\r\n\r\n", true, false},
      {std::string(ManagerReader::MAX_LINE + 1, 'x') + "\r\n\r\n", false, false},
  };
  for (const Case& c : cases) {
    const int input = pipeHolding(c.input);
    ManagerReader reader(input);
    std::vector<std::string> lines;
    EXPECT_EQ(reader.readReply(lines), c.complete) << c.input.substr(0, 60);
    if (c.complete) {
      EXPECT_EQ(ManagerReader::isSuccess(lines), c.success) << c.input.substr(0, 60);
    }
    ::close(input);
  }
  // More lines than a reply may hold.
  std::string many;
  // MAX_LINES plus one lines, one more than a reply may hold.
  for (size_t i = 0; i <= ManagerReader::MAX_LINES; ++i) many += "Key: value\r\n";
  const int input = pipeHolding(many);
  ManagerReader reader(input);
  std::vector<std::string> lines;
  EXPECT_FALSE(reader.readReply(lines));
  ::close(input);
}

// An event of `lines` lines, the second of them `longest` bytes long.
std::string event(size_t lines, size_t longest) {
  std::string text = "Event: VarSet\r\nValue: " + std::string(longest, 'v') + "\r\n";
  // The loop adds nothing when lines is 2 or less, so event(2, 0) gives "Event: VarSet\r\nValue:
  // \r\n\r\n".
  for (size_t i = 2; i < lines; ++i) text += "Key: value\r\n";
  return text + "\r\n";
}

// readResponse skips leading blank lines and every block whose first line is not a Response, so a
// Response header inside an Event is ignored. tooLong holds MAX_LINES plus one lines, and a reply
// line of MAX_LINE bytes plus its header exceeds the bound. value() drops the spaces after the
// colon and matches the whole name, so "Messages" gives "". Input that ends with no Response is
// incomplete.
TEST(ManagerReaderTest, ResponseSkipsEventsAndGivesItsMessage) {
  const std::string queued = "Response: Success\r\nMessage: Originate successfully queued\r\n\r\n";
  std::string tooLong = "Response: Success\r\n";
  for (size_t i = 1; i <= ManagerReader::MAX_LINES; ++i) tooLong += "Key: value\r\n";
  struct Case {
    std::string input;
    bool complete;
    bool success;
    const char* message;
  } cases[] = {
      {"\r\nEvent: OriginateResponse\r\nResponse: Failure\r\n\r\n" + queued, true, true,
       "Originate successfully queued"},
      // Events are dropped whatever their length; the reply's bounds hold.
      {event(80, 10) + event(3, 3 * ManagerReader::MAX_LINE) + "\n\n" + event(2, 0) + queued, true, true,
       "Originate successfully queued"},
      {event(80, ManagerReader::MAX_LINE) + tooLong + "\r\n", false, false, ""},
      {"Response: Success\r\nValue: " + std::string(ManagerReader::MAX_LINE, 'v') + "\r\n\r\n", false, false, ""},
      {"Event: VarSet\r\nValue: " + std::string(3 * ManagerReader::MAX_LINE, 'v'), false, false, ""},
      {"Resp\r\n\r\n" + queued, true, true, "Originate successfully queued"},
      {"Response: Error\r\nMessage:   Permission denied\r\n\r\n", true, false, "Permission denied"},
      {"Response: Error\r\nMessages: x\r\n\r\n", true, false, ""},
      {"Event: FullyBooted\r\n\r\n", false, false, ""},
  };
  for (const Case& c : cases) {
    const int input = pipeHolding(c.input);
    ManagerReader reader(input);
    std::vector<std::string> lines;
    EXPECT_EQ(reader.readResponse(lines), c.complete) << c.input;
    if (c.complete) {
      EXPECT_EQ(ManagerReader::isSuccess(lines), c.success) << c.input;
      EXPECT_EQ(ManagerReader::value(lines, "Message"), c.message) << c.input;
    }
    ::close(input);
  }
}

}  // namespace
