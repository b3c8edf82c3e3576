#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "DbServers.h"
#include "MssqlStandIn.h"
#include "NoticeRecorder.h"
#include "StallingPeer.h"
#include "UnansweredPort.h"
#include "data/DataSourceDriver.h"
#include "data/OrvaneAgiDataSource.h"
#include "data/OrvaneAgiDataSourceResult.h"
#include "data/OrvaneAgiRESTFul.h"
#include "data/RestMethod.h"

// Every wait on a peer that stops answering ends within its bound: 5 seconds
// for a connection, 30 seconds for an HTTP transfer on which nothing moves
// and for an SQL statement. Each case is a test of its own so that CTest runs
// the long ones side by side.

namespace {

typedef std::unique_ptr<OrvaneAgiDataSourceResult> Result;
typedef std::chrono::steady_clock Clock;

// A peer that misbehaves, or a port nobody answers.
enum class Peer { Unanswered, Stalling, Server };

const char kTimedOut[] = "curl_easy_perform() failed: Timeout was reached\n";
// How much later than its bound a wait may end on a loaded machine.
const double kMarginSeconds = 15;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string headers(int contentLength) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
         std::to_string(contentLength) + "\r\n\r\n";
}

struct HttpCase {
  const char* name;
  Peer peer;
  StallingPeer::Script script;
  // The transfer must end this many seconds after it started, not before.
  double boundSeconds;
};

void PrintTo(const HttpCase& entry, std::ostream* out) { *out << entry.name; }

class HttpWaitTest : public ::testing::TestWithParam<HttpCase> {};

}  // namespace

TEST_P(HttpWaitTest, EndsAsATransportFailureWithinItsBound) {
  const HttpCase& entry = GetParam();
  std::unique_ptr<UnansweredPort> unanswered;
  std::unique_ptr<StallingPeer> stalling;
  int port = 0;
  if (entry.peer == Peer::Unanswered) {
    unanswered.reset(new UnansweredPort());
    port = unanswered->port();
  } else {
    stalling.reset(new StallingPeer(entry.script));
    port = stalling->port();
  }
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/slow";

  testing::internal::CaptureStderr();
  const Clock::time_point start = Clock::now();
  Result result(OrvaneAgiRESTFul::request(RestGet, url.c_str(), OrvaneAgiRESTFul::Pairs(),
                                          OrvaneAgiRESTFul::Pairs(), nullptr));
  const double elapsed = secondsSince(start);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), kTimedOut);
  EXPECT_EQ(result, nullptr);
  EXPECT_GE(elapsed, entry.boundSeconds - 1);
  EXPECT_LE(elapsed, entry.boundSeconds + kMarginSeconds);
  if (stalling) {
    EXPECT_EQ(stalling->connectionCount(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Peers, HttpWaitTest,
    ::testing::Values(
        HttpCase{"ConnectionNeverAnswered", Peer::Unanswered, {}, 5},
        HttpCase{"AcceptsAndStaysSilent", Peer::Stalling, {}, 30},
        HttpCase{"SendsItsHeadersThenStalls", Peer::Stalling, {headers(10), "", false}, 30},
        // The 30 seconds count from the last byte: no limit on the whole
        // transfer cuts it while it moves.
        HttpCase{"TricklesEightBytesThenStalls", Peer::Stalling, {headers(100), "abcdefgh", false},
                 38}),
    [](const ::testing::TestParamInfo<HttpCase>& info) { return std::string(info.param.name); });

TEST(HttpWaitTest, ASlowButMovingBodyCompletes) {
  StallingPeer peer({headers(6), "moving", true});
  const std::string url = "http://127.0.0.1:" + std::to_string(peer.port()) + "/slow";
  testing::internal::CaptureStderr();
  Result result(OrvaneAgiRESTFul::request(RestGet, url.c_str(), OrvaneAgiRESTFul::Pairs(),
                                          OrvaneAgiRESTFul::Pairs(), nullptr));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->getCode(), 200);
  EXPECT_STREQ(result->getText(), "moving");
}
