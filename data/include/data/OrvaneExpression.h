#ifndef ORVANE_DATA_ORVANEEXPRESSION_H
#define ORVANE_DATA_ORVANEEXPRESSION_H

#include <map>
#include <memory>
#include <string>

#include "agi/OwnedText.h"
#include "data/OrvaneVariable.h"

// Scans a text for _${name} and _${group.field...} references and lists
// each distinct one (by its written form) as an owned OrvaneVariable. At most
// 250 references are taken from one text.
class OrvaneExpression final {
 public:
  typedef std::map<std::string, std::unique_ptr<OrvaneVariable>> Variables;

  const char* getExpression() const;
  void setExpression(const char* expression);
  // The map, still owned by the expression.
  Variables& getVariables();
  // Scans the text; false without a text.
  bool findVariable();

  // A new scanned expression over a copy of the text (the caller deletes
  // it); NULL for a NULL text or a failed scan.
  static OrvaneExpression* load(const char* text);

 private:
  Variables variables_;
  OwnedText expression_;
};

#endif
