#ifndef ORVANE_TESTS_TEMPDIRECTORY_H
#define ORVANE_TESTS_TEMPDIRECTORY_H

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// A scratch directory of one test, removed with everything in it afterwards.
// Constructed with Enter, the test also works inside it (relative paths such
// as "./robot.xml" then point into it) until it is destroyed.
class TempDirectory {
 public:
  enum Mode { Stay, Enter };

  explicit TempDirectory(Mode mode = Stay) {
    char pattern[] = "/tmp/orvane-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) std::abort();
    path_ = made;
    if (mode == Enter) {
      previous_ = std::filesystem::current_path().string();
      if (chdir(path_.c_str()) != 0) std::abort();
    }
  }
  ~TempDirectory() {
    if (!previous_.empty() && chdir(previous_.c_str()) != 0) std::abort();
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

  std::string write(const std::string& name, const std::string& text) const {
    std::ofstream out(file(name), std::ios::binary);
    out << text;
    return file(name);
  }
  std::string read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::string path_;
  std::string previous_;
};

#endif
