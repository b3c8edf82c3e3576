#ifndef ORVANE_PLAYER_ORVANEAGISTEP_H
#define ORVANE_PLAYER_ORVANEAGISTEP_H

#include <cstddef>
#include <memory>
#include <string>

#include "agi/AbstractXmlParser.h"
#include "agi/OwnedText.h"
#include "data/OrvaneAgiRESTFul.h"
#include "player/OrvaneAgiOptions.h"

class OrvaneAgiDataSource;
class OrvaneAgiPlayerMapperImpl;

// One step of a step block: what it does (its StepType), the attributes its
// type reads, an optional menu and the HTTP request of a rest step.
class OrvaneAgiStep final : public AbstractXmlParser {
 public:
  OrvaneAgiStep();
  OrvaneAgiStep(const OrvaneAgiStep&) = delete;
  OrvaneAgiStep& operator=(const OrvaneAgiStep&) = delete;

  bool loadFromXML(xmlNodePtr node) override;
  bool toXML(const char* path) override;

  // Runs the step through the player; false when it failed (the failure's
  // message has then been written on the verbose channel).
  bool execute(OrvaneAgiPlayerMapperImpl* mapper);

  // The date and time values that menus may test ("#week::now" ...): true
  // and the value in `buffer` when `text` is one of them.
  static bool solveReservedVariable(const char* text, char* buffer, size_t size);

  int getType() const;
  void setType(int type);
  void setType(const char* type);
  int getSpeakFormat() const;
  void setSpeakFormat(int format);
  void setSpeakFormat(const char* format);
  const char* getTypeString() const;
  void setTypeString(const char* typeString);
  const char* getVariable() const;
  void setVariable(const char* variable);
  const char* getContent() const;
  void setContent(const char* content);
  const char* getName() const;
  void setName(const char* name);
  const char* getAudio() const;
  void setAudio(const char* audio);
  const char* getField() const;
  void setField(const char* field);
  const char* getTo() const;
  void setTo(const char* to);
  const char* getVerbose() const;
  void setVerbose(const char* verbose);
  const char* getDataSource() const;
  void setDataSource(const char* dataSource);
  int getTimeout() const;
  void setTimeout(int timeout);
  void setTimeout(const char* timeout);
  int getAttempts() const;
  void setAttempts(int attempts);
  void setAttempts(const char* attempts);
  const char* getExtension() const;
  void setExtension(const char* extension);
  const char* getContext() const;
  void setContext(const char* context);
  const char* getPriority() const;
  void setPriority(const char* priority);
  const char* getChannel() const;
  void setChannel(const char* channel);
  const char* getOutput() const;
  void setOutput(const char* output);
  const char* getCollection() const;
  void setCollection(const char* collection);
  const char* getKey() const;
  void setKey(const char* key);
  int getPosition() const;
  void setPosition(int position);
  void setPosition(const char* position);
  int getLength() const;
  void setLength(int length);
  void setLength(const char* length);
  OrvaneAgiOptions* getOptions() const;
  // Takes ownership and deletes the menu held before.
  void setOptions(OrvaneAgiOptions* options);
  OrvaneAgiRESTFul* getRest() const;
  // Takes ownership and deletes the request held before.
  void setRest(OrvaneAgiRESTFul* rest);

 private:
  bool loadChild(xmlNodePtr child);
  // The "method" and "url" attributes, which describe the step's request.
  void setRestMethod(const char* method);
  void setRestUrl(const char* url);
  void run(OrvaneAgiPlayerMapperImpl* mapper, bool& result);
  bool executeQuery(OrvaneAgiPlayerMapperImpl* mapper);
  bool executeRest(OrvaneAgiPlayerMapperImpl* mapper);
  // The REST data source of a count or extract step (`kind`), after the
  // checks both make.
  OrvaneAgiDataSource* collectionSource(OrvaneAgiPlayerMapperImpl* mapper, const char* kind);
  bool executeCount(OrvaneAgiPlayerMapperImpl* mapper);
  bool executeExtract(OrvaneAgiPlayerMapperImpl* mapper);
  void executeIncrement(OrvaneAgiPlayerMapperImpl* mapper, int delta, const char* missing);
  std::string resolve(OrvaneAgiPlayerMapperImpl* mapper, const char* text);

  int type_;
  int speakFormat_;
  OwnedText typeString_;
  OwnedText variable_;
  OwnedText content_;
  OwnedText name_;
  OwnedText audio_;
  OwnedText field_;
  OwnedText to_;
  OwnedText verbose_;
  OwnedText dataSource_;
  int timeout_;
  int attempts_;
  OwnedText extension_;
  OwnedText context_;
  OwnedText priority_;
  OwnedText channel_;
  OwnedText output_;
  OwnedText collection_;
  OwnedText key_;
  int position_;
  int length_;
  std::unique_ptr<OrvaneAgiOptions> options_;
  std::unique_ptr<OrvaneAgiRESTFul> rest_;
};

#endif
