/*
 * Runs a child program to its end for tests. Its standard input, output and error are unlinked
 * scratch files rather than pipes, so the parent never has to read while the child writes. The
 * parent waits for the child, then reads both output files back from their start.
 */
#include "ProcessRun.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {


// An unlinked scratch file holding `text`, rewound.
int scratch(const std::string& text) {
  char path[] = "/tmp/orvane-process-XXXXXX";
  // mkstemp fills in the XXXXXX of path; the unlink right after it means the file goes away once
  // its last descriptor closes.
  int descriptor = ::mkstemp(path);
  if (descriptor < 0) std::abort();
  ::unlink(path);
  if (!text.empty() && ::write(descriptor, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    std::abort();
  }
  ::lseek(descriptor, 0, SEEK_SET);
  return descriptor;
}

std::string readAll(int descriptor) {
  ::lseek(descriptor, 0, SEEK_SET);
  std::string text;
  char chunk[4096];
  ssize_t n;
  while ((n = ::read(descriptor, chunk, sizeof(chunk))) > 0) text.append(chunk, static_cast<size_t>(n));
  ::close(descriptor);
  return text;
}

}  // namespace

ProcessResult runProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment, const std::string& input) {
  int in = scratch(input);
  int out = scratch("");
  int err = scratch("");
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  std::vector<std::string> entries = environment;
  // The sanitizer settings of the test run reach the child too.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
    const char* value = std::getenv(name);
    if (value != nullptr) entries.push_back(std::string(name) + "=" + value);
  }
  for (const std::string& entry : entries) env.push_back(const_cast<char*>(entry.c_str()));
  env.push_back(nullptr);
  // Flushes the stdio buffers first, so that text still buffered is not written a second time by
  // the forked child.
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child < 0) std::abort();
  if (child == 0) {
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execve(args[0], args.data(), env.data());
    ::_exit(127);
  }
  ::close(in);
  int status = 0;
  // Retries on every failure of waitpid, such as an interruption by a signal.
  while (::waitpid(child, &status, 0) < 0) {
  }
  ProcessResult result;
  // A child killed by signal 9 gives 137; a failed execve gives 127 through _exit.
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.output = readAll(out);
  result.error = readAll(err);
  return result;
}
