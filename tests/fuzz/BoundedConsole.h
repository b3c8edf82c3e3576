#ifndef ORVANE_TESTS_FUZZ_BOUNDEDCONSOLE_H
#define ORVANE_TESTS_FUZZ_BOUNDEDCONSOLE_H

#include <cstddef>
#include <ostream>
#include <streambuf>

#include "agi/OrvaneAgiImpl.h"

// The console of an emulated call that is dropped as it is written: once
// `bound` characters have been printed, the call is ended (as a caller
// hanging up), so a run stays short whatever the played code prints.
//
//   BoundedConsole console(kBound);
//   OrvaneAgiEmulator agi(console.stream());
//   console.ends(agi);
class BoundedConsole final : private std::streambuf {
 public:
  explicit BoundedConsole(size_t bound) : bound_(bound), stream_(this) {}
  BoundedConsole(const BoundedConsole&) = delete;
  BoundedConsole& operator=(const BoundedConsole&) = delete;

  std::ostream& stream() { return stream_; }
  // The call to end at the bound.
  void ends(OrvaneAgiImpl& agi) { agi_ = &agi; }
  size_t printed() const { return printed_; }

 private:
  int overflow(int c) override {
    count(1);
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char*, std::streamsize size) override {
    count(static_cast<size_t>(size));
    return size;
  }
  void count(size_t size) {
    printed_ += size;
    if (printed_ >= bound_ && agi_ != nullptr) agi_->setTerminated(true);
  }

  size_t bound_;
  size_t printed_ = 0;
  OrvaneAgiImpl* agi_ = nullptr;
  std::ostream stream_;
};

#endif
