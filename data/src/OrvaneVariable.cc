#include "data/OrvaneVariable.h"

#include <cstdlib>

#include "agi/StringTools.h"

OrvaneVariable::OrvaneVariable() = default;

OrvaneVariable::~OrvaneVariable() {
  std::free(original_);
  std::free(field_);
  std::free(group_);
}

const char* OrvaneVariable::getOriginal() const { return original_; }
void OrvaneVariable::setOriginal(const char* original) { StringTools::assign(original_, original); }
const char* OrvaneVariable::getField() const { return field_; }
void OrvaneVariable::setField(const char* field) { StringTools::assign(field_, field); }
const char* OrvaneVariable::getGroup() const { return group_; }
void OrvaneVariable::setGroup(const char* group) { StringTools::assign(group_, group); }
