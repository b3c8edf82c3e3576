/*
 * Tests OrvaneAgiDataSource and its loader. DataSourceLoader fills a source from the attributes of
 * a data-source element, and the setters map the text forms of type, driver and port to values.
 * Results are kept under names. References of the form _${group.path} count, extract or check
 * values inside kept JSON results. jsonResult builds such results, and the CollectionTest fixture
 * keeps two of them, r and arr, for the reference tests to read.
 */
#include <gtest/gtest.h>
#include <json/value.h>
#include <json/writer.h>
#include <libxml/parser.h>

#include <ctime>
#include <memory>
#include <string>

#include "XmlDocument.h"
#include "agi/XmlTools.h"
#include "data/DataSourceDriver.h"
#include "data/DataSourceLoader.h"
#include "data/DataSourceType.h"
#include "data/OrvaneAgiDataSource.h"
#include "data/OrvaneAgiDataSourceResult.h"

namespace {

// Returns a heap result whose text has been converted to JSON; its callers hand it to setResult,
// which takes it over.
OrvaneAgiDataSourceResult* jsonResult(const char* text) {
  OrvaneAgiDataSourceResult* result = new OrvaneAgiDataSourceResult();
  result->setText(text);
  // EXPECT rather than ASSERT, since gtest's ASSERT macros can only be used in functions returning
  // void.
  EXPECT_TRUE(result->changeTypeToJson());
  return result;
}

}  // namespace

TEST(DataSourceTest, ReadsADataSourceElement) {
  // The password attribute checks entity decoding (a b&amp;c reads as a b&c); the child element
  // and the text are ignored, and loading still succeeds.
  XmlDocument xml(
      "<data-source alias='crm' type='database' driver='pgsql' hostname='10.0.0.5' "
      "port='5432' database='crm' username='ivr' password='a b&amp;c' uri='u'>"
      "<ignored/>text</data-source>");
  OrvaneAgiDataSource source;
  ASSERT_TRUE(DataSourceLoader::load(xml.root(), source));
  EXPECT_STREQ(source.getAlias(), "crm");
  EXPECT_EQ(source.getType(), DataSourceDatabase);
  EXPECT_EQ(source.getDriver(), DriverPostgreSQL);
  EXPECT_STREQ(source.getHostname(), "10.0.0.5");
  EXPECT_EQ(source.getPort(), 5432);
  EXPECT_STREQ(source.getDatabase(), "crm");
  EXPECT_STREQ(source.getUsername(), "ivr");
  EXPECT_STREQ(source.getPassword(), "a b&c");
  EXPECT_STREQ(source.getUri(), "u");
}

// Attributes are read in order, and reading stops at the first unknown one: alias, before schema,
// is set, while driver, after it, stays DriverNone.
TEST(DataSourceTest, AnUnknownAttributeStopsTheReading) {
  XmlDocument xml("<data-source alias='crm' schema='x' driver='mysql'/>");
  OrvaneAgiDataSource source;
  EXPECT_FALSE(DataSourceLoader::load(xml.root(), source));
  EXPECT_STREQ(source.getAlias(), "crm");
  EXPECT_EQ(source.getDriver(), DriverNone);
  EXPECT_FALSE(DataSourceLoader::load(nullptr, source));
}

// Matching is case-sensitive: REST becomes DataSourceOther and PGSQL becomes DriverNone, and a
// null text gives the same fallback values.
TEST(DataSourceTest, TextFormsOfTypeDriverAndPort) {
  OrvaneAgiDataSource source;
  EXPECT_EQ(source.getType(), DataSourceUnset);
  EXPECT_EQ(source.getDriver(), DriverNone);
  const std::pair<const char*, int> types[] = {
      {"database", DataSourceDatabase}, {"rest", DataSourceRest}, {"REST", DataSourceOther},
      {nullptr, DataSourceOther}};
  for (const auto& entry : types) {
    source.setType(entry.first);
    EXPECT_EQ(source.getType(), entry.second) << (entry.first ? entry.first : "null");
  }
  const std::pair<const char*, int> drivers[] = {{"pgsql", DriverPostgreSQL},
                                                 {"mssql", DriverMSSQL},
                                                 {"mysql", DriverMySQL},
                                                 {"PGSQL", DriverNone},
                                                 {nullptr, DriverNone}};
  for (const auto& entry : drivers) {
    source.setDriver(entry.first);
    EXPECT_EQ(source.getDriver(), entry.second) << (entry.first ? entry.first : "null");
  }
  // Leading digits are taken and the rest ignored: 5432abc gives 5432. Text with no leading digit,
  // a leading space included, gives 0. An overflowing 99999999999 is clamped to 2147483647.
  const std::pair<const char*, int> ports[] = {
      {"5432abc", 5432}, {"abc", 0}, {"", 0}, {" 12", 0}, {"99999999999", 2147483647}};
  for (const auto& entry : ports) {
    source.setPort(entry.first);
    EXPECT_EQ(source.getPort(), entry.second) << entry.first;
  }
  // A null port text leaves the earlier port, 3306, in place.
  source.setPort(3306);
  source.setPort(static_cast<const char*>(nullptr));
  EXPECT_EQ(source.getPort(), 3306);
}

// PGSQL is no driver, so nothing runs: execute gives null and executeQuery false, as they also do
// for a null statement or result name.
TEST(DataSourceTest, WithoutADriverNothingRuns) {
  OrvaneAgiDataSource source;
  source.setDriver("PGSQL");
  EXPECT_EQ(source.execute("SELECT 1"), nullptr);
  EXPECT_EQ(source.execute(nullptr), nullptr);
  EXPECT_FALSE(source.executeQuery("r", "SELECT 1"));
  EXPECT_FALSE(source.executeQuery(nullptr, "SELECT 1"));
  EXPECT_FALSE(source.executeQuery("r", nullptr));
}

// Replacing a result under a name deletes the old one, but setting the very same pointer again
// must not delete it. A null name or a null result is refused, and nothing is stored.
TEST(DataSourceTest, KeepingAResultUnderTheSameNameReplacesIt) {
  OrvaneAgiDataSource source;
  OrvaneAgiDataSourceResult* first = new OrvaneAgiDataSourceResult();
  OrvaneAgiDataSourceResult* second = new OrvaneAgiDataSourceResult();
  EXPECT_TRUE(source.setResult("r", first));
  EXPECT_TRUE(source.setResult("r", second));  // deletes the first (the sanitizer build checks)
  EXPECT_EQ(source.getResult("r"), second);
  EXPECT_TRUE(source.setResult("r", second));  // the same result again stays alive
  EXPECT_EQ(source.getResult("r"), second);
  EXPECT_FALSE(source.setResult(nullptr, second));
  EXPECT_FALSE(source.setResult("x", nullptr));
  EXPECT_EQ(source.getResult("x"), nullptr);
  EXPECT_EQ(source.getResult(nullptr), nullptr);
}

// r holds an array, plain strings, a string whose text is a JSON array, and a nested object; arr
// is a top-level array.
class CollectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    source.setResult("r", jsonResult("{\"items\":[{\"id\":1},{\"id\":2}],\"name\":\"n\","
                                     "\"text\":\"[5,6]\",\"nested\":{\"list\":[true]}}"));
    source.setResult("arr", jsonResult("[1,2]"));
  }
  OrvaneAgiDataSource source;
};

TEST_F(CollectionTest, CountNamesOneArray) {
  // The count is the size of the array the reference names, or -1. A reference without a group
  // names a whole result: arr is an array (2), while r is an object (-1). References are keyed by
  // their text, so a repeat counts once. When a second, distinct reference names nothing, the
  // whole count is -1.
  const std::pair<const char*, int> cases[] = {
      {"_${r.items}", 2},          {"_${r.nested.list}", 1}, {"_${r.missing}", -1},
      {"_${r.name}", -1},          {"_${r}", -1},            {"_${arr}", 2},
      {"_${arr.x}", -1},           {"_${other.items}", -1},  {"_${r.items} _${r.other}", -1},
      {"_${r.items} _${r.items}", 2}, {"no reference", -1},  {"items", -1}};
  for (const auto& entry : cases) {
    EXPECT_EQ(source.countQueryRESTFul(entry.first), entry.second) << entry.first;
  }
  EXPECT_EQ(source.countQueryRESTFul(nullptr), -1);

  // The path is overwritten with the field after the group, items.# here, and with an empty string
  // when the reference has no group.
  std::string path = "unchanged";
  EXPECT_EQ(source.getResultByCollection("text _${r.items.#} text", path), source.getResult("r"));
  EXPECT_EQ(path, "items.#");
  EXPECT_EQ(source.getResultByCollection("_${arr}", path), source.getResult("arr"));
  EXPECT_EQ(path, "");
}

TEST_F(CollectionTest, ExtractResultGivesOneElementAsCompactJson) {
  // Each element comes back as compact JSON with a trailing newline. An index one past the end
  // gives null, not a failure.
  std::string out;
  EXPECT_TRUE(source.extractResultRESTFul("_${r.items}", 1, out));
  EXPECT_EQ(out, "{\"id\":2}\n");
  EXPECT_TRUE(source.extractResultRESTFul("_${r.items}", 2, out));
  EXPECT_EQ(out, "null\n");
  // A string that is itself JSON text of an array.
  EXPECT_TRUE(source.extractResultRESTFul("_${r.text}", 0, out));
  EXPECT_EQ(out, "5\n");

  // Every failing call below must leave out untouched, which the final check of kept shows.
  out = "kept";
  // A string holding JSON nested deeper than the reader takes.
  OrvaneAgiDataSourceResult* deep = new OrvaneAgiDataSourceResult();
  deep->setText(("{\"deep\":\"" + std::string(5000, '[') + "\"}").c_str());
  ASSERT_TRUE(deep->changeTypeToJson());
  source.setResult("deep", deep);
  EXPECT_FALSE(source.extractResultRESTFul("_${deep.deep}", 0, out));
  // A negative index fails instead of being read as an element.
  EXPECT_FALSE(source.extractResultRESTFul("_${r.items}", -1, out));
  EXPECT_FALSE(source.extractResultRESTFul("_${r.name}", 0, out));  // "n" is not JSON
  EXPECT_FALSE(source.extractResultRESTFul("_${r.nested}", 0, out));  // not an array
  EXPECT_FALSE(source.extractResultRESTFul("_${arr}", 0, out));       // empty path: member ""
  EXPECT_FALSE(source.extractResultRESTFul("_${none.items}", 0, out));
  EXPECT_FALSE(source.extractResultRESTFul(nullptr, 0, out));
  EXPECT_EQ(out, "kept");
}

TEST_F(CollectionTest, ExtractQueryTellsWhetherTheStringExists) {
  // The string found is stored in the result's list under its path: name maps to n.
  EXPECT_TRUE(source.extractQueryRESTFul("_${r.name}", "v"));
  EXPECT_STREQ(source.getResult("r")->getList().at("name").c_str(), "n");
  EXPECT_FALSE(source.extractQueryRESTFul("_${r.items}", "v"));  // not a string
  EXPECT_FALSE(source.extractQueryRESTFul("_${r.missing}", "v"));
  EXPECT_FALSE(source.extractQueryRESTFul("_${arr}", "v"));   // no group finds no result
  EXPECT_FALSE(source.extractQueryRESTFul("_${none.x}", "v"));
  // Text without a reference passes, and so does one whose second reference names nothing.
  EXPECT_TRUE(source.extractQueryRESTFul("no reference", "v"));
  EXPECT_TRUE(source.extractQueryRESTFul("_${r.name} _${r.other}", "v"));
  EXPECT_FALSE(source.extractQueryRESTFul(nullptr, "v"));
  EXPECT_FALSE(source.extractQueryRESTFul("_${r.name}", nullptr));
}

// Passes over a text that holds a JSON array read that text once: 8,000
// passes over a text holding 8,000 elements find each element as the
// passes over the array itself do, within a bound that a reading of the
// text per pass (some milliseconds each) would far exceed.
TEST(CollectionPassesTest, EightThousandPassesOverATextHoldingTheArrayReadItOnce) {
  const int kItems = 8000;
  Json::Value items(Json::arrayValue);
  for (int n = 0; n < kItems; ++n) {
    Json::Value item;
    item["id"] = n;
    item["text"] = "bill, " + std::to_string(n) + " {" + std::to_string(n % 7) + "}";
    item["tags"].append(n);
    items.append(item);
  }
  Json::FastWriter writer;
  Json::Value document;
  document["items"] = items;
  // The text member is the serialized form of the same array, so extracting element n from either
  // must give equal output.
  document["text"] = writer.write(items);
  OrvaneAgiDataSource source;
  source.setResult("r", jsonResult(writer.write(document).c_str()));

  std::string fromArray;
  std::string fromText;
  // std::clock measures processor time of this process, so the bound does not depend on other load
  // on the machine.
  const std::clock_t start = std::clock();
  // n runs up to kItems inclusive, so the last pass reads one past the end and both outputs become
  // null.
  for (int n = 0; n <= kItems; ++n) {
    ASSERT_TRUE(source.extractResultRESTFul("_${r.items}", n, fromArray)) << n;
    ASSERT_TRUE(source.extractResultRESTFul("_${r.text}", n, fromText)) << n;
    ASSERT_EQ(fromText, fromArray) << n;
  }
  const double cpuSeconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  EXPECT_EQ(fromText, "null\n");
  EXPECT_LT(cpuSeconds, 3);
}
