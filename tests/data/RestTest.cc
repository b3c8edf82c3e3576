/*
 * Checks how OrvaneAgiRESTFul builds, sends and bounds HTTP requests, using a local HttpStandIn
 * server on the loopback address that records every request it receives. The static request() call
 * and the object's execute() hand back an owned result, or null when the transfer fails or the
 * request is refused. Calls expected to fail are wrapped in gtest's stderr capture, so their
 * messages can be checked or kept out of the log. The later tests load requests from XML through
 * RestRequestLoader and check which replies OrvaneAgiDataSource keeps under a result name. Each
 * test builds its own servers, so no state is shared between tests.
 */
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "XmlDocument.h"
#include "ClosedPort.h"
#include "CurlLibrary.h"
#include "HttpStandIn.h"
#include "NoticeRecorder.h"
#include "UrlOrigin.h"
#include "agi/XmlTools.h"
#include "data/OrvaneAgiDataSource.h"
#include "data/OrvaneAgiDataSourceResult.h"
#include "data/OrvaneAgiRESTFul.h"
#include "data/RestMethod.h"
#include "data/RestRequestLoader.h"

namespace {

// Owns what request() and execute() return; a null Result is the only sign of a transport failure
// or a request refused before sending.
typedef std::unique_ptr<OrvaneAgiDataSourceResult> Result;
// The GET rows below show that pairs are sent in name order, whatever order the braces list them
// in.
typedef OrvaneAgiRESTFul::Pairs Pairs;

// One row of the method table: what goes into request() and what the server must have recorded.
struct MethodCase {
  const char* name;
  // A Rest* code, or any other int such as the 7 in the last row.
  int method;
  const char* body;  // nullptr: none
  Pairs parameters;
  // The three sent* fields are compared with the recorded method, target (path plus query) and
  // body; "" means the body was empty.
  const char* sentMethod;
  const char* sentTarget;
  const char* sentBody;
};

// Lets gtest print a failing row by its name instead of dumping the struct's bytes.
void PrintTo(const MethodCase& entry, std::ostream* out) { *out << entry.name; }

class RestMethodTest : public ::testing::TestWithParam<MethodCase> {};

}  // namespace

// Each row sends one request with no headers; otherwise() answers every path with 200 "{}", so
// only what was sent is checked.
TEST_P(RestMethodTest, SendsWhatTheMethodTableSays) {
  const MethodCase& entry = GetParam();
  HttpStandIn service;
  service.otherwise(HttpReply::json(200, "{}"));
  Result result(OrvaneAgiRESTFul::request(entry.method, service.url("/p").c_str(), Pairs(),
                                          entry.parameters, entry.body));
  // Asserting the count first keeps requests()[0] from reading an empty list when nothing arrived.
  ASSERT_NE(result, nullptr);
  ASSERT_EQ(service.requestCount(), 1u);
  HttpRequestRecord sent = service.requests()[0];
  EXPECT_EQ(sent.method, entry.sentMethod);
  EXPECT_EQ(sent.target, entry.sentTarget);
  EXPECT_EQ(sent.body, entry.sentBody);
}

// GET and DELETE put the parameters in the query and drop any body ("ignored"); POST and PUT send
// the body when one is given, else the form-encoded parameters; an unknown code such as 7 is sent
// as a plain GET carrying neither. Encoding turns a space into %20, not '+', and escapes &, = and
// #, so "a b&c=d#e" stays a single value. The row name doubles as the test name, so every name
// must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(
    Methods, RestMethodTest,
    ::testing::Values(
        MethodCase{"GetParametersInNameOrder", RestGet, "ignored", {{"b", "2"}, {"a", "1"}}, "GET",
                   "/p?a=1&b=2", ""},
        MethodCase{"GetWithoutParameters", RestGet, nullptr, {}, "GET", "/p", ""},
        MethodCase{"GetEncodesParameters", RestGet, nullptr, {{"q x", "a b&c=d#e"}}, "GET",
                   "/p?q%20x=a%20b%26c%3Dd%23e", ""},
        MethodCase{"PostBodyOnly", RestPost, "{\"k\":1}", {{"a", "1"}}, "POST", "/p", "{\"k\":1}"},
        MethodCase{"PostParametersAsForm", RestPost, nullptr, {{"b", "2"}, {"a", "1 &"}}, "POST",
                   "/p", "a=1%20%26&b=2"},
        MethodCase{"PostEmpty", RestPost, nullptr, {}, "POST", "/p", ""},
        MethodCase{"PutBody", RestPut, "data", {{"a", "1"}}, "PUT", "/p", "data"},
        MethodCase{"PutParameters", RestPut, nullptr, {{"a", "1"}}, "PUT", "/p", "a=1"},
        MethodCase{"PutEmpty", RestPut, nullptr, {}, "PUT", "/p", ""},
        MethodCase{"DeleteParametersInUrl", RestDelete, "ignored", {{"a", "1"}}, "DELETE",
                   "/p?a=1", ""},
        MethodCase{"OtherCodeIsPlainGet", 7, "ignored", {{"a", "1"}}, "GET", "/p", ""}),
    [](const ::testing::TestParamInfo<MethodCase>& info) { return std::string(info.param.name); });

// Form parameters get the form-urlencoded type without being asked; a body sent with its own
// Content-Type header keeps that header's value.
TEST(RestTest, PostedFormsAndBodiesCarryTheirContentType) {
  HttpStandIn service;
  Result form(OrvaneAgiRESTFul::request(RestPost, service.url("/p").c_str(), Pairs(),
                                        {{"a", "1"}}, nullptr));
  Result typed(OrvaneAgiRESTFul::request(RestPost, service.url("/p").c_str(),
                                         {{"Content-Type", "application/json"}}, Pairs(), "{}"));
  ASSERT_EQ(service.requestCount(), 2u);
  EXPECT_EQ(service.requests()[0].header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(service.requests()[1].header("Content-Type"), "application/json");
}

// execute() sends what the setters stored. setHeader and setParameter return true only for a name
// not yet set and a non-null name and value, so a repeat is refused and the first value stays.
TEST(RestTest, ExecuteSendsTheObjectsRequestAndTheFirstHeaderValue) {
  HttpStandIn service;
  service.on("PUT", "/items", HttpReply::json(201, "{\"id\":7}"));
  OrvaneAgiRESTFul request;
  request.setMethod("PUT");
  request.setUrl(service.url("/items").c_str());
  EXPECT_TRUE(request.setHeader("Accept", "a"));
  EXPECT_FALSE(request.setHeader("Accept", "b"));
  EXPECT_FALSE(request.setHeader(nullptr, "b"));
  EXPECT_FALSE(request.setHeader("X", nullptr));
  EXPECT_TRUE(request.setHeader("PreAuthorization", "token"));
  EXPECT_TRUE(request.setParameter("p", "1"));
  EXPECT_FALSE(request.setParameter("p", "2"));
  // "p" is set alongside the body; for a PUT only the body text goes out as the body.
  request.setBody("{\"name\":\"x\"}");

  Result result(request.execute());
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->getCode(), 201);
  EXPECT_STREQ(result->getText(), "{\"id\":7}");
  ASSERT_EQ(service.requestCount(), 1u);
  HttpRequestRecord sent = service.requests()[0];
  EXPECT_EQ(sent.method, "PUT");
  EXPECT_EQ(sent.header("Accept"), "a");
  EXPECT_EQ(sent.header("PreAuthorization"), "token");
  EXPECT_EQ(sent.body, "{\"name\":\"x\"}");
  // The refused second values never replaced the stored ones.
  EXPECT_EQ(request.getHeaders().at("Accept"), "a");
  EXPECT_EQ(request.getParameters().at("p"), "1");
}

// enqueue() answers successive requests in order whatever their path. A 500 is still a result
// carrying its code and text, not a failure.
TEST(RestTest, ErrorStatusesAndEmptyBodiesAreResults) {
  HttpStandIn service;
  service.enqueue(HttpReply::text(500, "broken"));
  service.enqueue(HttpReply::text(200, ""));
  // An 8-byte body with a NUL in the middle; getText() is a C string, so it reads as "cut".
  service.enqueue(HttpReply::text(200, std::string("cut\0here", 8)));
  Result failed(OrvaneAgiRESTFul::request(RestGet, service.url("/").c_str(), Pairs(), Pairs(),
                                          nullptr));
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->getCode(), 500);
  EXPECT_STREQ(failed->getText(), "broken");
  Result empty(OrvaneAgiRESTFul::request(RestGet, service.url("/").c_str(), Pairs(), Pairs(),
                                         nullptr));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->getCode(), 200);
  EXPECT_STREQ(empty->getText(), "");
  Result cut(OrvaneAgiRESTFul::request(RestGet, service.url("/").c_str(), Pairs(), Pairs(),
                                       nullptr));
  ASSERT_NE(cut, nullptr);
  EXPECT_STREQ(cut->getText(), "cut");
}

// Four ways to fail: the server drops the connection, nothing listens on the port, the text is not
// a URL, and the URL is empty. Each must give no result and exactly one line on stderr.
TEST(RestTest, TransportFailuresGiveNoResultAndOneLineOnStandardError) {
  HttpStandIn service;
  service.otherwise(HttpReply::dropConnection());
  const std::string urls[] = {service.url("/drop"),
                              "http://127.0.0.1:" + std::to_string(closedPort()) + "/",
                              "not a url at all", ""};
  for (const std::string& url : urls) {
    ::testing::internal::CaptureStderr();
    Result result(OrvaneAgiRESTFul::request(RestGet, url.c_str(), Pairs(), Pairs(), nullptr));
    std::string error = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, nullptr) << url;
    // rfind with position 0 can only match at the start, so this checks that the message begins
    // with the prefix.
    EXPECT_EQ(error.rfind("curl_easy_perform() failed: ", 0), 0u) << error;
    // The only newline being the last character means one line, ended by a newline.
    EXPECT_EQ(error.find('\n'), error.size() - 1) << error;
  }
  ::testing::internal::CaptureStderr();
  // A null URL gives no result either; its stderr text is captured only to keep it out of the log.
  Result noUrl(OrvaneAgiRESTFul::request(RestGet, nullptr, Pairs(), Pairs(), nullptr));
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(noUrl, nullptr);
}

// callbackDataWrite is the write callback: it appends size * count bytes to the string passed as
// its last argument, or takes 0 when that would pass kMaximumBody. Returning less than it was
// offered makes libcurl end the transfer with a write error.
TEST(RestTest, BodiesBeyondTheBoundEndTheTransfer) {
  const size_t bound = OrvaneAgiRESTFul::kMaximumBody;
  struct Block {
    size_t received;  // bytes before the block
    size_t size;
    size_t count;
    size_t taken;
  };
  char data[64] = {};
  // Rows traced: 0 + 1*10 takes all 10; bound-10 + 10 lands exactly on the bound and is still
  // taken; bound-10 + 11 is one byte over and takes 0. In the last row 2 * (SIZE_MAX/2 + 1) does
  // not fit in size_t, and nothing may be taken.
  const Block blocks[] = {{0, 1, 10, 10}, {bound - 10, 1, 10, 10}, {bound - 10, 1, 11, 0},
                          {0, 2, SIZE_MAX / 2 + 1, 0}};
  for (const Block& block : blocks) {
    std::string received(block.received, 'x');
    const size_t taken = OrvaneAgiRESTFul::callbackDataWrite(data, block.size, block.count, &received);
    EXPECT_EQ(taken, block.taken) << block.received << "+" << block.size << "*" << block.count;
    // The string grows by exactly the count taken, so a refused block appends nothing.
    EXPECT_EQ(received.size(), block.received + taken);
  }

  // A reply of 4 MiB is read whole; one byte more is a transport failure.
  const size_t fourMiB = 4 * 1024 * 1024;
  HttpStandIn service;
  // The bound is inclusive: the /whole body is exactly the bound, and /big is one byte past it.
  service.on("GET", "/whole", HttpReply::text(200, std::string(fourMiB, 'w')));
  service.on("GET", "/big", HttpReply::text(200, std::string(fourMiB + 1, 'b')));
  Result whole(OrvaneAgiRESTFul::request(RestGet, service.url("/whole").c_str(), Pairs(), Pairs(), nullptr));
  ASSERT_NE(whole, nullptr);
  // Measuring through std::string works because the filler body has no NUL.
  EXPECT_EQ(std::string(whole->getText()).size(), fourMiB);
  ::testing::internal::CaptureStderr();
  Result big(OrvaneAgiRESTFul::request(RestGet, service.url("/big").c_str(), Pairs(), Pairs(), nullptr));
  const std::string error = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(big, nullptr);
  EXPECT_EQ(error.rfind("curl_easy_perform() failed: ", 0), 0u) << error;
}

// The header and trailer lines of every reply of a request, redirect hops
// included, count against one bound: past it the request fails as one with
// a body beyond its bound does.
TEST(RestTest, HeaderAndTrailerBytesOfARequestHaveOneBound) {
  // Pinning kMaximumHeaders to 1 MiB keeps the case sizes meaningful. Traced: 900 KiB of trailers
  // fits; 4096 KiB does not; 250 + 800 = 1050 KiB passes it; three replies of 280 KiB make 840 KiB
  // and fit; four make 1120 KiB and fail.
  const size_t kKiB = 1024;
  ASSERT_EQ(OrvaneAgiRESTFul::kMaximumHeaders, 1024 * kKiB);
  const struct {
    const char* name;
    int redirects;
    size_t headerBytes;   // of each reply
    size_t trailerBytes;  // of the last reply, sent chunked
    bool read;
  } cases[] = {
      {"trailers within the bound", 0, 0, 900 * kKiB, true},
      {"trailers of 4 MiB", 0, 0, 4096 * kKiB, false},
      {"headers and trailers together past the bound", 0, 250 * kKiB, 800 * kKiB, false},
      {"headers of three hops within the bound", 2, 280 * kKiB, 0, true},
      {"headers of four hops past the bound", 3, 280 * kKiB, 0, false},
  };
  // The failing cases must print exactly this one line: the prefix, libcurl's text for
  // CURLE_WRITE_ERROR and a newline.
  const std::string writeFailure = std::string("curl_easy_perform() failed: ") +
                                   CurlLibrary::get()->easy_strerror(CURLE_WRITE_ERROR) + "\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpStandIn service;
    // The same filler goes on every redirect and on the last reply, so each of the redirects + 1
    // replies carries headerBytes.
    const auto filler = HttpReply::fillerHeaders(c.headerBytes);
    for (int hop = 0; hop < c.redirects; ++hop) {
      HttpReply redirect = HttpReply::redirect(302, "/h" + std::to_string(hop + 1));
      redirect.headers.insert(redirect.headers.end(), filler.begin(), filler.end());
      service.on("GET", "/h" + std::to_string(hop), redirect);
    }
    HttpReply last = HttpReply::json(200, "{\"a\":1}");
    last.headers.insert(last.headers.end(), filler.begin(), filler.end());
    // Only the final reply is sent chunked with trailers.
    last.trailers = HttpReply::fillerTrailers(c.trailerBytes);
    service.on("GET", "/h" + std::to_string(c.redirects), last);

    ::testing::internal::CaptureStderr();
    Result result(OrvaneAgiRESTFul::request(RestGet, service.url("/h0").c_str(), Pairs(), Pairs(), nullptr));
    const std::string error = ::testing::internal::GetCapturedStderr();
    // Every hop is requested even when the request fails, since the bound is passed while the last
    // reply is read.
    EXPECT_EQ(service.requestCount(), static_cast<size_t>(c.redirects + 1));
    if (c.read) {
      ASSERT_NE(result, nullptr) << error;
      EXPECT_STREQ(result->getText(), "{\"a\":1}");
      // A request that succeeds writes nothing to stderr.
      EXPECT_EQ(error, "");
    } else {
      EXPECT_EQ(result, nullptr);
      EXPECT_EQ(error, writeFailure);
    }
  }
}

// A CR, LF or NUL in a header name or value, or CR/LF in the URL, makes the request fail with a
// message on stderr before anything is sent.
TEST(RestTest, LineBreaksInHeadersOrUrlAreRefusedUnsent) {
  HttpStandIn service;
  service.otherwise(HttpReply::json(200, "{}"));
  const Pairs badHeaders[] = {{{"X-Id", "1\r\nX-Admin: yes"}},
                              {{"X-Id\nX-Admin", "yes"}},
                              {{"X-Id", std::string("1\0", 2)}}};
  for (const Pairs& headers : badHeaders) {
    ::testing::internal::CaptureStderr();
    Result result(OrvaneAgiRESTFul::request(RestGet, service.url("/").c_str(), headers, Pairs(),
                                            nullptr));
    EXPECT_FALSE(::testing::internal::GetCapturedStderr().empty());
    EXPECT_EQ(result, nullptr);
  }
  ::testing::internal::CaptureStderr();
  Result badUrl(OrvaneAgiRESTFul::request(
      RestGet, service.url("/x HTTP/1.1\r\nX-Admin: yes\r\n\r\nGET /").c_str(), Pairs(), Pairs(),
      nullptr));
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(badUrl, nullptr);
  // Zero covers all three header cases and the URL case: none reached the server.
  EXPECT_EQ(service.requestCount(), 0u);

  // Line breaks in parameters are encoded, not refused.
  Result encoded(OrvaneAgiRESTFul::request(RestGet, service.url("/").c_str(), Pairs(),
                                           {{"a", "1\r\n2"}}, nullptr));
  ASSERT_NE(encoded, nullptr);
  // Parameters go through percent-encoding, so CR LF arrives as %0D%0A.
  EXPECT_EQ(service.requests().at(0).target, "/?a=1%0D%0A2");
}

// An empty method in on() matches any method: /new answers both the GET after the 302 and the
// repeated POST after the 307.
TEST(RestTest, RedirectsOnTheSameHostAreFollowedWithTheHeaders) {
  HttpStandIn service;
  service.on("", "/old", HttpReply::redirect(302, "/new"));
  service.on("", "/new", HttpReply::json(200, "{\"moved\":true}"));
  // The 307 target is an absolute URL on the same host and port, which is still the same origin.
  service.on("", "/keep", HttpReply::redirect(307, service.url("/new")));
  Result result(OrvaneAgiRESTFul::request(RestPost, service.url("/old").c_str(),
                                          {{"PreAuthorization", "secret"}}, Pairs(), "{}"));
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->getCode(), 200);
  EXPECT_STREQ(result->getText(), "{\"moved\":true}");
  Result kept(OrvaneAgiRESTFul::request(RestPost, service.url("/keep").c_str(),
                                        {{"PreAuthorization", "secret"}}, Pairs(), "{\"a\":1}"));
  ASSERT_NE(kept, nullptr);

  std::vector<HttpRequestRecord> sent = service.requests();
  // In order: POST /old, GET /new, POST /keep, POST /new.
  ASSERT_EQ(sent.size(), 4u);
  // 302 after a POST continues with a GET; 307 repeats the POST and its body.
  EXPECT_EQ(sent[1].method, "GET");
  EXPECT_EQ(sent[1].path, "/new");
  // Headers of the request travel on hops to the same origin.
  EXPECT_EQ(sent[1].header("PreAuthorization"), "secret");
  EXPECT_EQ(sent[3].method, "POST");
  EXPECT_EQ(sent[3].body, "{\"a\":1}");
  EXPECT_EQ(sent[3].header("PreAuthorization"), "secret");
}

// Every 3xx with a Location is followed: 303, and 301 or 302 after a POST,
// continue with a GET; every other status repeats the POST and its body.
TEST(RestTest, EveryRedirectStatusIsFollowed) {
  const struct {
    int status;
    const char* method;
  } cases[] = {{300, "POST"}, {301, "GET"},  {302, "GET"},  {303, "GET"},  {304, "POST"},
               {305, "POST"}, {306, "POST"}, {307, "POST"}, {308, "POST"}, {399, "POST"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    HttpStandIn service;
    service.on("", "/old", HttpReply::redirect(c.status, "/new"));
    service.on("", "/new", HttpReply::json(200, "{}"));
    Result result(OrvaneAgiRESTFul::request(RestPost, service.url("/old").c_str(), Pairs(), Pairs(), "{\"a\":1}"));
    // Every status in the table is followed, even 304 and 399, so the reply is always the 200 from
    // /new.
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->getCode(), 200);
    const std::vector<HttpRequestRecord> sent = service.requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].method, c.method);
    // Hops that turn into a GET carry no body.
    EXPECT_EQ(sent[1].body, std::string(c.method) == "POST" ? "{\"a\":1}" : "");
  }
}

// A URL without a scheme is read as http: a redirect on its own host keeps
// the request's headers, one to another host does not take them along.
TEST(RestTest, UrlWithoutSchemeIsHttpForTheOriginCheck) {
  HttpStandIn service;
  // The second server listens on another loopback address, so it counts as another host.
  HttpStandIn other("127.0.0.2");
  service.on("", "/old", HttpReply::redirect(302, "/new"));
  service.on("", "/new", HttpReply::json(200, "{\"moved\":true}"));
  service.on("", "/away", HttpReply::redirect(302, other.url("/x")));
  const std::string withoutScheme = service.address() + ":" + std::to_string(service.port());
  Result result(OrvaneAgiRESTFul::request(RestGet, (withoutScheme + "/old").c_str(),
                                          {{"PreAuthorization", "secret"}}, Pairs(), nullptr));
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->getCode(), 200);
  EXPECT_STREQ(result->getText(), "{\"moved\":true}");
  ASSERT_EQ(service.requestCount(), 2u);
  EXPECT_EQ(service.requests()[1].header("PreAuthorization"), "secret");

  Result away(OrvaneAgiRESTFul::request(RestGet, (withoutScheme + "/away").c_str(),
                                        {{"PreAuthorization", "secret"}}, Pairs(), nullptr));
  // With headers of its own, a redirect to the other host fails, and that host never sees a
  // request.
  EXPECT_EQ(away, nullptr);
  EXPECT_EQ(other.requestCount(), 0u);
}

// The origin rule for a request with headers of its own: the same origin,
// or the same host moved from http to https on the default ports or on the
// same port. Everything else keeps the headers home.
TEST(RestTest, RedirectOriginRule) {
  const struct {
    const char* from;
    const char* to;
    bool followed;
  } cases[] = {
      {"http://service.example/a", "http://service.example/b", true},
      {"http://service.example/a", "http://SERVICE.example:80/b", true},
      {"service.example/a", "http://service.example/b", true},
      {"http://service.example/a", "https://service.example/b", true},
      {"http://service.example:80/a", "https://service.example:443/b", true},
      {"http://service.example:8080/a", "https://service.example:8080/b", true},
      {"HTTP://service.example/a", "Https://service.example/b", true},
      {"service.example/a", "https://service.example/b", true},
      {"https://service.example/a", "https://service.example:443/b", true},
      {"http://service.example:8080/a", "https://service.example/b", false},
      {"http://service.example/a", "https://service.example:8443/b", false},
      {"http://service.example:8080/a", "https://service.example:8443/b", false},
      {"https://service.example/a", "http://service.example/b", false},
      {"https://service.example:8080/a", "http://service.example:8080/b", false},
      {"http://service.example/a", "https://other.example/b", false},
      {"http://service.example/a", "http://other.example/b", false},
      {"http://service.example/a", "http://service.example:8080/b", false},
      {"http://127.0.0.1/a", "https://localhost/b", false},
  };
  // UrlOrigin::read parses the URL through the loaded CurlLibrary; the test needs the library
  // present, hence the assertion.
  const CurlLibrary* curl = CurlLibrary::get();
  ASSERT_NE(curl, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    UrlOrigin from;
    UrlOrigin to;
    ASSERT_TRUE(from.read(*curl, c.from));
    ASSERT_TRUE(to.read(*curl, c.to));
    EXPECT_EQ(from.admitsHeadersTo(to), c.followed);
  }
}

// A request that ends on a redirect it does not follow fails, whether the
// 3xx reply has a body or none.
TEST(RestTest, HeadersNeverFollowARedirectToAnotherHost) {
  HttpStandIn service;
  HttpStandIn other("127.0.0.2");
  other.otherwise(HttpReply::json(200, "{\"other\":true}"));
  // Every unmatched path answers with a 302 that has a body; /empty answers with a 307 that has
  // none.
  HttpReply away = HttpReply::redirect(302, other.url("/elsewhere"));
  away.body = "moved";
  service.otherwise(away);
  service.on("", "/empty", HttpReply::redirect(307, other.url("/elsewhere")));

  for (const char* path : {"/a", "/empty"}) {
    SCOPED_TRACE(path);
    // A fresh recorder on each pass, so each path must raise exactly one notice.
    NoticeRecorder notices;
    ::testing::internal::CaptureStderr();
    Result withHeaders(OrvaneAgiRESTFul::request(RestGet, service.url(path).c_str(),
                                                 {{"PreAuthorization", "secret"}}, Pairs(), nullptr));
    // The refusal is reported as a notice, not on stderr.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(withHeaders, nullptr);
    EXPECT_EQ(other.requestCount(), 0u);
    // The notice says why the request failed.
    EXPECT_EQ(notices.notices,
              std::vector<std::string>{"redirect to another origin not followed: " +
                                       other.url("/elsewhere")});
  }

  // The same host on another port is another host too.
  HttpStandIn sibling;
  // The sibling listens on the same address, on a port of its own.
  service.on("", "/port", HttpReply::redirect(302, sibling.url("/")));
  Result otherPort(OrvaneAgiRESTFul::request(RestGet, service.url("/port").c_str(),
                                             {{"PreAuthorization", "secret"}}, Pairs(), nullptr));
  EXPECT_EQ(otherPort, nullptr);
  EXPECT_EQ(sibling.requestCount(), 0u);

  // Without headers of its own, the same cross-host redirect is followed and raises no notice.
  NoticeRecorder notices;
  Result withoutHeaders(OrvaneAgiRESTFul::request(RestGet, service.url("/a").c_str(), Pairs(),
                                                  Pairs(), nullptr));
  EXPECT_TRUE(notices.notices.empty());
  ASSERT_NE(withoutHeaders, nullptr);
  EXPECT_EQ(withoutHeaders->getCode(), 200);
  EXPECT_STREQ(withoutHeaders->getText(), "{\"other\":true}");
  ASSERT_EQ(other.requestCount(), 1u);
  EXPECT_EQ(other.requests()[0].path, "/elsewhere");
}

TEST(RestTest, AtMostTenRedirectsOnlyToHttp) {
  HttpStandIn service;
  for (int hop = 0; hop < 10; ++hop) {
    service.on("", "/r" + std::to_string(hop),
               HttpReply::redirect(301, "/r" + std::to_string(hop + 1)));
  }
  // Ten hops, /r0 through /r10, are allowed: eleven requests in all, ending in the 200.
  service.on("", "/r10", HttpReply::json(200, "[]"));
  Result ten(OrvaneAgiRESTFul::request(RestGet, service.url("/r0").c_str(), Pairs(), Pairs(),
                                       nullptr));
  ASSERT_NE(ten, nullptr);
  EXPECT_EQ(ten->getCode(), 200);

  // Clearing the record makes the final count cover only the three refused paths.
  service.clearRequests();
  service.on("", "/loop", HttpReply::redirect(302, "/loop"));
  service.on("", "/ftp", HttpReply::redirect(302, "ftp://127.0.0.1/file"));
  service.on("", "/file", HttpReply::redirect(302, "file:///etc/hostname"));
  // The loop fails after its tenth redirect; the ftp and file targets are refused without being
  // fetched, so each of those paths makes only its first request.
  for (const char* path : {"/loop", "/ftp", "/file"}) {
    ::testing::internal::CaptureStderr();
    Result refused(OrvaneAgiRESTFul::request(RestGet, service.url(path).c_str(), Pairs(),
                                             Pairs(), nullptr));
    std::string error = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(refused, nullptr) << path;
    EXPECT_EQ(error.rfind("curl_easy_perform() failed: ", 0), 0u) << error;
  }
  EXPECT_EQ(service.requestCount(), 11u + 1u + 1u);  // the loop: the request and 10 redirects
}

TEST(RestTest, MethodTexts) {
  OrvaneAgiRESTFul request;
  // A new object starts as a GET.
  EXPECT_EQ(request.getMethod(), RestGet);
  // Method texts compare case-insensitively; "patch" maps to RestPost and a null text to RestGet,
  // as the table shows.
  const std::pair<const char*, int> steps[] = {{"PoSt", RestPost}, {"patch", RestPost},
                                               {"DELETE", RestDelete}, {"put", RestPut},
                                               {nullptr, RestGet}, {"Delete", RestDelete},
                                               {"get", RestGet}};
  for (const auto& step : steps) {
    request.setMethod(step.first);
    EXPECT_EQ(request.getMethod(), step.second) << (step.first ? step.first : "null");
  }
  // The int setter stores any value as given, with no check against the Rest* codes.
  request.setMethod(42);
  EXPECT_EQ(request.getMethod(), 42);
  request.setUrl("u");
  // A null URL clears the earlier "u".
  request.setUrl(nullptr);
  EXPECT_EQ(request.getUrl(), nullptr);
}

TEST(RestTest, HeaderAndParameterElements) {
  // The headers element mixes a comment, loose text, a HEADER in upper case, a repeated Accept and
  // an escaped value. The bad* elements each break one rule.
  XmlDocument xml(
      "<step><headers><header field='Accept' value='application/json'/><!-- c -->"
      "<HEADER field='Accept' value='text/plain'/>text<header value='a&amp;b' field='X'/>"
      "</headers>"
      "<parameters><Parameter field='page' value='1'/><parameter field='q' value=''/></parameters>"
      "<bad1><header field='a' value='1'/><header field='b' value='2' name='n'/></bad1>"
      "<bad2><parameter field='c' value='3'/><header field='d' value='4'/></bad2>"
      "<bad3><header field='e'/></bad3><bad4><header value='x'/></bad4>"
      "<empty/></step>");
  // getElementNode skips to the next element node, so the chain walks the children of <step> in
  // order past text and comments.
  xmlNodePtr headers = XmlTools::getElementNode(xml.root()->children);
  xmlNodePtr parameters = XmlTools::getElementNode(headers->next);
  xmlNodePtr bad1 = XmlTools::getElementNode(parameters->next);
  xmlNodePtr bad2 = XmlTools::getElementNode(bad1->next);
  xmlNodePtr bad3 = XmlTools::getElementNode(bad2->next);
  xmlNodePtr bad4 = XmlTools::getElementNode(bad3->next);
  xmlNodePtr empty = XmlTools::getElementNode(bad4->next);

  OrvaneAgiRESTFul request;
  EXPECT_TRUE(RestRequestLoader::loadHeaders(headers, request));
  // The upper-case HEADER is read, but its repeated Accept is refused by setHeader, so the first
  // value stays and loading still succeeds; &amp; arrives decoded as &.
  EXPECT_EQ(request.getHeaders(), (Pairs{{"Accept", "application/json"}, {"X", "a&b"}}));
  EXPECT_TRUE(RestRequestLoader::loadParameters(parameters, request));
  // An empty value is a text: only a missing attribute fails.
  EXPECT_EQ(request.getParameters(), (Pairs{{"page", "1"}, {"q", ""}}));
  // The headers element fails as parameters because its children are header, not parameter.
  EXPECT_FALSE(RestRequestLoader::loadParameters(headers, request));  // "header" children

  OrvaneAgiRESTFul partial;
  EXPECT_FALSE(RestRequestLoader::loadHeaders(bad1, partial));  // extra attribute; the earlier pair stays
  EXPECT_EQ(partial.getHeaders(), (Pairs{{"a", "1"}}));
  // bad2 has a parameter inside a header list; bad3 lacks the value, bad4 lacks the field.
  EXPECT_FALSE(RestRequestLoader::loadHeaders(bad2, partial));
  EXPECT_FALSE(RestRequestLoader::loadHeaders(bad3, partial));
  EXPECT_FALSE(RestRequestLoader::loadHeaders(bad4, partial));
  EXPECT_FALSE(RestRequestLoader::loadHeaders(nullptr, partial));
  // An element with no children loads successfully and adds nothing.
  EXPECT_TRUE(RestRequestLoader::loadHeaders(empty, partial));
}

TEST(RestTest, WholeRequestElement) {
  // The method attribute is read case-insensitively, and the body is the text around the child
  // elements joined: "{\"a\":" followed by "1}".
  XmlDocument good(
      "<request method='post' url='http://127.0.0.1/x'>{\"a\":<headers>"
      "<header field='H' value='1'/></headers>1}<parameters>"
      "<parameter field='p' value='2'/></parameters></request>");
  OrvaneAgiRESTFul request;
  ASSERT_TRUE(RestRequestLoader::load(good.root(), request));
  EXPECT_EQ(request.getMethod(), RestPost);
  EXPECT_STREQ(request.getUrl(), "http://127.0.0.1/x");
  EXPECT_STREQ(request.getBody(), "{\"a\":1}");
  EXPECT_EQ(request.getHeaders().at("H"), "1");
  EXPECT_EQ(request.getParameters().at("p"), "2");

  // Refused in turn: an unknown attribute, a header outside headers, a capitalised Headers (though
  // header children are read in any case), and a header without a value.
  const char* const bad[] = {"<request verb='get'/>", "<request><header/></request>",
                             "<request><Headers/></request>",
                             "<request><headers><header field='a'/></headers></request>"};
  for (const char* text : bad) {
    XmlDocument xml(text);
    OrvaneAgiRESTFul refused;
    EXPECT_FALSE(RestRequestLoader::load(xml.root(), refused)) << text;
  }
  OrvaneAgiRESTFul none;
  EXPECT_FALSE(RestRequestLoader::load(nullptr, none));
}

TEST(RestTest, DataSourceKeepsJsonRepliesWhateverTheirStatusAndNeverAnEarlierOne) {
  HttpStandIn service;
  // executeQueryRESTFul stores the reply under the given name; getResult returns null when nothing
  // is kept.
  service.on("", "/empty", HttpReply::text(204, ""));
  service.on("", "/html", HttpReply::text(200, "<html></html>", "text/html"));
  service.on("", "/missing", HttpReply::json(404, "{\"error\":\"not found\"}"));
  service.on("", "/ok", HttpReply::json(200, "{\"items\":[1,2,3]}"));
  OrvaneAgiDataSource source;

  // A 204 with an empty body succeeds while keeping nothing; an HTML reply fails.
  EXPECT_TRUE(source.executeQueryRESTFul("r", RestGet, service.url("/empty").c_str(), Pairs(),
                                         Pairs(), nullptr));
  EXPECT_EQ(source.getResult("r"), nullptr);
  EXPECT_FALSE(source.executeQueryRESTFul("r", RestGet, service.url("/html").c_str(), Pairs(),
                                          Pairs(), nullptr));
  EXPECT_EQ(source.getResult("r"), nullptr);

  // A JSON 404 is kept, with its code and fields readable.
  EXPECT_TRUE(source.executeQueryRESTFul("r", RestGet, service.url("/missing").c_str(), Pairs(),
                                         Pairs(), nullptr));
  ASSERT_NE(source.getResult("r"), nullptr);
  EXPECT_EQ(source.getResult("r")->getCode(), 404);
  EXPECT_STREQ(source.getResult("r")->getResultField("error"), "not found");

  EXPECT_TRUE(source.executeQueryRESTFul("r", RestPost, service.url("/ok").c_str(),
                                         {{"Content-Type", "application/json"}}, Pairs(), "{}"));
  // Counts the three elements of items in the reply kept as r.
  EXPECT_EQ(source.countQueryRESTFul("_${r.items}"), 3);
  // No reply leaves an earlier one in place: a 2xx reply with an empty
  // body succeeds keeping nothing, any other empty or unreadable reply fails.
  service.on("", "/error", HttpReply::text(500, ""));
  // A 13-byte body that starts with a NUL, so this 200 reply reads as unreadable rather than empty
  // and fails.
  service.on("", "/nul", HttpReply::json(200, std::string("\0{\"items\":[]}", 13)));
  // A 302 with no Location, and one with an empty Location, are not followed, and both fail.
  service.on("", "/moved", HttpReply::text(302, ""));
  service.on("", "/moved-nowhere", HttpReply::redirect(302, ""));
  const struct {
    const char* path;
    bool succeeds;
  } replies[] = {{"/empty", true}, {"/error", false}, {"/nul", false}, {"/moved", false},
                 {"/moved-nowhere", false}, {"/html", false}};
  for (const auto& reply : replies) {
    SCOPED_TRACE(reply.path);
    // Each row first stores a good reply, so the check below shows the later reply removed it.
    ASSERT_TRUE(source.executeQueryRESTFul("r", RestGet, service.url("/ok").c_str(), Pairs(),
                                           Pairs(), nullptr));
    ASSERT_EQ(source.countQueryRESTFul("_${r.items}"), 3);
    EXPECT_EQ(source.executeQueryRESTFul("r", RestGet, service.url(reply.path).c_str(), Pairs(),
                                         Pairs(), nullptr),
              reply.succeeds);
    EXPECT_EQ(source.getResult("r"), nullptr);
  }

  ::testing::internal::CaptureStderr();
  // A closed port fails as a transport error; its stderr line is swallowed.
  EXPECT_FALSE(source.executeQueryRESTFul(
      "r", RestGet, ("http://127.0.0.1:" + std::to_string(closedPort())).c_str(), Pairs(),
      Pairs(), nullptr));
  ::testing::internal::GetCapturedStderr();
  // A null result name or a null URL fails without storing anything.
  EXPECT_FALSE(source.executeQueryRESTFul(nullptr, RestGet, service.url("/ok").c_str(), Pairs(),
                                          Pairs(), nullptr));
  EXPECT_FALSE(source.executeQueryRESTFul("r", RestGet, nullptr, Pairs(), Pairs(), nullptr));
}
