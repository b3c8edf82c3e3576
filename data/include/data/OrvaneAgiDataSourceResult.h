#ifndef ORVANE_DATA_ORVANEAGIDATASOURCERESULT_H
#define ORVANE_DATA_ORVANEAGIDATASOURCERESULT_H

#include <json/value.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "agi/OwnedText.h"
#include "data/ExportType.h"
#include "data/ResultType.h"

// The result of an HTTP request or an SQL query: either one table row
// (column names and their texts) or a JSON document parsed from a reply
// body, with the raw body and the HTTP status code.
//
// Texts returned by the lookups belong to the result: each stays valid until
// a value is stored again under the same name or the result is destroyed.
// In JSON paths the segments are separated by "."; for getJsonResultField
// the segment "#" stands for the element at the current index.
class OrvaneAgiDataSourceResult final {
 public:
  OrvaneAgiDataSourceResult() = default;
  OrvaneAgiDataSourceResult(const OrvaneAgiDataSourceResult&) = delete;
  OrvaneAgiDataSourceResult& operator=(const OrvaneAgiDataSourceResult&) = delete;

  std::vector<std::string>& getFields();
  std::map<std::string, std::string>& getList();

  int getCode() const;
  void setCode(int code);
  // A ResultType code.
  int getType() const;
  int getCurrentIndex() const;
  void setCurrentIndex(int index);

  const char* getText() const;
  void setText(const char* text);
  // The whole body of a reply, NUL bytes included (getText() reads only up
  // to the first).
  void setText(const std::string& text);
  // Whether the text holds at least one byte.
  bool hasText() const;

  // Appends a column name; false for NULL or a name already listed.
  bool setResultField(const char* name);
  // Stores or overwrites a value; false when either is NULL.
  bool setResultFieldValue(const char* name, const char* value);
  // The same for a value that may hold NUL bytes, stored whole.
  bool setResultFieldValue(const char* name, const std::string& value);

  // The stored value of a name, or NULL.
  const char* getVectorResultField(const char* name);
  // Tabular: getVectorResultField; JSON: getJsonResultField.
  const char* getResultField(const char* name);
  // The whole text getResultField returns the C text of (which ends at a
  // NUL byte the value may hold), or NULL.
  const std::string* getResultText(const char* name);
  // Text of the string, boolean or number at a path, or NULL. A number
  // with a fraction reads as the shortest text that gives it back
  // (NumberTools::doubleText: 89.9); a whole one as the JSON reader writes
  // it (42, 1e+21).
  const char* getJsonResultField(const char* path);
  // Element count of the array at a path (NULL or empty: the root), or -1.
  int count(const char* path);
  // Text of the node at a path when it is of the ExportType kind: a string
  // itself, an object or array as compact JSON followed by "\n"; or NULL.
  const char* extract(const char* path, int exportType);
  // Element `index` (from 0) of the array at a path, as compact JSON
  // followed by "\n" ("null\n" past the end), in time and memory of the
  // element alone; a string at the path counts when its text is JSON of an
  // array (read once for the passes over the same path). False for a
  // negative index or no such array.
  bool element(const char* path, int index, std::string& out) const;
  // Parses the text into the tree and makes this a JSON result. False, the
  // result unchanged, for a text that is not JSON or holds more values than
  // JsonValueCount::kMaximumValues.
  bool changeTypeToJson();

 private:
  const std::string* store(const std::string& name, const std::string& value);
  const std::string* jsonText(const char* path);
  // The object, array or string at a path of object members, or NULL.
  const Json::Value* collection(const char* path) const;

  std::vector<std::string> fields_;
  std::map<std::string, std::string> list_;
  Json::Value value_;
  int code_ = 0;
  int type_ = ResultTabular;
  OwnedText text_;
  int currentIndex_ = 0;
  // The document a string at textPath_ holds, read by element().
  mutable std::string textPath_;
  mutable std::unique_ptr<Json::Value> textDocument_;
};

#endif
