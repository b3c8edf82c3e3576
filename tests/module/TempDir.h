/*
 * Gives each test a fresh directory under /tmp made by mkdtemp, with helpers that build paths
 * inside it and write or read whole files in binary mode. On destruction it deletes each entry and
 * then the directory itself. Copying is deleted, so only one object owns that cleanup.
 */
#ifndef ORVANE_TESTS_MODULE_TEMPDIR_H
#define ORVANE_TESTS_MODULE_TEMPDIR_H

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

// A scratch directory of one test, removed with its files afterwards.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/orvane-module-XXXXXX";
    const char* made = mkdtemp(pattern);
    path_ = made != nullptr ? made : "/tmp";
  }
  ~TempDir() {
    DIR* dir = opendir(path_.c_str());
    if (dir == nullptr) return;
    // Names are gathered first and deleted only after closedir, so no entry is removed while the
    // directory stream is still being read.
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    for (const std::string& name : names) std::remove(file(name).c_str());
    rmdir(path_.c_str());
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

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
};

#endif
