// Redirects between http and https over real TLS. The suite runs inside
// tests/support/private-tls.sh: a network namespace of its own, where the
// stand-ins take ports 80 and 443 of service.test (127.0.0.1) and of
// other.test (127.0.0.2), and a mount namespace whose CA bundle holds only
// the test CA that issued their certificate.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "HttpStandIn.h"
#include "NoticeRecorder.h"
#include "data/OrvaneAgiDataSourceResult.h"
#include "data/OrvaneAgiRESTFul.h"
#include "data/RestMethod.h"

namespace {

typedef std::unique_ptr<OrvaneAgiDataSourceResult> Result;
typedef OrvaneAgiRESTFul::Pairs Pairs;

const Pairs kCredential = {{"Authorization", "Bearer secret"}};

class TlsRedirectTest : public ::testing::Test {
 protected:
  static TlsIdentity identity() {
    const char* certificate = std::getenv("ORVANE_TLS_CERTIFICATE");
    const char* key = std::getenv("ORVANE_TLS_KEY");
    if (certificate == nullptr || key == nullptr) {
      throw std::runtime_error("run inside tests/support/private-tls.sh");
    }
    return TlsIdentity{certificate, key};
  }

  Result get(const std::string& url, const Pairs& headers) {
    return Result(OrvaneAgiRESTFul::request(RestGet, url.c_str(), headers, Pairs(), nullptr));
  }

  TlsIdentity tls = identity();
  HttpStandIn plain{"127.0.0.1", 80};
  HttpStandIn secure{"127.0.0.1", 443, &tls};
  HttpStandIn other{"127.0.0.2", 443, &tls};
};

// The same host moved from http to https keeps the request's headers.
TEST_F(TlsRedirectTest, AnUpgradeToHttpsOnTheSameHostIsFollowedWithTheHeaders) {
  plain.on("GET", "/a", HttpReply::redirect(301, "https://service.test/b"));
  secure.on("GET", "/b", HttpReply::json(200, R"({"secure":true})"));
  Result result = get("http://service.test/a", kCredential);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->getCode(), 200);
  EXPECT_STREQ(result->getText(), R"({"secure":true})");
  ASSERT_EQ(secure.requestCount(), 1u);
  EXPECT_EQ(secure.requests()[0].header("Authorization"), "Bearer secret");
}

// Each hop is judged against the one before: after the move to https, a
// redirect back to http is not followed, and the headers are never sent
// in the clear again.
TEST_F(TlsRedirectTest, BackToHttpAfterTheUpgradeIsNotFollowed) {
  plain.on("GET", "/a", HttpReply::redirect(302, "https://service.test/b"));
  secure.on("GET", "/b", HttpReply::redirect(302, "http://service.test/c"));
  plain.on("GET", "/c", HttpReply::json(200, "{}"));
  NoticeRecorder notices;
  EXPECT_EQ(get("http://service.test/a", kCredential), nullptr);
  EXPECT_EQ(notices.notices,
            std::vector<std::string>{"redirect to another origin not followed: http://service.test/c"});
  ASSERT_EQ(secure.requestCount(), 1u);
  EXPECT_EQ(secure.requests()[0].header("Authorization"), "Bearer secret");
  ASSERT_EQ(plain.requestCount(), 1u);
  EXPECT_EQ(plain.requests()[0].path, "/a");

  // A request without headers of its own follows the whole chain.
  plain.clearRequests();
  Result followed = get("http://service.test/a", Pairs());
  ASSERT_NE(followed, nullptr);
  EXPECT_EQ(followed->getCode(), 200);
  ASSERT_EQ(plain.requestCount(), 2u);
  EXPECT_EQ(plain.requests()[1].path, "/c");
}

TEST_F(TlsRedirectTest, AnotherHostOverHttpsIsNotFollowed) {
  secure.on("GET", "/a", HttpReply::redirect(307, "https://other.test/b"));
  other.on("GET", "/b", HttpReply::json(200, "{}"));
  NoticeRecorder notices;
  EXPECT_EQ(get("https://service.test/a", kCredential), nullptr);
  EXPECT_EQ(notices.notices,
            std::vector<std::string>{"redirect to another origin not followed: https://other.test/b"});
  EXPECT_EQ(other.requestCount(), 0u);

  // Without headers of its own the request goes there, trusting the same CA.
  Result followed = get("https://service.test/a", Pairs());
  ASSERT_NE(followed, nullptr);
  EXPECT_EQ(followed->getCode(), 200);
  EXPECT_EQ(other.requestCount(), 1u);
}

}  // namespace
