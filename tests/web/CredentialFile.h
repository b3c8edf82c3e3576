#ifndef ORVANE_TESTS_WEB_CREDENTIALFILE_H
#define ORVANE_TESTS_WEB_CREDENTIALFILE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "CredentialSentinel.h"
#include "WebServer.h"
#include "web/Manager.h"

// The credential file of the web programs that the tests run: the web
// server's own (WebServer::credentialFolder()), which the programs find at
// their fixed path. Tests using it run under the CTest RESOURCE_LOCK
// "web_credential", so no two of them write it at once. Each write checks
// that the web server's programs read this very file at their path while
// the machine's file stays as it was (still absent where there is none);
// when destroyed it removes the file and checks the machine's file again.
class CredentialFile {
 public:
  CredentialFile() : path_(WebServer::credentialFolder() + "/credential.json") {}
  ~CredentialFile() {
    remove();
    std::string why;
    EXPECT_TRUE(CredentialSentinel::unchanged(why)) << why;
  }
  CredentialFile(const CredentialFile&) = delete;
  CredentialFile& operator=(const CredentialFile&) = delete;

  void write(const std::string& json) {
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << json;
    std::string seen;
    EXPECT_TRUE(WebServer::readAsPrograms(Manager::CREDENTIAL_FILE, seen) && seen == json)
        << "the programs read another credential file: " << seen;
    std::string why;
    EXPECT_TRUE(CredentialSentinel::unchanged(why)) << why;
  }
  void remove() { std::remove(path_.c_str()); }

 private:
  std::string path_;
};

#endif
