/*
 * Getters and setters for three text members; each getter returns the member's own pointer, and
 * each setter passes its argument to that member's set().
 */
#include "data/OrvaneVariable.h"

const char* OrvaneVariable::getOriginal() const { return original_.get(); }
void OrvaneVariable::setOriginal(const char* original) { original_.set(original); }
const char* OrvaneVariable::getField() const { return field_.get(); }
void OrvaneVariable::setField(const char* field) { field_.set(field); }
const char* OrvaneVariable::getGroup() const { return group_.get(); }
void OrvaneVariable::setGroup(const char* group) { group_.set(group); }
