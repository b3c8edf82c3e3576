#ifndef ORVANE_DBSYNC_DATASETROW_H
#define ORVANE_DBSYNC_DATASETROW_H

#include <string>
#include <vector>

#include "agi/OwnedText.h"

// One row of values in column order; an SQL NULL stays distinct from the
// empty text.
class DataSetRow final {
 public:
  typedef std::vector<OwnedText> Values;

  // A copy of the text; false for NULL.
  bool append(const char* text);
  void append(const std::string& text);
  void appendNull();
  // The value at a position, null past the end.
  const OwnedText* at(size_t index) const;
  size_t size() const { return values_.size(); }
  const Values& getValues() const { return values_; }
  void clear() { values_.clear(); }

 private:
  Values values_;
};

#endif
