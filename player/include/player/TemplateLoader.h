#ifndef ORVANE_PLAYER_TEMPLATELOADER_H
#define ORVANE_PLAYER_TEMPLATELOADER_H

#include "player/OrvaneAgiTemplate.h"

// Finds a template file by name and reads it. One instance per process,
// created by getInstance and deleted by the program at the end of the run.
class TemplateLoader final {
 public:
  static TemplateLoader* getInstance();
  ~TemplateLoader();
  TemplateLoader(const TemplateLoader&) = delete;
  TemplateLoader& operator=(const TemplateLoader&) = delete;

  // A new template read from the file the name leads to, or NULL when it
  // cannot be found, read or is not a valid template (nothing is written).
  // The caller owns the result.
  OrvaneAgiTemplate* fromXml(const char* name);

 private:
  TemplateLoader();

  static TemplateLoader* instance;
};

#endif
