/*
 * Holds one reply in one of two forms: a flat name-to-text map filled column by column (tabular),
 * or a JSON document that changeTypeToJson parses out of the stored text. Lookups branch on type_.
 * Tabular names read list_ directly. JSON paths are walked segment by segment, and a "#" segment
 * picks the element at currentIndex_. Each text a JSON lookup hands out is first stored in list_
 * under its path, so the caller gets a pointer owned by this object. element keeps a parsed copy
 * of a JSON-in-a-string value in textDocument_ for textPath_, and changeTypeToJson drops that
 * copy.
 */
#include "data/OrvaneAgiDataSourceResult.h"

#include <json/reader.h>
#include <json/writer.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <utility>

#include "agi/DebuggerTools.h"
#include "agi/JsonValueCount.h"
#include "agi/NumberTools.h"

namespace {

// A path cut at every "."; empty pieces are segments too.
std::vector<std::string> splitPath(const char* path) {
  std::vector<std::string> segments;
  std::string text(path);
  std::string::size_type start = 0;
  // For example, "a..b" gives {"a", "", "b"}, "a." gives {"a", ""} and "" gives {""}.
  for (;;) {
    std::string::size_type dot = text.find('.', start);
    if (dot == std::string::npos) {
      segments.push_back(text.substr(start));
      return segments;
    }
    segments.push_back(text.substr(start, dot - start));
    start = dot + 1;
  }
}

}  // namespace

std::vector<std::string>& OrvaneAgiDataSourceResult::getFields() { return fields_; }

std::map<std::string, std::string>& OrvaneAgiDataSourceResult::getList() { return list_; }

int OrvaneAgiDataSourceResult::getCode() const { return code_; }
void OrvaneAgiDataSourceResult::setCode(int code) { code_ = code; }
int OrvaneAgiDataSourceResult::getType() const { return type_; }
int OrvaneAgiDataSourceResult::getCurrentIndex() const { return currentIndex_; }
void OrvaneAgiDataSourceResult::setCurrentIndex(int index) { currentIndex_ = index; }
const char* OrvaneAgiDataSourceResult::getText() const { return text_.get(); }
void OrvaneAgiDataSourceResult::setText(const char* text) { text_.set(text); }
void OrvaneAgiDataSourceResult::setText(const std::string& text) { text_.set(text); }
bool OrvaneAgiDataSourceResult::hasText() const { return !text_.empty(); }

// Names keep their first-seen order and a repeated name is refused with false. list_, by contrast,
// keeps only the last value set for a name.
bool OrvaneAgiDataSourceResult::setResultField(const char* name) {
  if (name == nullptr) return false;
  if (std::find(fields_.begin(), fields_.end(), name) != fields_.end()) return false;
  fields_.emplace_back(name);
  return true;
}

// A null value is refused here, while the string overload below accepts any text.
bool OrvaneAgiDataSourceResult::setResultFieldValue(const char* name, const char* value) {
  if (name == nullptr || value == nullptr) return false;
  list_[name] = value;
  return true;
}

bool OrvaneAgiDataSourceResult::setResultFieldValue(const char* name, const std::string& value) {
  if (name == nullptr) return false;
  list_[name] = value;
  return true;
}

const std::string* OrvaneAgiDataSourceResult::store(const std::string& name, const std::string& value) {
  // operator[] creates the entry when it is absent, and map nodes never move. The returned address
  // therefore holds for the object's life, but its text changes when the same name is stored
  // again.
  std::string& stored = list_[name];
  stored = value;
  return &stored;
}

const char* OrvaneAgiDataSourceResult::getVectorResultField(const char* name) {
  if (name == nullptr) return nullptr;
  auto found = list_.find(name);
  return found == list_.end() ? nullptr : found->second.c_str();
}

const char* OrvaneAgiDataSourceResult::getResultField(const char* name) {
  if (name == nullptr) return nullptr;
  // Any type other than tabular or JSON yields null.
  if (type_ == ResultTabular) return getVectorResultField(name);
  if (type_ == ResultJson) return getJsonResultField(name);
  return nullptr;
}

const std::string* OrvaneAgiDataSourceResult::getResultText(const char* name) {
  if (name == nullptr) return nullptr;
  if (type_ == ResultTabular) {
    auto found = list_.find(name);
    return found == list_.end() ? nullptr : &found->second;
  }
  if (type_ == ResultJson) return jsonText(name);
  return nullptr;
}

const char* OrvaneAgiDataSourceResult::getJsonResultField(const char* path) {
  const std::string* text = jsonText(path);
  return text == nullptr ? nullptr : text->c_str();
}

const std::string* OrvaneAgiDataSourceResult::jsonText(const char* path) {
  if (path == nullptr || value_.isNull()) return nullptr;
  const Json::Value* node = &value_;
  // For example, "items.#.price" with currentIndex_ 2 goes to member "items", then its third
  // element, then member "price". A missing member, a name applied to a non-object, an index
  // outside the array, or a JSON null at any step gives null.
  for (const std::string& segment : splitPath(path)) {
    if (segment == "#") {
      if (!node->isArray() || currentIndex_ < 0 ||
          static_cast<Json::ArrayIndex>(currentIndex_) >= node->size()) {
        return nullptr;
      }
      node = &(*node)[static_cast<Json::ArrayIndex>(currentIndex_)];
    } else {
      if (!node->isObject()) return nullptr;
      node = node->find(segment.data(), segment.data() + segment.size());
      if (node == nullptr) return nullptr;
    }
    if (node->isNull()) return nullptr;
  }
  // Only scalars are read here; objects and arrays are reached through extract or element.
  if (!node->isString() && !node->isBool() && !node->isNumeric()) return nullptr;
  // A fraction reads as its shortest text (89.9, not 89.900000000000006).
  if (node->isDouble()) {
    const double number = node->asDouble();
    // Whole-valued doubles such as 90.0 fall through to asString.
    if (number != std::floor(number)) return store(path, NumberTools::doubleText(number));
  }
  return store(path, node->asString());
}

int OrvaneAgiDataSourceResult::count(const char* path) {
  // Returns -1 for a non-JSON result, a missing or non-container step, or a final node that is not
  // an array. An empty or null path counts the root array.
  if (type_ != ResultJson || value_.isNull()) return -1;
  const Json::Value* node = &value_;
  if (path != nullptr && path[0] != '\0') {
    for (const std::string& segment : splitPath(path)) {
      // Each step must start from an object, so a path cannot pass through an array. "#" is taken
      // as a plain member name here.
      if (!node->isObject()) return -1;
      node = node->find(segment.data(), segment.data() + segment.size());
      if (node == nullptr || !(node->isObject() || node->isArray())) return -1;
    }
  }
  if (!node->isArray()) return -1;
  return static_cast<int>(node->size());
}

const Json::Value* OrvaneAgiDataSourceResult::collection(const char* path) const {
  // The final node may be an object, an array or a string. Numbers and booleans yield null.
  if (path == nullptr || type_ != ResultJson || value_.isNull()) return nullptr;
  const Json::Value* node = &value_;
  for (const std::string& segment : splitPath(path)) {
    if (!node->isObject()) return nullptr;
    node = node->find(segment.data(), segment.data() + segment.size());
    if (node == nullptr || !(node->isObject() || node->isArray() || node->isString())) {
      return nullptr;
    }
  }
  return node;
}

const char* OrvaneAgiDataSourceResult::extract(const char* path, int exportType) {
  const Json::Value* node = collection(path);
  if (node == nullptr) return nullptr;
  switch (exportType) {
    case ExportString:
      if (!node->isString()) return nullptr;
      break;
    case ExportObject:
      if (!node->isObject()) return nullptr;
      break;
    case ExportArray:
      if (!node->isArray()) return nullptr;
      break;
    case ExportAny:
    default:
      break;
  }
  // A string is returned as its raw text without quotes. Other nodes are written by FastWriter as
  // compact JSON followed by a newline.
  if (node->isString()) return store(path, node->asString())->c_str();
  Json::FastWriter writer;
  return store(path, writer.write(*node))->c_str();
}

bool OrvaneAgiDataSourceResult::element(const char* path, int index, std::string& out) const {
  const Json::Value* node = collection(path);
  if (node == nullptr) return false;
  // A string holding JSON text stands for the document it holds, read once
  // for every pass over the same path.
  if (node->isString()) {
    // The text is parsed again only when the cache is empty or was built for another path.
    if (textDocument_ == nullptr || textPath_ != path) {
      textDocument_.reset();
      const std::string text = node->asString();
      auto parsed = std::make_unique<Json::Value>();
      Json::Reader reader;
      // The reader throws on nesting deeper than it takes: a parse failure too.
      try {
        // The value count is bounded before parsing, so an oversized text is rejected without
        // building the tree.
        if (!JsonValueCount::atMost(text.data(), text.data() + text.size(),
                                    JsonValueCount::kMaximumValues) ||
            !reader.parse(text.data(), text.data() + text.size(), *parsed, true)) {
          return false;
        }
      } catch (const std::exception&) {
        return false;
      }
      textPath_ = path;
      textDocument_ = std::move(parsed);
    }
    node = textDocument_.get();
  }
  // A negative index fails. An index past the end still succeeds and writes a JSON null.
  if (!node->isArray() || index < 0) return false;
  Json::FastWriter writer;
  const Json::ArrayIndex at = static_cast<Json::ArrayIndex>(index);
  out = writer.write(at < node->size() ? (*node)[at] : Json::Value());
  return true;
}

bool OrvaneAgiDataSourceResult::changeTypeToJson() {
  // On any failure value_, type_ and the cached document stay as they were.
  if (text_.isNull()) return false;
  const std::string& text = text_.str();
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (!JsonValueCount::atMost(begin, end, JsonValueCount::kMaximumValues)) {
    DebuggerTools::notice("reply not read: more than %zu JSON values", JsonValueCount::kMaximumValues);
    return false;
  }
  Json::Reader reader;
  Json::Value parsed;
  // The reader throws on nesting deeper than it takes: a parse failure too.
  try {
    if (!reader.parse(begin, end, parsed, false)) return false;
  } catch (const std::exception&) {
    return false;
  }
  // The new tree replaces value_ only after a full parse. The cached string document belongs to
  // the old tree, so it is dropped.
  value_.swap(parsed);
  textDocument_.reset();
  type_ = ResultJson;
  return true;
}
