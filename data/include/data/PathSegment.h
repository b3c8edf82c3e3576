#ifndef ORVANE_DATA_PATHSEGMENT_H
#define ORVANE_DATA_PATHSEGMENT_H

#include <string>

// A value placed in a request URL as one path segment.
class PathSegment final {
 public:
  // Everything but the unreserved characters (letters, digits, '-', '_',
  // '~') percent-encoded as %XX, the dot included, so the value can neither
  // leave its segment nor name "." or "..".
  static std::string encode(const std::string& value);
};

#endif
