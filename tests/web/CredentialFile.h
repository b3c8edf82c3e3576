#ifndef ORVANE_TESTS_WEB_CREDENTIALFILE_H
#define ORVANE_TESTS_WEB_CREDENTIALFILE_H

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "web/Manager.h"

// Takes over the web programs' fixed credential file for one test and puts
// back what was there (or nothing) when destroyed, failed assertions
// included. Tests using it run under the CTest RESOURCE_LOCK
// "credential_file", so no two of them hold the file at once.
class CredentialFile {
 public:
  CredentialFile() : path_(Manager::CREDENTIAL_FILE) {
    std::ifstream in(path_, std::ios::binary);
    if (in.is_open()) {
      std::stringstream text;
      text << in.rdbuf();
      saved_ = text.str();
    }
    // The directories this helper creates go again afterwards.
    std::filesystem::path directory = path_.parent_path();
    while (!directory.empty() && !std::filesystem::exists(directory)) {
      created_ = directory;
      directory = directory.parent_path();
    }
  }
  ~CredentialFile() {
    std::error_code ignored;
    if (saved_.has_value()) {
      std::ofstream(path_, std::ios::binary | std::ios::trunc) << *saved_;
    } else {
      std::filesystem::remove(path_, ignored);
      if (!created_.empty()) std::filesystem::remove_all(created_, ignored);
    }
  }
  CredentialFile(const CredentialFile&) = delete;
  CredentialFile& operator=(const CredentialFile&) = delete;

  void write(const std::string& json) {
    std::filesystem::create_directories(path_.parent_path());
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << json;
  }
  void remove() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }

 private:
  std::filesystem::path path_;
  std::optional<std::string> saved_;
  std::filesystem::path created_;
};

#endif
