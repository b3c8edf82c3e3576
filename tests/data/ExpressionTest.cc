/*
 * Checks how OrvaneExpression finds _${...} references in a text. scan loads an expression and
 * turns each found variable into a Reference holding its original text, its group (or <null>) and
 * its field. Results come in the order of the expression's map, which is keyed by original text,
 * so repeated references collapse into one. Other tests cover the 250-match cap, repeated scans,
 * and the message formatting of OrvaneExtensionException.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/OrvaneExpression.h"
#include "data/OrvaneExtensionException.h"
#include "data/OrvaneVariable.h"

namespace {

struct Reference {
  std::string original;
  std::string group;  // "<null>" when there is none
  std::string field;
  bool operator==(const Reference& other) const {
    return original == other.original && group == other.group && field == other.field;
  }
};

std::ostream& operator<<(std::ostream& out, const Reference& reference) {
  return out << reference.original << " [" << reference.group << "|" << reference.field << "]";
}

std::vector<Reference> scan(const char* text) {
  std::unique_ptr<OrvaneExpression> expression(OrvaneExpression::load(text));
  EXPECT_NE(expression, nullptr);
  std::vector<Reference> found;
  if (!expression) return found;
  for (const auto& entry : expression->getVariables()) {
    const OrvaneVariable* variable = entry.second.get();
    // The map key must equal the variable's own original text; scan relies on this to compare
    // references.
    EXPECT_EQ(entry.first, variable->getOriginal());
    found.push_back({variable->getOriginal(),
                     variable->getGroup() != nullptr ? variable->getGroup() : "<null>",
                     variable->getField()});
  }
  return found;
}

struct ScanCase {
  const char* text;
  std::vector<Reference> expected;  // in map order
};

void PrintTo(const ScanCase& entry, std::ostream* out) { *out << "\"" << entry.text << "\""; }

class ExpressionScanTest : public ::testing::TestWithParam<ScanCase> {};

}  // namespace

TEST_P(ExpressionScanTest, ListsEachDistinctReference) {
  EXPECT_EQ(scan(GetParam().text), GetParam().expected) << GetParam().text;
}

// The group is the name before the first dot and the field is the rest: _u.1.x_2 gives _u and
// 1.x_2, and a name without a dot has no group. A leading digit, a space, a hyphen, empty parts or
// letters after # give no match. Expected lists follow map order, so _${x.y} comes before _${x},
// because . sorts before }.
INSTANTIATE_TEST_SUITE_P(
    Texts, ExpressionScanTest,
    ::testing::Values(
        ScanCase{"_${name}", {{"_${name}", "<null>", "name"}}},
        ScanCase{"_${rest.items.#.id}", {{"_${rest.items.#.id}", "rest", "items.#.id"}}},
        ScanCase{"_${a.#}", {{"_${a.#}", "a", "#"}}},
        ScanCase{"_${a.#b} _${1a} _${a-b} _${ a} _${a.} _${a..b} ${a} _{a}", {}},
        ScanCase{"_${x} and _${x} again", {{"_${x}", "<null>", "x"}}},
        ScanCase{"_${x} _${x.y}", {{"_${x.y}", "x", "y"}, {"_${x}", "<null>", "x"}}},
        ScanCase{"abc_${v}def", {{"_${v}", "<null>", "v"}}},
        ScanCase{"_${_u.1.x_2}", {{"_${_u.1.x_2}", "_u", "1.x_2"}}},
        ScanCase{"__${a}}", {{"_${a}", "<null>", "a"}}},
        ScanCase{"no references here", {}}, ScanCase{"", {}}));

// The cap counts matches in text order: of 300 distinct references only v0 to v249 are listed.
TEST(ExpressionTest, TakesAtMost250Matches) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "_${v" + std::to_string(i) + "} ";
  std::vector<Reference> found = scan(text.c_str());
  ASSERT_EQ(found.size(), 250u);
  auto named = [&found](const std::string& original) {
    for (const Reference& reference : found) {
      if (reference.original == original) return true;
    }
    return false;
  };
  EXPECT_TRUE(named("_${v249}"));
  EXPECT_FALSE(named("_${v250}"));

  // Repeats count as matches: 250 matches of two names list two.
  std::string repeated;
  // Each early round adds two matches, so the 250 are used up by round 125 and _${c} is never
  // reached.
  for (int i = 0; i < 300; ++i) repeated += i < 250 ? "_${a}_${b}" : "_${c}";
  EXPECT_EQ(scan(repeated.c_str()).size(), 2u);
}

TEST(ExpressionTest, LoadAndScanWithoutText) {
  // A null text gives no expression, and scanning with no text set finds nothing.
  EXPECT_EQ(OrvaneExpression::load(nullptr), nullptr);
  OrvaneExpression expression;
  EXPECT_FALSE(expression.findVariable());
  expression.setExpression("_${a}");
  EXPECT_TRUE(expression.findVariable());
  EXPECT_TRUE(expression.findVariable());  // a second scan keeps the first entries
  EXPECT_EQ(expression.getVariables().size(), 1u);
  EXPECT_STREQ(expression.getExpression(), "_${a}");
}

TEST(ExpressionTest, ExceptionKeepsTheFormattedMessage) {
  OrvaneExtensionException exception(500, "Failure on %s", "load expression");
  EXPECT_STREQ(exception.what(), "Failure on load expression");
  std::string longText(5000, 'x');
  OrvaneExtensionException cut(500, "%s", longText.c_str());
  // The formatted message is cut to 4095 characters.
  EXPECT_EQ(std::string(cut.what()).size(), 4095u);
}
