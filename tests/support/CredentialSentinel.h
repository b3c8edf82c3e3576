#ifndef ORVANE_TESTS_CREDENTIALSENTINEL_H
#define ORVANE_TESTS_CREDENTIALSENTINEL_H

#include <string>

// The machine's credential file of the web programs, which the tests must
// never read or write (they give the programs a file of their own, see
// WebServer.h). The CTest fixture "credential_sentinel" (tests
// credential_sentinel_record / credential_sentinel_check, script
// tests/support/credential-sentinel.sh) records its bytes (or that there is
// none) before the web tests, without ever writing there, and checks them
// afterwards. A test that uses it needs the test property
//   FIXTURES_REQUIRED credential_sentinel
class CredentialSentinel {
 public:
  // Whether the file is byte for byte what the fixture recorded (still
  // absent where the machine had none); `why`
  // says what is wrong when it is not.
  static bool unchanged(std::string& why);
};

#endif
