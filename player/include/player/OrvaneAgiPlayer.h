#ifndef ORVANE_PLAYER_ORVANEAGIPLAYER_H
#define ORVANE_PLAYER_ORVANEAGIPLAYER_H

#include <pthread.h>

#include <map>
#include <string>

#include "agi/DebuggerToolsImpl.h"
#include "agi/OrvaneAgiImpl.h"
#include "agi/OwnedText.h"
#include "player/OrvaneAgiPlayerMapperImpl.h"
#include "player/OrvaneAgiTemplate.h"

// Plays a template on one call: keeps the call's variables, runs the step
// blocks pass by pass, follows redirects and failure blocks, and writes the
// data sources' notices on the AGI verbose channel. It owns neither the
// template nor the AGI object.
class OrvaneAgiDataSourceResult;

class OrvaneAgiPlayer final : public OrvaneAgiPlayerMapperImpl, public DebuggerToolsImpl {
 public:
  OrvaneAgiPlayer();
  ~OrvaneAgiPlayer();
  OrvaneAgiPlayer(const OrvaneAgiPlayer&) = delete;
  OrvaneAgiPlayer& operator=(const OrvaneAgiPlayer&) = delete;

  void setCurrentAttempt(int attempt) override;
  bool exportVariable(const char* name, const char* value) override;
  bool setVariable(const char* name, bool value) override;
  bool setVariable(const char* name, long value) override;
  bool setVariable(const char* name, int value) override;
  bool setVariable(const char* name, const char* value) override;
  bool logger(const char* output, const char* content) override;
  const char* getDefaultContextJump() override;
  const char* getVariableValue(const char* name) override;
  const char* getVariableValue(const char* group, const char* field) override;
  bool holdsNul(const char* group, const char* field) override;
  const char* getSoundDir() override;
  bool playback(const char* file) override;
  bool background(const char* file) override;
  bool dial(const char* dialString) override;
  bool jump(const char* label) override;
  void redirect(const char* id) override;
  bool goTo(const char* context, const char* extension, const char* priority) override;
  bool transfer(const char* target) override;
  void hangup() override;
  bool answer() override;
  void terminate() override;
  bool sayDigits(const char* digits) override;
  bool sayNumber(const char* number) override;
  bool sayTime(const char* time) override;
  OrvaneAgiDataSource* getDataSources(const char* alias) override;
  bool resolveVariable(const char* text, std::string& out) override;
  char* input(const char* name, int maximum, int timeout, const char* prompt, int attempts) override;
  bool getDtmf(std::string& out, int maximum, int timeout, char terminator) override;
  void verbose(const char* format, ...) override ORVANE_PRINTF(2, 3);
  void notice(const char* text) override;

  // Plays the template's block "main" on the call; its result.
  bool execute(OrvaneAgiImpl* agi, OrvaneAgiTemplate* agiTemplate);
  // Runs a block and every block it hands the call over to; the result of
  // the last one. A run starts at most 100000 passes and hand-overs in all.
  bool execute(OrvaneAgiSteps* steps);
  bool setLanguage(const char* language);
  bool loadAsteriskVariables();
  // The result a data source keeps under `group`, at the current attempt's
  // index, or NULL.
  OrvaneAgiDataSourceResult* resultOf(const char* group);
  const char* getVariableFromDataSource(const char* group, const char* field);
  void setCurrentStepIndex(int index);
  int getCurrentStepIndex();
  int getNexCurrentStepIndex(int& index);
  void setCurrentRedirect(const char* id);
  const char* getCurrentRedirect() const;
  static void findAndReplaceAll(std::string& text, const std::string& from, const std::string& to);

 private:
  bool runBlock(OrvaneAgiSteps* steps, OrvaneAgiSteps*& next);
  bool prepareLoop(OrvaneAgiSteps* steps);
  bool loadLoopElement(OrvaneAgiSteps* steps, int index);
  // Looks up the block a running block hands over to (a redirect or its
  // failure block) and sets `next` to it. A missing block, or the running
  // block itself, is reported with `failureLine` first.
  void handOver(OrvaneAgiSteps* steps, const std::string& failureLine, const std::string& target,
                OrvaneAgiSteps*& next);
  // Counts one pass or hand-over of the run. At the run's bound it writes
  // the limit line instead and gives false: the pass or hand-over does not
  // happen and the run ends with false.
  bool countWork();

  pthread_mutex_t mutex_;
  std::map<std::string, std::string> variables_;
  int currentAttempt_ = 0;
  OwnedText currentRedirect_;
  const char* stepIndexVariable_ = nullptr;
  bool stepIndexChanged_ = false;
  OrvaneAgiTemplate* template_ = nullptr;
  OrvaneAgiImpl* agi_ = nullptr;
  int work_ = 0;
};

#endif
