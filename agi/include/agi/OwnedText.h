#ifndef ORVANE_AGI_OWNEDTEXT_H
#define ORVANE_AGI_OWNEDTEXT_H

#include <string>

// A text member that a class owns and that may be absent: `get` gives NULL
// while no text is set, so callers can tell "no value" from "empty value".
// Setting copies the argument; setting NULL clears.
class OwnedText final {
 public:
  OwnedText() = default;
  explicit OwnedText(const char* text) { set(text); }

  void set(const char* text) {
    if (text == nullptr) {
      clear();
      return;
    }
    text_.assign(text);
    present_ = true;
  }
  void set(const std::string& text) {
    text_ = text;
    present_ = true;
  }
  void clear() {
    text_.clear();
    present_ = false;
  }

  // NULL while absent; otherwise valid until the next change.
  const char* get() const { return present_ ? text_.c_str() : nullptr; }
  // The text, or the empty text while absent.
  const std::string& str() const { return text_; }
  bool isNull() const { return !present_; }
  // True while absent or empty.
  bool empty() const { return text_.empty(); }

 private:
  std::string text_;
  bool present_ = false;
};

#endif
