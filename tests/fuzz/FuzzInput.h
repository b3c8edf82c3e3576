#ifndef ORVANE_TESTS_FUZZ_FUZZINPUT_H
#define ORVANE_TESTS_FUZZ_FUZZINPUT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One fuzz input read as text: the lines before its first empty line
// (names, paths, settings a target needs beside its document), then the
// document itself. An input without an empty line is a document only.
class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : text_(reinterpret_cast<const char*>(data), size) {
    std::string::size_type start = 0;
    for (;;) {
      const std::string::size_type end = text_.find('\n', start);
      if (end == std::string::npos) break;
      if (end == start) {
        body_ = text_.substr(end + 1);
        return;
      }
      head_.push_back(text_.substr(start, end - start));
      start = end + 1;
    }
    head_.clear();
    body_ = text_;
  }

  const std::string& text() const { return text_; }
  const std::vector<std::string>& head() const { return head_; }
  const std::string& body() const { return body_; }

 private:
  std::string text_;
  std::vector<std::string> head_;
  std::string body_;
};

#endif
