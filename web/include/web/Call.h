#ifndef ORVANE_WEB_CALL_H
#define ORVANE_WEB_CALL_H

#include "agi/OwnedText.h"

// One past call as the call-information procedure describes it, with its
// recording. Texts are NULL until set; getters hand out texts the call
// keeps owning.
class Call final {
 public:
  Call() = default;
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  // Greater than 0 when the call is known.
  int getFound() const { return found_; }
  void setFound(int found) { found_ = found; }
  int getDuration() const { return duration_; }
  void setDuration(int duration) { duration_ = duration; }
  // A CallDisposition code.
  int getDisposition() const { return disposition_; }
  void setDisposition(int disposition) { disposition_ = disposition; }

  const char* getId() const { return id_.get(); }
  void setId(const char* text) { id_.set(text); }
  const char* getDateStart() const { return dateStart_.get(); }
  void setDateStart(const char* text) { dateStart_.set(text); }
  const char* getSource() const { return source_.get(); }
  void setSource(const char* text) { source_.set(text); }
  const char* getDestination() const { return destination_.get(); }
  void setDestination(const char* text) { destination_.set(text); }
  // File name of the recording.
  const char* getRecord() const { return record_.get(); }
  void setRecord(const char* text) { record_.set(text); }
  const char* getUniqueId() const { return uniqueId_.get(); }
  void setUniqueId(const char* text) { uniqueId_.set(text); }
  // Full path of the recording.
  const char* getPath() const { return path_.get(); }
  void setPath(const char* text) { path_.set(text); }

 private:
  int found_ = 0;
  int duration_ = 0;
  int disposition_ = 0;
  OwnedText id_;
  OwnedText dateStart_;
  OwnedText source_;
  OwnedText destination_;
  OwnedText record_;
  OwnedText uniqueId_;
  OwnedText path_;
};

#endif
