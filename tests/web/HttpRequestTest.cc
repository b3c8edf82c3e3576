/*
 * Tests HttpRequest reading a CGI request through an injected variable lookup and three stdio
 * streams, and the bytes of the answers it writes. Capture wraps a temporary file so each stream
 * can be filled or read back as text. Reading builds one request from an Environment map and a
 * body: the body is written into the input before the constructor runs. The tests cover how query
 * pairs are read and cut, when a POST body is read, and the JSON, exception and download answers
 * on the output and error streams.
 */
#include "web/HttpRequest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "TempDirectory.h"
#include "agi/OrvaneAgiException.h"

namespace {

typedef std::map<std::string, std::string> Environment;

// A stream in memory that is read back as a text.
class Capture {
 public:
  // A temporary stdio file closed by fclose when the Capture goes away.
  Capture() : file_(std::tmpfile(), std::fclose) {}
  std::FILE* get() const { return file_.get(); }
  // Flushes and rewinds first, so the text holds everything written so far, read from the start.
  std::string text() const {
    std::fflush(file_.get());
    std::rewind(file_.get());
    std::string all;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), file_.get())) > 0) all.append(chunk, n);
    return all;
  }

 private:
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
};

// A request read from `environment` with `body` on its input.
struct Reading {
  Capture input, output, error;
  std::unique_ptr<HttpRequest> request;

  Reading(const Environment& environment, const std::string& body = "") {
    std::fwrite(body.data(), 1, body.size(), input.get());
    // Rewinding lets the request read the body from its first byte.
    std::rewind(input.get());
    request.reset(new HttpRequest(
        [environment](const char* name) -> const char* {
          auto entry = environment.find(name);
          return entry == environment.end() ? nullptr : entry->second.c_str();
        },
        input.get(), output.get(), error.get()));
  }
};

// Turns an absent value into "<null>" so comparisons never dereference null and print the missing
// case readably.
std::string value(const std::string* text) { return text == nullptr ? "<null>" : *text; }

TEST(HttpRequestTest, QueryPairsFollowTheReadingRules) {
  struct Case {
    const char* query;
    std::map<std::string, std::string> expected;
  } cases[] = {
      {"a=1&&b=2", {{"a", "1"}, {"b", "2"}}},
      {"a=1&a=2", {{"a", "1"}}},
      {"a=1&b", {{"a", "1"}}},
      {"b=&=5&c=3", {{"c", "3"}}},
      {"x=1=2", {{"x", "1"}}},
      {"v=a%2Bb+c&w=%41%4a", {{"v", "a+b c"}, {"w", "AJ"}}},
      {"e=%", {{"e", ""}}},
      {"t=ab%4&u=%zz&n=%00x", {{"t", "ab4"}, {"u", std::string(1, static_cast<char>(('z' - 87) * 17 % 256))}, {"n", std::string("\0x", 2)}}},
      {"a%20b=1", {{"a%20b", "1"}}},
  };
  for (const Case& c : cases) {
    Reading reading(Environment{{"QUERY_STRING", c.query}});
    for (const auto& entry : c.expected) {
      EXPECT_EQ(value(reading.request->getVariable(entry.first.c_str())), entry.second) << c.query;
    }
  }
  // An empty value stores nothing, and empty or null names find nothing.
  Reading none(Environment{{"QUERY_STRING", "b=&=5"}});
  EXPECT_EQ(none.request->getVariable("b"), nullptr);
  EXPECT_EQ(none.request->getVariable(""), nullptr);
  EXPECT_EQ(none.request->getVariable(nullptr), nullptr);
}

TEST(HttpRequestTest, OnlyTheFirst1024CharactersOfTheQueryCount) {
  // "a=" + 1018 characters + "&b=xyz": the cut falls inside b's value.
  const std::string query = "a=" + std::string(1018, 'q') + "&b=xyz&c=1";
  Reading reading(Environment{{"QUERY_STRING", query}});
  EXPECT_EQ(value(reading.request->getVariable("a")).size(), 1018u);
  EXPECT_EQ(value(reading.request->getVariable("b")), "x");
  EXPECT_EQ(reading.request->getVariable("c"), nullptr);
}

TEST(HttpRequestTest, ServerVariablesAndBody) {
  // CONTENT_LENGTH 7 takes "p=2&r=3" from the body, so s is never read. HOME is absent through
  // serverVariable although it is in the environment.
  Reading reading(Environment{{"REQUEST_METHOD", "POST"}, {"CONTENT_LENGTH", "7"}, {"GATEWAY_INTERFACE", "CGI/1.1"},
                   {"HOME", "/root"}, {"QUERY_STRING", "q=1"}},
                  "p=2&r=3&s=4");
  EXPECT_EQ(value(reading.request->serverVariable("GATEWAY_INTERFACE")), "CGI/1.1");
  EXPECT_EQ(reading.request->serverVariable("HOME"), nullptr);
  EXPECT_EQ(value(reading.request->postVariable("p")), "2");
  EXPECT_EQ(value(reading.request->postVariable("r")), "3");
  EXPECT_EQ(reading.request->postVariable("s"), nullptr);
  // Parameters come from the query string alone.
  EXPECT_EQ(reading.request->getVariable("p"), nullptr);
  EXPECT_EQ(value(reading.request->getVariable("q")), "1");
}

TEST(HttpRequestTest, BodyIsReadOnlyForAUsableLength) {
  struct Case {
    const char* method;
    const char* length;
    bool read;
  } cases[] = {
      {"POST", "3", true}, {"POST", "3 bytes", true}, {"post", "3", false}, {"GET", "3", false},
      {"POST", "-3", false}, {"POST", "many", false}, {"POST", "", false},
  };
  for (const Case& c : cases) {
    Reading reading(Environment{{"REQUEST_METHOD", c.method}, {"CONTENT_LENGTH", c.length}}, "p=2");
    EXPECT_EQ(reading.request->postVariable("p") != nullptr, c.read) << c.method << " " << c.length;
  }
  // A longer body than allowed is cut; a short input ends the body.
  const std::string body = "a=1&b=" + std::string(HttpRequest::MAX_BODY, 'x') + "&c=2";
  Reading large(Environment{{"REQUEST_METHOD", "POST"}, {"CONTENT_LENGTH", "99999999999"}}, body);
  EXPECT_EQ(value(large.request->postVariable("a")), "1");
  EXPECT_EQ(value(large.request->postVariable("b")).size(), HttpRequest::MAX_BODY - 6);
  EXPECT_EQ(large.request->postVariable("c"), nullptr);
}

TEST(HttpRequestTest, JsonAnswerBytes) {
  Reading reading(Environment{});
  Json::Value answer;
  answer["message"] = "Successfully";
  answer["code"] = 200;
  reading.request->viewJson(answer, 200);
  // Members come out sorted and compact, "code" before "message".
  EXPECT_EQ(reading.output.text(),
            "Status: 200\nContent-Type: application/json\n\n{\"code\":200,\"message\":\"Successfully\"}");
}

TEST(HttpRequestTest, ExceptionAnswerAndLogAreLiteral) {
  Reading reading(Environment{});
  // The message goes in through "%s", so its own '%' is never read as a format, and the error
  // stream gets it unchanged.
  reading.request->viewException(OrvaneAgiException(409, "%s", "100% \"sure\"\n"), 409);
  EXPECT_EQ(reading.output.text(),
            "Status: 409\nContent-Type: application/json\n\n"
            "{\"code\":409,\"message\":\"100% \\\"sure\\\"\\n\"}");
  EXPECT_EQ(reading.error.text(), "100% \"sure\"\n");
}

TEST(HttpRequestTest, DownloadWritesHeadersThenTheBytes) {
  TempDirectory directory;
  std::string bytes(1000, '\0');
  // Byte values i*7 wrap past 255 and include NUL, so the copy must be byte-exact.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  const std::string path = directory.write("rec.wav", bytes);
  Reading reading(Environment{});
  reading.request->viewDownload(path.c_str());
  EXPECT_EQ(reading.output.text(),
            "Status: 200\n"
            "Content-Type: application/octet-stream\n"
            "Content-Description: File Transfer\n"
            "Content-Disposition: attachment; filename=\"rec.wav\"\n"
            "Content-Transfer-Encoding: binary\n"
            "Connection: Keep-Alive\n"
            "Expires: 0\n"
            "Cache-Control: must-revalidate, post-check=0, pre-check=0\n"
            "Pragma: public\n"
            "Content-Length: 1000\n"
            "\n" +
                bytes);
  EXPECT_EQ(reading.error.text(), "");

  // The quote, CR and LF are dropped from the name, so no new header line can start inside
  // Content-Disposition.
  const std::string odd = directory.write("a\"b\r\nX-Header: 1.wav", "z");
  Reading quoted(Environment{});
  quoted.request->viewDownload(odd.c_str());
  EXPECT_NE(quoted.output.text().find("\nContent-Disposition: attachment; filename=\"abX-Header: 1.wav\"\n"),
            std::string::npos);
}

TEST(HttpRequestTest, DownloadOfAnUnreadableFileAnswers403) {
  Reading reading(Environment{});
  reading.request->viewDownload("/nonexistent/rec.wav");
  // An unreadable path answers 403 as JSON and writes the same message, with no newline, to the
  // error stream.
  EXPECT_EQ(reading.output.text(),
            "Status: 403\nContent-Type: application/json\n\n"
            "{\"code\":403,\"message\":\"File not found or no read permission /nonexistent/rec.wav\"}");
  EXPECT_EQ(reading.error.text(), "File not found or no read permission /nonexistent/rec.wav");
}

}  // namespace
