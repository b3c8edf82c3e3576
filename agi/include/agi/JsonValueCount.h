#ifndef ORVANE_AGI_JSONVALUECOUNT_H
#define ORVANE_AGI_JSONVALUECOUNT_H

#include <cstddef>

// How many values a JSON reader would build from a text, counted without
// building them, so that a reply can be refused before its tree takes
// memory: the root, one more for every '[' and '{', and one more for every
// ',' outside strings. For a JSON text this is its number of values (an
// empty array or object counts one more than it holds); for any other text
// it is still at least what a reader builds before it gives up.
class JsonValueCount final {
 public:
  // The most values a reply may hold: a tree of this many values stays
  // within a few tens of megabytes.
  static constexpr size_t kMaximumValues = 150000;

  // The count of the text [begin, end).
  static size_t count(const char* begin, const char* end);
  // Whether the count of [begin, end) is at most `limit`; stops reading as
  // soon as it is not.
  static bool atMost(const char* begin, const char* end, size_t limit);
};

#endif
