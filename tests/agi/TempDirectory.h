/*
 * Gives a test its own working directory under /tmp and makes it the current directory. On
 * destruction, the previous directory is restored and the temporary one is deleted.
 */
#ifndef ORVANE_TESTS_AGI_TEMPDIRECTORY_H
#define ORVANE_TESTS_AGI_TEMPDIRECTORY_H

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

// A fresh directory that the test works in; removed with its files after.
class TempDirectory {
 public:
  TempDirectory() {
    char pattern[] = "/tmp/orvane-test-XXXXXX";
    // mkdtemp overwrites the XXXXXX in the pattern with a unique suffix.
    path_ = mkdtemp(pattern);
    char cwd[4096];
    previous_ = getcwd(cwd, sizeof(cwd)) != nullptr ? cwd : "/";
    if (chdir(path_.c_str()) != 0) std::abort();
  }
  ~TempDirectory() {
    // The code changes back before deleting, so the process is never left inside a removed
    // directory.
    if (chdir(previous_.c_str()) != 0) std::abort();
    std::string command = "rm -rf '" + path_ + "'";
    if (std::system(command.c_str()) != 0) std::abort();
  }
  void write(const std::string& name, const std::string& text) const {
    // The temporary stream is flushed and closed at the end of this statement.
    std::ofstream(path_ + "/" + name) << text;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

#endif
