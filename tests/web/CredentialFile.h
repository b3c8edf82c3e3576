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
// included. What was there is also kept beside the file until then, so a
// test process that died holding the file has it put back by the next
// one. Tests using it run under the CTest RESOURCE_LOCK "credential_file",
// so no two of them hold the file at once.
class CredentialFile {
 public:
  CredentialFile()
      : path_(Manager::CREDENTIAL_FILE),
        saved_(path_.string() + ".test-saved"),
        none_(path_.string() + ".test-none") {
    if (std::filesystem::exists(saved_)) {
      std::filesystem::copy_file(saved_, path_, std::filesystem::copy_options::overwrite_existing);
    } else if (std::filesystem::exists(none_)) {
      std::filesystem::remove(path_);
    }
    // The directories this helper creates go again afterwards.
    std::filesystem::path directory = path_.parent_path();
    while (!directory.empty() && !std::filesystem::exists(directory)) {
      created_ = directory;
      directory = directory.parent_path();
    }
    std::filesystem::create_directories(path_.parent_path());
    if (std::filesystem::exists(path_)) {
      std::filesystem::copy_file(path_, saved_, std::filesystem::copy_options::overwrite_existing);
    } else {
      std::ofstream(none_).flush();
    }
  }
  ~CredentialFile() {
    std::error_code ignored;
    if (std::filesystem::exists(saved_, ignored)) {
      std::filesystem::copy_file(saved_, path_, std::filesystem::copy_options::overwrite_existing, ignored);
      std::filesystem::remove(saved_, ignored);
    } else {
      std::filesystem::remove(path_, ignored);
      std::filesystem::remove(none_, ignored);
    }
    if (!created_.empty()) std::filesystem::remove_all(created_, ignored);
  }
  CredentialFile(const CredentialFile&) = delete;
  CredentialFile& operator=(const CredentialFile&) = delete;

  void write(const std::string& json) {
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << json;
  }
  void remove() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }

 private:
  std::filesystem::path path_;
  std::filesystem::path saved_;
  std::filesystem::path none_;
  std::filesystem::path created_;
};

#endif
