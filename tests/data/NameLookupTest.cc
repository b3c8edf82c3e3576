// Host name lookups of HTTP requests. The suite runs inside
// tests/support/silent-resolver.sh: a network namespace of its own whose
// name servers never answer and are waited for long (30 seconds a query, 5
// attempts), where only localhost and service.test (127.0.0.1) are known,
// from a scratch hosts file, and slow.test (127.0.0.1), which the name
// servers answer after four seconds.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "HttpStandIn.h"
#include "StallingPeer.h"
#include "UnansweredPort.h"
#include "data/OrvaneAgiDataSourceResult.h"
#include "data/OrvaneAgiRESTFul.h"
#include "data/RestMethod.h"

namespace {

typedef std::unique_ptr<OrvaneAgiDataSourceResult> Result;
typedef OrvaneAgiRESTFul::Pairs Pairs;
typedef std::chrono::steady_clock Clock;

const char kLookupFailure[] = "curl_easy_perform() failed: Couldn't resolve host name\n";
const char kTimedOut[] = "curl_easy_perform() failed: Timeout was reached\n";

// Seconds since `start`.
double since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

class NameLookupTest : public ::testing::Test {
 protected:
  static std::string hostsPath() {
    const char* path = std::getenv("ORVANE_PRIVATE_HOSTS");
    if (path == nullptr) throw std::runtime_error("run inside tests/support/silent-resolver.sh");
    return path;
  }

  // Sets what the scratch hosts file names.
  void writeHosts(const std::string& lines) {
    std::ofstream file(hosts, std::ios::trunc);
    file << lines;
  }

  void TearDown() override { writeHosts("127.0.0.1 localhost\n127.0.0.1 service.test\n"); }

  // Runs a GET on `url` and keeps what it wrote on standard error and how
  // long it took.
  Result get(const std::string& url) {
    ::testing::internal::CaptureStderr();
    const Clock::time_point start = Clock::now();
    Result result(OrvaneAgiRESTFul::request(RestGet, url.c_str(), Pairs(), Pairs(), nullptr));
    seconds = since(start);
    err = ::testing::internal::GetCapturedStderr();
    return result;
  }

  const std::string hosts = hostsPath();
  double seconds = 0;
  std::string err;
};

}  // namespace

// A name the name servers never answer for ends the request at the connect
// bound, whatever the resolver's own time-outs, as a failed lookup.
TEST_F(NameLookupTest, AnUnansweredNameFailsAtTheConnectBound) {
  EXPECT_EQ(get("http://unknown.example/service/v1/ready"), nullptr);
  EXPECT_EQ(err, kLookupFailure);
  EXPECT_GE(seconds, 5 - 1);
  EXPECT_LE(seconds, 5 + 3);
}

// A name found in time is connected to on the URL's port.
TEST_F(NameLookupTest, AKnownNameIsConnectedToOnItsPort) {
  HttpStandIn service;
  service.on("GET", "/ready", HttpReply::json(200, R"({"ready":true})"));
  Result result = get("http://service.test:" + std::to_string(service.port()) + "/ready");
  ASSERT_NE(result, nullptr) << err;
  EXPECT_EQ(result->getCode(), 200);
  EXPECT_STREQ(result->getText(), R"({"ready":true})");
  ASSERT_EQ(service.requestCount(), 1u);
  EXPECT_EQ(service.requests()[0].header("Host"), "service.test:" + std::to_string(service.port()));
}

// A redirect to the same host, on another port, goes to the address found
// for the first hop: the name has left the hosts file by then, so a second
// lookup would wait for the name servers and fail.
TEST_F(NameLookupTest, ARedirectOnTheSameHostKeepsItsAddress) {
  HttpStandIn target;
  target.on("GET", "/b", HttpReply::json(200, R"({"moved":true})"));
  // The redirect's header is sent at once; its end comes a second later, in
  // which time the name goes.
  StallingPeer::Script script;
  script.opening = "HTTP/1.1 302 Found\r\nLocation: http://service.test:" + std::to_string(target.port()) +
                   "/b\r\nContent-Length: 0\r\n";
  script.trickle = "\r\n";
  script.closeAfter = true;
  StallingPeer first(script);
  std::thread forget([this, &first] {
    const Clock::time_point start = Clock::now();
    while (first.connectionCount() == 0 && since(start) < 10) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    writeHosts("127.0.0.1 localhost\n");
  });
  Result result = get("http://service.test:" + std::to_string(first.port()) + "/a");
  forget.join();
  ASSERT_NE(result, nullptr) << err;
  EXPECT_EQ(result->getCode(), 200);
  EXPECT_STREQ(result->getText(), R"({"moved":true})");
  EXPECT_EQ(target.requestCount(), 1u);
  EXPECT_LE(seconds, 4);
}

// A redirect to another host looks that host up within its own hop's
// connect bound.
TEST_F(NameLookupTest, ARedirectToAnotherHostIsLookedUpWithinTheBound) {
  HttpStandIn first;
  first.on("GET", "/a", HttpReply::redirect(302, "http://unknown.example/b"));
  EXPECT_EQ(get("http://service.test:" + std::to_string(first.port()) + "/a"), nullptr);
  EXPECT_EQ(first.requestCount(), 1u);
  EXPECT_EQ(err, kLookupFailure);
  EXPECT_GE(seconds, 5 - 1);
  EXPECT_LE(seconds, 5 + 3);
}

// A name found late leaves the connect only what remains of the bound: the
// name is found after four seconds, its port never answers, and the request
// ends at the five seconds as a connect that timed out.
TEST_F(NameLookupTest, AConnectAfterASlowLookupGetsWhatRemainsOfTheBound) {
  UnansweredPort unanswered;
  EXPECT_EQ(get("http://slow.test:" + std::to_string(unanswered.port()) + "/ready"), nullptr);
  EXPECT_EQ(err, kTimedOut);
  EXPECT_GE(seconds, 5 - 1);
  EXPECT_LE(seconds, 5 + 2);
}
