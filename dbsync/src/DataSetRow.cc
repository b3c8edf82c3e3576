/*
 * Keeps a row's values in order. The C-string append refuses null without adding anything,
 * appendNull adds a default value, and at gives null past the end.
 */
#include "dbsync/DataSetRow.h"

bool DataSetRow::append(const char* text) {
  if (text == nullptr) return false;
  values_.emplace_back(text);
  return true;
}

void DataSetRow::append(const std::string& text) {
  values_.emplace_back();
  values_.back().set(text);
}

void DataSetRow::appendNull() { values_.emplace_back(); }

const OwnedText* DataSetRow::at(size_t index) const {
  return index < values_.size() ? &values_[index] : nullptr;
}
