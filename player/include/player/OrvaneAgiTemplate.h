#ifndef ORVANE_PLAYER_ORVANEAGITEMPLATE_H
#define ORVANE_PLAYER_ORVANEAGITEMPLATE_H

#include <map>
#include <memory>
#include <string>

#include "agi/AbstractXmlParser.h"
#include "agi/OwnedText.h"
#include "data/OrvaneAgiDataSource.h"
#include "player/OrvaneAgiSteps.h"

// A loaded template: its settings, data sources and step blocks, all owned.
class OrvaneAgiTemplate final : public AbstractXmlParser {
 public:
  typedef std::map<std::string, std::unique_ptr<OrvaneAgiDataSource>> DataSources;
  typedef std::map<std::string, std::unique_ptr<OrvaneAgiSteps>> StepBlocks;

  OrvaneAgiTemplate() = default;
  OrvaneAgiTemplate(const OrvaneAgiTemplate&) = delete;
  OrvaneAgiTemplate& operator=(const OrvaneAgiTemplate&) = delete;

  bool loadFromXML(xmlNodePtr node) override;
  bool toXML(const char* path) override;
  bool loadSoundDirFromXml(xmlNodePtr node);
  bool loadLanguageFromXml(xmlNodePtr node);
  bool loadContextFromXml(xmlNodePtr node);

  const char* getFilename() const;
  void setFilename(const char* filename);
  const char* getSoundDir() const;
  void setSoundDir(const char* soundDir);
  const char* getLanguage() const;
  void setLanguage(const char* language);
  const char* getContext() const;
  void setContext(const char* context);

  // The data sources, still owned by the template.
  DataSources& getDataSources();
  // Replaces the data sources by those of `dataSources`, deleting the ones
  // held before; NULL entries are skipped.
  void setDataSources(DataSources dataSources);
  OrvaneAgiSteps* getSteps(const char* id) const;
  OrvaneAgiDataSource* getDataSource(const char* alias) const;

 private:
  bool loadSingleValue(xmlNodePtr node, const char* attributeName, void (OrvaneAgiTemplate::*setter)(const char*));
  bool loadDataSources(xmlNodePtr node);
  bool loadSteps(xmlNodePtr node);

  OwnedText filename_;
  OwnedText soundDir_;
  OwnedText language_;
  OwnedText context_;
  DataSources dataSources_;
  StepBlocks steps_;
};

#endif
