/*
 * Finds the references of the form _${name} or _${group.field...} in an expression text. It makes
 * one OrvaneVariable per distinct reference, keyed by that reference's text. The reference pattern
 * is compiled once per process and shared by every expression. load builds an expression and
 * returns null when the text is null or the pattern cannot be used.
 */
#include "data/OrvaneExpression.h"

#include <regex.h>

#include <memory>
#include <string>

#include "data/OrvaneExtensionException.h"
#include "data/OrvaneVariable.h"

namespace {

// "_${", a name, any number of "." segments (a word or a single "#"), "}".
const char* const kReferencePattern =
    "(_\\$\\{([a-zA-Z_][a-zA-Z_0-9]*){1}(\\.{1}([a-zA-Z0-9_]+|[#]{1}))*\\})";

const int kMaximumReferences = 250;

// The reference pattern, compiled on first use and kept for the life of the
// process; NULL when it does not compile.
const regex_t* referencePattern() {
  // A function-local static is built once, even across threads. A failed compile is remembered and
  // never retried.
  struct Compiled {
    Compiled() { usable = regcomp(&regex, kReferencePattern, REG_EXTENDED) == 0; }
    regex_t regex;
    bool usable = false;
  };
  static const Compiled compiled;
  return compiled.usable ? &compiled.regex : nullptr;
}

}  // namespace

const char* OrvaneExpression::getExpression() const { return expression_.get(); }

void OrvaneExpression::setExpression(const char* expression) { expression_.set(expression); }

OrvaneExpression::Variables& OrvaneExpression::getVariables() { return variables_; }

bool OrvaneExpression::findVariable() {
  if (expression_.isNull()) return false;
  const regex_t* regex = referencePattern();
  if (regex == nullptr) return false;

  const char* rest = expression_.get();
  // At most 250 matches are examined, repeats included, and any later references are ignored.
  for (int found = 0; found < kMaximumReferences; ++found) {
    regmatch_t match;
    // Later scans start mid-text, so REG_NOTBOL keeps "beginning of line" from matching there.
    if (regexec(regex, rest, 1, &match, found == 0 ? 0 : REG_NOTBOL) != 0) break;
    std::string original(rest + match.rm_so, static_cast<size_t>(match.rm_eo - match.rm_so));
    rest += match.rm_eo;
    // The first variable made for a reference text is kept.
    if (variables_.count(original) != 0) continue;

    // The name lies between "_${" and the closing "}".
    std::string name = original.substr(3, original.size() - 4);
    auto variable = std::make_unique<OrvaneVariable>();
    variable->setOriginal(original.c_str());
    std::string::size_type dot = name.find('.');
    if (dot == std::string::npos) {
      variable->setField(name.c_str());
    } else {
      variable->setGroup(name.substr(0, dot).c_str());
      variable->setField(name.substr(dot + 1).c_str());
    }
    variables_[original] = std::move(variable);
  }
  // Returns true even when the text holds no reference.
  return true;
}

OrvaneExpression* OrvaneExpression::load(const char* text) {
  if (text == nullptr) return nullptr;
  auto expression = std::make_unique<OrvaneExpression>();
  try {
    expression->setExpression(text);
    if (!expression->findVariable()) throw OrvaneExtensionException(500, "Failure on load expression");
  } catch (const OrvaneExtensionException&) {
    return nullptr;
  }
  return expression.release();
}
