/*
 * Exercises OrvaneAgiDataSourceResult in its two modes: a tabular result built from named fields,
 * and a JSON result that changeTypeToJson parses from the stored text. Reads use dotted paths,
 * where "#" takes the array element chosen by setCurrentIndex, and each text found is also kept in
 * getList() under the whole path. Parameterized suites run getResultField and extract over one
 * shared document. Other tests cover count, element, the value limit from JsonValueCount and which
 * texts are refused as JSON.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "agi/JsonValueCount.h"
#include "data/ExportType.h"
#include "data/OrvaneAgiDataSourceResult.h"
#include "data/ResultType.h"

namespace {

// Builds a JSON result from text and records a test failure, naming the text, when the parse is
// refused. The result is returned either way, so the caller's checks still run.
std::unique_ptr<OrvaneAgiDataSourceResult> jsonResult(const char* text) {
  std::unique_ptr<OrvaneAgiDataSourceResult> result(new OrvaneAgiDataSourceResult());
  result->setText(text);
  EXPECT_TRUE(result->changeTypeToJson()) << text;
  return result;
}

// The shared document holds a nested object with an array, scalars of each kind, a null, an array
// of objects, and a member whose name is empty; that member is reached by a path whose first part
// is empty.
const char* const kDocument = R"({"a":{"b":[10,20]},"ok":true,"s":"x","n":null,"f":1.5,)"
                              R"("list":[{"id":1},{"id":2}],"":{"e":"empty name"}})";

// Gives gtest something printable when a lookup returns nullptr, because streaming a null char
// pointer into an ostream is not allowed.
const char* text(const char* value) { return value != nullptr ? value : "<null>"; }

}  // namespace

TEST(ResultTest, TabularFieldsAreExactAndListedOnce) {
  OrvaneAgiDataSourceResult result;
  EXPECT_EQ(result.getType(), ResultTabular);
  // Names are kept in insertion order, and getFields lists each one once.
  EXPECT_TRUE(result.setResultField("id"));
  EXPECT_TRUE(result.setResultField("name"));
  // A repeated name is refused and not added again; so is nullptr.
  EXPECT_FALSE(result.setResultField("id"));
  EXPECT_FALSE(result.setResultField(nullptr));
  EXPECT_TRUE(result.setResultFieldValue("name", "Ana"));
  // A second value for the same name replaces the first, so the read below gives the newer one.
  EXPECT_TRUE(result.setResultFieldValue("name", "Bia"));
  // A nullptr value is refused, so "id" stays listed but has no value and reads as nullptr.
  EXPECT_FALSE(result.setResultFieldValue("id", nullptr));
  EXPECT_EQ(result.getFields(), (std::vector<std::string>{"id", "name"}));
  EXPECT_STREQ(result.getResultField("name"), "Bia");
  // Lookups are case-sensitive.
  EXPECT_EQ(result.getResultField("Name"), nullptr);
  EXPECT_EQ(result.getResultField("id"), nullptr);
  EXPECT_EQ(result.getResultField(nullptr), nullptr);
  // A tabular result has no JSON to count or extract from.
  EXPECT_EQ(result.count(""), -1);
  EXPECT_EQ(result.extract("name", ExportAny), nullptr);
}

// One lookup case: the path, the array position set before the lookup, and the text it should
// give.
struct PathCase {
  const char* path;
  int index;
  const char* expected;  // nullptr: not found
};

// Prints a case by its path and index in gtest's messages about parameter values.
void PrintTo(const PathCase& entry, std::ostream* out) {
  *out << "\"" << entry.path << "\" at " << entry.index;
}

class JsonPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(JsonPathTest, WalksObjectsAndTheCurrentArrayElement) {
  auto result = jsonResult(kDocument);
  // setCurrentIndex picks the element that "#" stands for. For "a.b.#", index 1 gives element 1 of
  // [10,20], that is "20"; indexes 5 and -1 fall outside the array and give nullptr.
  result->setCurrentIndex(GetParam().index);
  const char* found = result->getResultField(GetParam().path);
  if (GetParam().expected == nullptr) {
    EXPECT_EQ(found, nullptr) << "found " << text(found);
  } else {
    EXPECT_STREQ(text(found), GetParam().expected);
    // The text stays in the map under the whole path.
    EXPECT_EQ(result->getList().at(GetParam().path), GetParam().expected);
  }
}

// Only scalar leaves give text: an array, an object or null at the end gives nullptr, and so does
// a name applied to an array or to a string. ".e" walks the member named "" and then "e". "a."
// asks "a" for a member with the empty name, which it lacks.
INSTANTIATE_TEST_SUITE_P(
    Paths, JsonPathTest,
    ::testing::Values(PathCase{"a.b.#", 1, "20"}, PathCase{"a.b.#", 0, "10"},
                      PathCase{"a.b.#", 5, nullptr}, PathCase{"a.b.#", -1, nullptr},
                      PathCase{"a.b", 0, nullptr},      // an array at the end
                      PathCase{"a.b.0", 0, nullptr},    // a name applied to an array
                      PathCase{"ok", 0, "true"}, PathCase{"s", 0, "x"}, PathCase{"f", 0, "1.5"},
                      PathCase{"s.t", 0, nullptr}, PathCase{"#", 0, nullptr},
                      PathCase{"n", 0, nullptr},        // a null node
                      PathCase{"a", 0, nullptr},        // an object at the end
                      PathCase{"list.#.id", 1, "2"}, PathCase{"missing", 0, nullptr},
                      PathCase{".e", 0, "empty name"}, PathCase{"a.", 0, nullptr}));

TEST(ResultTest, CountNeedsAnArrayAtTheEnd) {
  auto result = jsonResult(kDocument);
  // count gives the size of the array the path ends on, and -1 for anything else, including the
  // element "a.b.#" and a string.
  EXPECT_EQ(result->count("a.b"), 2);
  EXPECT_EQ(result->count("list"), 2);
  EXPECT_EQ(result->count("a"), -1);
  EXPECT_EQ(result->count("a.b.#"), -1);
  EXPECT_EQ(result->count("s"), -1);
  // In kDocument neither the root nor the member with the empty name is an array, so the empty and
  // null paths give -1. With an array root they count the root: 3 for [1,2,3].
  EXPECT_EQ(result->count(""), -1);
  EXPECT_EQ(result->count(nullptr), -1);

  auto array = jsonResult("[1,2,3]");
  EXPECT_EQ(array->count(""), 3);
  EXPECT_EQ(array->count(nullptr), 3);
  EXPECT_EQ(array->count("x"), -1);
}

struct ExtractCase {
  const char* path;
  // Held as an int so that a kind outside the known ones, such as 9, can be passed.
  int exportType;
  const char* expected;
};

void PrintTo(const ExtractCase& entry, std::ostream* out) {
  *out << "\"" << entry.path << "\" as " << entry.exportType;
}

class ExtractTest : public ::testing::TestWithParam<ExtractCase> {};

TEST_P(ExtractTest, ChecksTheKindOfTheLastNode) {
  auto result = jsonResult(kDocument);
  // extract returns objects and arrays as serialized JSON ending in a newline, and strings as
  // their plain text. The kind asked for must match; ExportAny matches objects, arrays and
  // strings.
  const char* found = result->extract(GetParam().path, GetParam().exportType);
  if (GetParam().expected == nullptr) {
    EXPECT_EQ(found, nullptr) << "found " << text(found);
  } else {
    EXPECT_STREQ(text(found), GetParam().expected);
    EXPECT_EQ(result->getList().at(GetParam().path), GetParam().expected);
  }
}

// Booleans, numbers and array elements give nullptr whatever kind is asked. A kind outside the
// known ones skips the check, so the string "s" is still returned. The empty path takes the member
// named "".
INSTANTIATE_TEST_SUITE_P(
    Kinds, ExtractTest,
    ::testing::Values(ExtractCase{"a", ExportObject, "{\"b\":[10,20]}\n"},
                      ExtractCase{"a", ExportString, nullptr},
                      ExtractCase{"a", ExportAny, "{\"b\":[10,20]}\n"},
                      ExtractCase{"a.b", ExportArray, "[10,20]\n"},
                      ExtractCase{"a.b", ExportObject, nullptr},
                      ExtractCase{"s", ExportAny, "x"}, ExtractCase{"s", ExportString, "x"},
                      ExtractCase{"ok", ExportAny, nullptr},   // a boolean
                      ExtractCase{"f", 9, nullptr},            // a number, whatever the kind
                      ExtractCase{"s", 9, "x"},                // unknown kind: no check
                      ExtractCase{"a.b.#", ExportAny, nullptr},
                      ExtractCase{"s.t", ExportAny, nullptr},  // a name applied to a string
                      ExtractCase{"", ExportAny, "{\"e\":\"empty name\"}\n"}));

TEST(ResultTest, ExtractAndCountOfAnArrayRoot) {
  auto result = jsonResult("[1,2]");
  // With an array root there is no member to take, so the empty and null paths give nullptr.
  EXPECT_EQ(result->extract("", ExportAny), nullptr);
  EXPECT_EQ(result->extract(nullptr, ExportAny), nullptr);
  // "#" still reads element 0, the current index when none was set.
  EXPECT_EQ(result->getJsonResultField("#"), std::string("1"));
}

TEST(ResultTest, ChangeTypeToJsonKeepsTheTabularResultOnFailure) {
  OrvaneAgiDataSourceResult withoutText;
  // With no text set there is nothing to parse.
  EXPECT_FALSE(withoutText.changeTypeToJson());

  OrvaneAgiDataSourceResult result;
  result.setResultFieldValue("a", "kept");
  result.setText("<html>not json</html>");
  EXPECT_FALSE(result.changeTypeToJson());
  EXPECT_EQ(result.getType(), ResultTabular);
  EXPECT_STREQ(result.getResultField("a"), "kept");
  // The result is still tabular, so it has no JSON to count.
  EXPECT_EQ(result.count(""), -1);

  // Nesting deeper than the JSON reader takes is a parse failure too.
  result.setText((std::string(5000, '[') + std::string(5000, ']')).c_str());
  EXPECT_FALSE(result.changeTypeToJson());
  EXPECT_EQ(result.getType(), ResultTabular);

  // After a successful parse, fields come from the JSON and the text stays readable. Setting
  // nullptr then clears the text.
  result.setText("{\"a\":\"json\"}");
  EXPECT_TRUE(result.changeTypeToJson());
  EXPECT_EQ(result.getType(), ResultJson);
  EXPECT_STREQ(result.getResultField("a"), "json");
  EXPECT_STREQ(result.getText(), "{\"a\":\"json\"}");
  result.setText(nullptr);
  EXPECT_EQ(result.getText(), nullptr);
}

TEST(ResultTest, AReplyOfMoreValuesThanTheLimitIsNotRead) {
  // kMaximumValues values: the root array and its elements.
  std::string atLimit = "[0";
  // The loop starts at 2 because "[0" already holds one element and the root array counts as a
  // value too. For a limit of N the loop adds N-2 more elements, giving N-1 elements and N values.
  for (size_t n = 2; n < JsonValueCount::kMaximumValues; ++n) atLimit += ",0";
  atLimit += "]";
  OrvaneAgiDataSourceResult result;
  result.setText(atLimit);
  EXPECT_TRUE(result.changeTypeToJson());
  // count reports elements only, so it is one less than the limit.
  EXPECT_EQ(result.count(""), static_cast<int>(JsonValueCount::kMaximumValues - 1));

  OrvaneAgiDataSourceResult beyond;
  // Adds one element, which makes one value over the limit; the parse refuses it.
  beyond.setText("[0," + atLimit.substr(1));
  EXPECT_FALSE(beyond.changeTypeToJson());
  EXPECT_EQ(beyond.getType(), ResultTabular);
}

TEST(ResultTest, ABodyWithANulByteIsTextButNoJson) {
  OrvaneAgiDataSourceResult result;
  // The std::string overload keeps all 8 bytes, so hasText is true. The C-string view stops at the
  // leading NUL and reads empty, and the body does not parse as JSON.
  result.setText(std::string("\0{\"a\":1}", 8));
  EXPECT_TRUE(result.hasText());
  EXPECT_STREQ(result.getText(), "");
  EXPECT_FALSE(result.changeTypeToJson());

  OrvaneAgiDataSourceResult empty;
  // An empty string counts as no text.
  empty.setText(std::string());
  EXPECT_FALSE(empty.hasText());
}

TEST(ResultTest, ElementsOfACollection) {
  // "list" mixes an object, a number and a string; "text" holds JSON written as a string; "plain"
  // holds a string that is not JSON.
  auto result = jsonResult(R"({"list":[{"id":1,"tags":["a\"b",null]},2,"three"],"text":"[10,{\"x\":[]}]",)"
                           R"("plain":"abc","o":{"k":1}})");
  struct Case {
    const char* path;
    int index;
    const char* element;  // NULL: no element
  };
  // element gives the item at index as JSON ending in a newline, with escapes kept. An index past
  // the end gives "null\n" and still succeeds. A negative index fails, as do a non-array, an
  // object, and a path through an array.
  const Case cases[] = {
      {"list", 0, "{\"id\":1,\"tags\":[\"a\\\"b\",null]}\n"},
      {"list", 1, "2\n"},
      {"list", 2, "\"three\"\n"},
      {"list", 3, "null\n"},
      {"list", -1, nullptr},
      {"text", 1, "{\"x\":[]}\n"},  // a string holding JSON of an array
      {"text", 2, "null\n"},
      {"plain", 0, nullptr},
      {"text", 0, "10\n"},  // read again after another path
      {"o", 0, nullptr},
      {"missing", 0, nullptr},
      {"list.id", 0, nullptr},
  };
  for (const Case& c : cases) {
    std::string out = "unchanged";
    const bool found = result->element(c.path, c.index, out);
    EXPECT_EQ(found, c.element != nullptr) << c.path << " " << c.index;
    // out is checked only when an element is expected.
    if (c.element != nullptr) EXPECT_EQ(out, c.element) << c.path << " " << c.index;
  }
}
