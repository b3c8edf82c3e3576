/*
 * Tests that WebProgram::run turns anything escaping its callable into a JSON error answer on
 * stdout with exit status 1. An OrvaneAgiException keeps its code, a std::exception gets 500 with
 * its text, and anything else gets 500 "Internal failure". The same message goes to stderr.
 */
#include "web/WebProgram.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "agi/OrvaneAgiException.h"

namespace {

// Whatever escapes a run becomes an error answer with exit status 1; the
// members set so far stay in it.
TEST(WebProgramTest, EscapingExceptionsBecomeErrorAnswers) {
  struct Case {
    std::function<void()> raise;
    const char* answer;
    const char* log;
  } cases[] = {
      {[] { throw OrvaneAgiException(409, "Failure on %s", "x"); },
       "Status: 409\nContent-Type: application/json\n\n{\"code\":409,\"message\":\"Failure on x\",\"source\":\"1\"}",
       "Failure on x"},
      {[] { throw std::runtime_error("broken"); },
       "Status: 500\nContent-Type: application/json\n\n{\"code\":500,\"message\":\"broken\",\"source\":\"1\"}",
       "broken"},
      {[] { throw 7; },
       "Status: 500\nContent-Type: application/json\n\n{\"code\":500,\"message\":\"Internal failure\",\"source\":\"1\"}",
       "Internal failure"},
  };
  for (const Case& c : cases) {
    WebProgram program;
    // Both streams are captured before run, so the answer and the log are checked apart.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = program.run([&](WebProgram& self) {
      // Set before the throw, "source" shows that members already in the answer survive into the
      // error answer.
      self.answer()["source"] = "1";
      c.raise();
      return 0;
    });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.answer);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log);
    EXPECT_EQ(status, 1);
  }
}

}  // namespace
