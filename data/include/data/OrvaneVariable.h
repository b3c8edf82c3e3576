#ifndef ORVANE_DATA_ORVANEVARIABLE_H
#define ORVANE_DATA_ORVANEVARIABLE_H

#include "agi/OwnedText.h"

// One _${group.field} reference found in a text: the reference as written,
// the part of its name after the first dot (or the whole name) and the part
// before it (or NULL).
class OrvaneVariable final {
 public:

  const char* getOriginal() const;
  void setOriginal(const char* original);
  const char* getField() const;
  void setField(const char* field);
  const char* getGroup() const;
  void setGroup(const char* group);

 private:
  OwnedText original_;
  OwnedText field_;
  OwnedText group_;
};

#endif
