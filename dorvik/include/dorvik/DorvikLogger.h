#ifndef ORVANE_DORVIK_DORVIKLOGGER_H
#define ORVANE_DORVIK_DORVIKLOGGER_H

#include <memory>

#include "agi/OrvaneAgiImpl.h"
#include "agi/OwnedText.h"

// The process-wide reporter of call events: a module configures it once at
// the start of its call flow, then every event is one POST of a call-event
// record to the service's "/service/v1/logger". Reporting never interrupts
// the call: failures are written on the AGI verbose channel and end there.
class DorvikLogger final {
 public:
  // The one logger of the process, created with every field absent on the
  // first call and kept until the process ends.
  static DorvikLogger& getInstance();

  ~DorvikLogger();
  DorvikLogger(const DorvikLogger&) = delete;
  DorvikLogger& operator=(const DorvikLogger&) = delete;

  // Replaces the six fields in this order; NULL clears a field.
  void configure(const char* moduleName, const char* baseUri, const char* accessToken,
                 const char* callerId, const char* uniqueId, const char* channel);
  void setModuleName(const char* moduleName);
  void setBaseUri(const char* baseUri);
  void setAccessToken(const char* accessToken);
  void setCallerId(const char* callerId);
  void setUniqueId(const char* uniqueId);
  void setChannel(const char* channel);
  const char* getModuleName() const;

  // Sends one call event; a NULL data text leaves its member out.
  void logger(OrvaneAgiImpl& agi, const char* destination, const char* eventType,
              const char* data1 = nullptr, const char* data2 = nullptr, const char* data3 = nullptr,
              const char* data4 = nullptr, const char* data5 = nullptr);

 private:
  DorvikLogger();

  static std::unique_ptr<DorvikLogger> instance;

  OwnedText moduleName_;
  OwnedText baseUri_;
  OwnedText accessToken_;
  OwnedText callerId_;
  OwnedText uniqueId_;
  OwnedText channel_;
};

#endif
