/*
 * Keeps a result's header and its owned rows. Lookups past the end give null or false, and
 * appendRow returns the new row's index, or -1 for a null row, which is not stored.
 */
#include "dbsync/DataSet.h"

#include <utility>

const DataSetRow* DataSet::getRow(size_t index) const {
  return index < rows_.size() ? rows_[index].get() : nullptr;
}

long DataSet::appendRow(std::unique_ptr<DataSetRow> row) {
  if (row == nullptr) return -1;
  rows_.push_back(std::move(row));
  return static_cast<long>(rows_.size()) - 1;
}

bool DataSet::insertAt(size_t index, const char* text) {
  if (index >= rows_.size()) return false;
  return rows_[index]->append(text);
}

void DataSet::clear() {
  header_.clear();
  rows_.clear();
}
