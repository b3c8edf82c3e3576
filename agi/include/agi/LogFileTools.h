#ifndef ORVANE_AGI_LOGFILETOOLS_H
#define ORVANE_AGI_LOGFILETOOLS_H

class OrvaneAgiImpl;

// Appending to the files that programs log to (debug files, template
// logger steps).
class LogFileTools final {
 public:
  // Appends `content` as it is to the file at `path`, created when missing.
  // A failure to open or to write (a full disk shows only when the file is
  // closed) is reported on the AGI object's verbose channel, when there is
  // one, and gives false. A file that cannot be opened is also named, with
  // the reason, in one line on standard error.
  static bool append(OrvaneAgiImpl* agi, const char* path, const char* content);
};

#endif
