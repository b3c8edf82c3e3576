#include "data/OrvaneVariable.h"

#include <cstdlib>

#include "OwnedText.h"

OrvaneVariable::OrvaneVariable() = default;

OrvaneVariable::~OrvaneVariable() {
  std::free(original_);
  std::free(field_);
  std::free(group_);
}

const char* OrvaneVariable::getOriginal() const { return original_; }
void OrvaneVariable::setOriginal(const char* original) { replaceOwnedText(original_, original); }
const char* OrvaneVariable::getField() const { return field_; }
void OrvaneVariable::setField(const char* field) { replaceOwnedText(field_, field); }
const char* OrvaneVariable::getGroup() const { return group_; }
void OrvaneVariable::setGroup(const char* group) { replaceOwnedText(group_, group); }
