#ifndef ORVANE_MODULE_CALLMARKS_H
#define ORVANE_MODULE_CALLMARKS_H

#include <map>
#include <string>

#include "agi/OrvaneAgiImpl.h"
#include "module/IModuleIvr.h"

// The labels of one call: mark name to value, both case-sensitive, any text
// (the empty one included). Marks come from "mark::NAME:VALUE" arguments,
// from the AGI environment entries "var1" to "var9" and from the call flow;
// nothing removes a mark.
class CallMarks final {
 public:
  typedef std::map<std::string, std::string> Map;

  // Inserts the pair or overwrites the value of an existing name. A NULL
  // name or value sets nothing.
  void setMark(const char* name, const char* value);
  void setMark(const std::string& name, const std::string& value);
  // The value of a mark, or NULL when the call has no such mark.
  const char* getMark(const char* name) const;
  const Map& getMarks() const;

  // Turns a text holding "mark::NAME:VALUE" into a mark: the name runs from
  // the first "::" of the text to the next ':', the value is everything
  // after that ':'. Any other text, and NULL, is ignored. True when a mark
  // was set.
  bool readArgument(const char* argument);
  // The start marks of a call: "state" becomes "ready", then the AGI
  // environment entries "var1", "var2", ... up to the first missing one (at
  // most "var9") are handed to the module's onReadArgument.
  void loadMark(OrvaneAgiImpl& agi, IModuleIvr& module);

 private:
  Map marks_;
};

#endif
