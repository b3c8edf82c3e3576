#ifndef ORVANE_DBSYNC_DATASET_H
#define ORVANE_DBSYNC_DATASET_H

#include <memory>
#include <vector>

#include "dbsync/DataSetRow.h"

// The column names and rows of one statement.
class DataSet final {
 public:
  typedef std::vector<std::unique_ptr<DataSetRow>> Rows;

  DataSetRow& getHeader() { return header_; }
  const DataSetRow& getHeader() const { return header_; }
  const Rows& getRows() const { return rows_; }
  size_t size() const { return rows_.size(); }
  // Null past the last row.
  const DataSetRow* getRow(size_t index) const;
  // The new row's index; -1 for a null row.
  long appendRow(std::unique_ptr<DataSetRow> row);
  // Appends the text to the row at `index`; false past the last row.
  bool insertAt(size_t index, const char* text);
  void clear();

 private:
  DataSetRow header_;
  Rows rows_;
};

#endif
