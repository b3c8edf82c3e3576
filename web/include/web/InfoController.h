#ifndef ORVANE_WEB_INFOCONTROLLER_H
#define ORVANE_WEB_INFOCONTROLLER_H

#include <memory>
#include <string>

#include "agi/OwnedText.h"
#include "web/Call.h"
#include "web/Manager.h"

class OrvaneAgiDataSourceResult;

// Answers questions about one past call through the stored procedures of
// the call-information database named in the Manager, and finds the call's
// recording in the recordings directory. Failures are written to standard
// error ("InfoController: " and the reason) and answered with NULL.
class InfoController final {
 public:
  static const size_t MAX_ID = 128;

  // The call, or NULL when there is no answer. Its path is set only for a
  // recording with a name: an empty one (how PostgreSQL reads an SQL NULL)
  // counts as none, though the record keeps it.
  static std::unique_ptr<Call> getInfo(const Manager* manager, const char* id);
  // The "audio" path the recording procedure gives, or NULL, also for an
  // empty one.
  static OwnedText getRecordFile(const Manager* manager, const char* id);
  // The name of the first file in the recordings directory that is an
  // automatic recording of the call's id (isAutoRecordingOf), or NULL.
  static OwnedText getAutoMonitor(const Manager* manager, const Call* call);

  // A call id: letters, digits, '.', '_' and '-', 1 to MAX_ID characters.
  static bool isValidId(const char* id);
  // A database or procedure name: a letter or '_', then letters, digits
  // and '_', at most 64 characters.
  static bool isIdentifier(const char* name);
  // Whether the file `name` is an automatic recording of the call `id`:
  // the name starts with "auto" and the whole id stands right before the
  // '.' of its extension (the last '.'), either at the name's start or
  // after a character that is neither a letter, a digit nor '.'. The id
  // 1797399999.7 owns auto-20261215-1797399999.7.wav; 7, 99999.7 and
  // 1797399999 do not.
  static bool isAutoRecordingOf(const std::string& name, const std::string& id);
  // The real path of `path` when it names a regular file inside the
  // directory `directory` (both resolved); NULL otherwise, and always for
  // an empty directory.
  static OwnedText resolveRecording(const char* directory, const char* path);

 private:
  static std::unique_ptr<OrvaneAgiDataSourceResult> runProcedure(const Manager* manager,
                                                                const char* id,
                                                                const char* procedure,
                                                                const char* missing);
};

#endif
