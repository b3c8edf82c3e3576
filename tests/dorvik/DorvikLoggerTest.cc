// The call-event logger against the HTTP stand-in, on an AGI object over
// string streams.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>
#include <vector>

#include "AgiPeer.h"
#include "AgiTestSupport.h"
#include "ClosedPort.h"
#include "HttpStandIn.h"
#include "dorvik/DorvikLogger.h"

namespace {

// Checks DorvikLogger, a process-wide singleton, posting call events to an HttpStandIn server and
// reporting problems as VERBOSE lines on a ScriptedAgi. SetUp configures the singleton with the
// server's URL, key and call fields. TearDown sets every field to null so the next test starts
// unconfigured. Events are sent with logger(agi, destination, eventType, data...), and the tests
// read both the recorded requests and the AGI lines.
std::vector<std::string> verboseOf(const ScriptedAgi& agi) {
  AgiCall call;
  call.lines = agi.lines();
  return call.verboseTexts();
}

Json::Value bodyOf(const HttpRequestRecord& request) {
  Json::Value body;
  Json::Reader().parse(request.body, body);
  return body;
}

class DorvikLoggerTest : public ::testing::Test {
 protected:
  void SetUp() override { configure(service.baseUrl().c_str(), "k1", "5511999990000", "1700.42", "SIP/1"); }
  void TearDown() override { logger().configure(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }

  // getInstance returns one shared object, so configure here also affects every other test using
  // the logger, hence the reset in TearDown.
  static DorvikLogger& logger() { return DorvikLogger::getInstance(); }
  static void configure(const char* base, const char* key, const char* caller, const char* unique,
                        const char* channel) {
    logger().configure("ivr.dorvik", base, key, caller, unique, channel);
  }

  HttpStandIn service;
  ScriptedAgi agi{"agi_version: 18.20.0\n", {}};
};

}  // namespace

TEST_F(DorvikLoggerTest, PostsOneEventWithOnlyTheDataGiven) {
  // A 500 with a non-JSON body still counts as delivered: no VERBOSE line follows.
  service.on("POST", "/service/v1/logger", HttpReply::text(500, "not json"));
  // data1 and data3 are given and the other slots are null; null slots are left out of the body
  // rather than sent as null.
  logger().logger(agi.agi(), "main", "found", "12345678901", nullptr, "x", nullptr, nullptr);

  ASSERT_EQ(service.requestCount(), 1u);
  const HttpRequestRecord request = service.requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/service/v1/logger");
  EXPECT_EQ(request.header("PreAuthorization"), "Bearer k1");
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  Json::Value expected;
  expected["eventModule"] = "ivr.dorvik";
  // linkedId repeats uniqueId, and source repeats callerId.
  expected["linkedId"] = "1700.42";
  expected["uniqueId"] = "1700.42";
  expected["callerId"] = "5511999990000";
  expected["source"] = "5511999990000";
  expected["channel"] = "SIP/1";
  expected["destination"] = "main";
  expected["eventType"] = "found";
  expected["data1"] = "12345678901";
  expected["data3"] = "x";
  EXPECT_EQ(bodyOf(request), expected);
  // Members in key order, one line feed at the end; the reply is not read.
  EXPECT_EQ(request.body.back(), '\n');
  // callerId sorts first among the member names, so the body starts with it.
  EXPECT_EQ(request.body.find("{\"callerId\""), 0u);
  EXPECT_TRUE(verboseOf(agi).empty());
  EXPECT_STREQ(logger().getModuleName(), "ivr.dorvik");
}

TEST_F(DorvikLoggerTest, MissingFieldsSendNothing) {
  struct Case {
    const char* name;
    bool clearChannel;
    const char* destination;
    const char* eventType;
    const char* message;
  };
  // The first message is for missing configured fields, the second for a missing destination or
  // event type.
  const char* const kCallFields = "Failure on set logger callerId, uniqueId, channel or accessToken is empty";
  const char* const kEventFields = "ModuleName, CallerId, UniqueId, Channel, Destination or EventType is empty";
  const Case cases[] = {
      {"no channel", true, "main", "found", kCallFields},
      {"no destination", false, nullptr, "found", kEventFields},
      {"no event type", false, "main", nullptr, kEventFields},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedAgi one("agi_version: 18.20.0\n", {});
    // Each case reconfigures all fields. Only the channel case clears a configured value, and that
    // check fires before the event check.
    configure(service.baseUrl().c_str(), "k1", "5511999990000", "1700.42", c.clearChannel ? nullptr : "SIP/1");
    logger().logger(one.agi(), c.destination, c.eventType);
    EXPECT_EQ(verboseOf(one), std::vector<std::string>{c.message});
  }
  // A fully unconfigured logger gives the configuration message, not the event one.
  logger().configure(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  logger().logger(agi.agi(), "main", "found");
  EXPECT_EQ(verboseOf(agi), std::vector<std::string>{kCallFields});
  // No case in this test reached the server.
  EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(DorvikLoggerTest, UnreachableServiceIsReportedOncePerEvent) {
  // closedPort gives a port with nothing listening, so each POST fails to connect.
  const std::string base = "http://127.0.0.1:" + std::to_string(closedPort());
  configure(base.c_str(), "k1", "5511999990000", "1700.42", "SIP/1");
  logger().logger(agi.agi(), "main", "found");
  logger().logger(agi.agi(), "main", "selected");
  // Each failed event prints its own message naming the caller.
  EXPECT_EQ(verboseOf(agi), (std::vector<std::string>{"Failure on set logger 5511999990000",
                                                      "Failure on set logger 5511999990000"}));
}
