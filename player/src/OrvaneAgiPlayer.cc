/*
 * Runs a template on a call and acts as the mapper its steps and menus use. execute(agi, template)
 * holds the mutex for the whole run, stores the call and template, copies the call's channel
 * variables into the player's variable map and runs the "main" block. Blocks then follow one
 * another through redirects and failure blocks. Variables live in a map of texts, which
 * getVariableValue also fills from the call on first read; data source fields are reached through
 * the template's sources. Call operations forward to the AGI object and fail or do nothing when
 * none is set.
 */
#include "player/OrvaneAgiPlayer.h"

#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

#include "MutexGuard.h"
#include "OrEmpty.h"
#include "ReferenceResolver.h"
#include "agi/LogFileTools.h"
#include "agi/NumberTools.h"
#include "agi/OrvaneAgiException.h"
#include "agi/StringTools.h"
#include "data/OrvaneAgiDataSource.h"
#include "data/OrvaneAgiDataSourceResult.h"

namespace {

// Read once per run by loadAsteriskVariables and stored as player variables; names the call does
// not provide are skipped.
const char* const kAsteriskVariables[] = {
    "agi_request",  "agi_channel",     "agi_type",        "agi_uniqueid",    "agi_version",
    "agi_callerid", "agi_calleridname", "agi_callingpres", "agi_callingani2", "agi_callington",
    "agi_callingtns", "agi_dnid",      "agi_rdnis",       "agi_context",     "agi_extension",
    "agi_priority", "agi_enhanced",    "agi_accountcode", "agi_threadid"};

// Passes started and hand-overs made in one run, at most: a template cannot
// keep a call's process busy without end.
const int kMaximumWork = 100000;

}  // namespace

OrvaneAgiPlayer::OrvaneAgiPlayer() { pthread_mutex_init(&mutex_, nullptr); }

OrvaneAgiPlayer::~OrvaneAgiPlayer() { pthread_mutex_destroy(&mutex_); }

// ---------------------------------------------------------------------------
// Running a template

bool OrvaneAgiPlayer::execute(OrvaneAgiImpl* agi, OrvaneAgiTemplate* agiTemplate) {
  // The lock spans the whole run because template_, agi_, work_ and the variable map are member
  // state. variables_ is not cleared here, so values from an earlier run on this player stay
  // visible.
  MutexGuard guard(mutex_);
  template_ = agiTemplate;
  agi_ = agi;
  work_ = 0;
  if (agi_ != nullptr) agi_->verbose("Asterisk variables");
  loadAsteriskVariables();
  if (agi_ != nullptr) agi_->verbose("Loading steps");
  if (template_ != nullptr && template_->getLanguage() != nullptr) setLanguage(template_->getLanguage());
  OrvaneAgiSteps* main = template_ != nullptr ? template_->getSteps("main") : nullptr;
  if (main == nullptr) {
    if (agi_ != nullptr) {
      agi_->verbose("Steps \"main\" not found, please set the id=\"main\" in your start step");
    }
    return false;
  }
  return execute(main);
}

bool OrvaneAgiPlayer::execute(OrvaneAgiSteps* steps) {
  // A hand-over to another block (a redirect or a failure block) abandons the
  // running block for good: the next block runs in this loop, never as a
  // nested call, so blocks may hand over to each other without limit.
  bool result = false;
  while (steps != nullptr) {
    OrvaneAgiSteps* next = nullptr;
    result = runBlock(steps, next);
    steps = next;
  }
  // The result is that of the last block run. It is true only when that block finished its passes
  // with no failure block, or when the call was terminated.
  return result;
}

// Runs one block pass by pass. Each pass runs every step in order; then the index moves on, and
// passes stop once it reaches the lessThan value. With content 0 and lessThan "3", passes run for
// indexes 0, 1 and 2. At least one pass always runs. next is set only on a hand-over.
bool OrvaneAgiPlayer::runBlock(OrvaneAgiSteps* steps, OrvaneAgiSteps*& next) {
  next = nullptr;
  const char* id = orEmpty(steps->getId());
  int index = steps->getContent();
  stepIndexVariable_ = steps->getVariable();
  setCurrentStepIndex(index);
  // Clears a redirect left by the previous block, so it does not hand over again at the first
  // step.
  setCurrentRedirect(nullptr);

  // A loop block first counts its collection into <id>_loop_length. A failed count ends the block
  // with no hand-over.
  if (steps->getLoop() != nullptr && !prepareLoop(steps)) return false;
  // During a pass __attempt__ holds the one-based pass number, such as 1 for index 0.
  setVariable("__attempt__", index);

  do {
    if (!countWork()) return false;
    // A loop block loads the collection element at the pass index before its steps run.
    if (steps->getLoop() != nullptr && !loadLoopElement(steps, index)) return false;
    // currentAttempt_ selects the row of a data source result that this pass's steps read, through
    // resultOf.
    setCurrentAttempt(index);
    setVariable("__attempt__", NumberTools::saturatingAdd(index, 1));

    const OrvaneAgiSteps::Steps& list = steps->getSteps();
    for (size_t position = 0; position < list.size(); ++position) {
      OrvaneAgiStep* step = list[position].get();
      const char* typeString = orEmpty(step->getTypeString());
      const int number = static_cast<int>(position);
      verbose("Starting player steps: %s:%d(%s) attempt: %d", id, number, typeString, index);
      // A failed step does not stop the pass. The failure line numbers steps from 1, while the
      // starting line numbers them from 0.
      if (!step->execute(this)) verbose("Failure on execute step: [%s:%d](%s)", id, number + 1, typeString);
      // Once the call is terminated, for instance by goTo or hangup, the run ends at once and
      // reports success. No failure block runs.
      if (agi_ != nullptr && agi_->isTerminated()) return true;
      // A redirect set by a step ends the block right after that step. The remaining steps and the
      // failure block are skipped.
      if (!currentRedirect_.isNull()) {
        char failureLine[4096];
        std::snprintf(failureLine, sizeof(failureLine), "Failure on execute step: [%s:%d](%s)", id,
                      number + 1, typeString);
        handOver(steps, failureLine, currentRedirect_.str(), next);
        return false;
      }
    }

    std::string limitText;
    // The limit is resolved again after every pass, so a _${...} reference in lessThan can change
    // it between passes.
    resolveVariable(steps->getLessThan(), limitText);
    const int limit = NumberTools::toInt(limitText.c_str());
    getNexCurrentStepIndex(index);
    if (index >= limit) break;
  } while (true);

  // When a failure block is set it runs next, and this block reports false even though all its
  // passes ran.
  const char* failure = steps->getFailure();
  if (failure == nullptr) return true;
  handOver(steps, std::string("Failure on execute step: [") + id + "](failure)", failure, next);
  return false;
}

// Looks up the target block and sets next. A missing target is logged and ends the run, and so
// does reaching the work limit. A block that hands over to itself logs the loop message, but next
// still points at it, so it runs again until kMaximumWork stops it.
void OrvaneAgiPlayer::handOver(OrvaneAgiSteps* steps, const std::string& failureLine,
                               const std::string& target, OrvaneAgiSteps*& next) {
  next = template_ != nullptr ? template_->getSteps(target.c_str()) : nullptr;
  if (next == nullptr) {
    verbose("%s", failureLine.c_str());
    verbose("Failure on redirect to %s", target.c_str());
  } else if (!countWork()) {
    next = nullptr;
  } else if (next == steps) {
    verbose("%s", failureLine.c_str());
    verbose("Failure on execute redirect: loop detected");
  }
}

// Counts one pass or hand-over. From kMaximumWork on, each further call is refused, which ends the
// run.
bool OrvaneAgiPlayer::countWork() {
  if (work_ >= kMaximumWork) {
    verbose("Failure on execute steps: limit of %d passes and hand-overs reached", kMaximumWork);
    return false;
  }
  ++work_;
  return true;
}

bool OrvaneAgiPlayer::prepareLoop(OrvaneAgiSteps* steps) {
  const char* id = orEmpty(steps->getId());
  if (steps->getDataSource() == nullptr || steps->getLoopVariable() == nullptr) {
    verbose("Failure on execute steps: [%s](failure), because loop is defined but data-source or "
            "loop-variable is not defined",
            id);
    return false;
  }
  // For block id "menu" the variable is "menu_loop_length"; snprintf cuts longer names at 1023
  // characters.
  char name[1024];
  std::snprintf(name, sizeof(name), "%s_loop_length", id);
  // The count runs as a temporary step, so it gets the same data source checks as a count step in
  // a template.
  OrvaneAgiStep count;
  count.setType("count");
  count.setDataSource(steps->getDataSource());
  count.setCollection(steps->getLoop());
  count.setVariable(name);
  if (!count.execute(this)) {
    verbose("Failure on execute steps: [%s](failure), because can not resolve loop data-source (%s) loop (%s)",
            id, steps->getDataSource(), steps->getLoop());
    return false;
  }
  return true;
}

// Fetches element index of the loop collection from the block's REST data source and stores it as
// a JSON result under the loop variable's name. Any exception is logged and ends the block.
bool OrvaneAgiPlayer::loadLoopElement(OrvaneAgiSteps* steps, int index) {
  const char* id = orEmpty(steps->getId());
  try {
    OrvaneAgiDataSource* source = getDataSources(steps->getDataSource());
    if (source == nullptr) {
      throw OrvaneAgiException(500,
                               "Failure on execute steps: [%s](failure), because can not resolve loop "
                               "data-source (%s) loop (%s)",
                               id, orEmpty(steps->getDataSource()), steps->getLoop());
    }
    if (source->getType() != DataSourceRest) {
      throw OrvaneAgiException(404, "DataSource %s is not a restful count",
                               orEmpty(source->getAlias()));
    }
    std::string element;
    if (!source->extractResultRESTFul(steps->getLoop(), index, element)) {
      throw OrvaneAgiException(404, "Failure on extract loop data");
    }
    std::unique_ptr<OrvaneAgiDataSourceResult> result(new OrvaneAgiDataSourceResult());
    result->setText(element.c_str());
    result->changeTypeToJson();
    // The source takes ownership only when setResult accepts the result; otherwise the unique_ptr
    // deletes it.
    if (source->setResult(steps->getLoopVariable(), result.get())) result.release();
  } catch (const std::exception& exception) {
    // OrvaneAgiException and whatever a result raises on a value of an
    // unexpected shape.
    verbose("%s", exception.what());
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Pass index

void OrvaneAgiPlayer::setCurrentStepIndex(int index) {
  if (stepIndexVariable_ == nullptr) return;
  setVariable(stepIndexVariable_, index);
  // setVariable flags an overwrite of the index variable as a step's change. This write is the
  // player's own, so the flag is cleared after it.
  stepIndexChanged_ = false;
}

int OrvaneAgiPlayer::getCurrentStepIndex() {
  if (stepIndexVariable_ == nullptr) return 0;
  return NumberTools::toInt(getVariableValue(stepIndexVariable_));
}

// Moves the index after a pass. A value a step wrote to the pass index variable since the last
// move wins: a step that sets it to 5 makes the next pass 5. Otherwise the index goes up by one,
// saturating instead of overflowing.
int OrvaneAgiPlayer::getNexCurrentStepIndex(int& index) {
  if (stepIndexVariable_ != nullptr && stepIndexChanged_) {
    index = getCurrentStepIndex();
    stepIndexChanged_ = false;
  } else {
    index = NumberTools::saturatingAdd(index, 1);
    setCurrentStepIndex(index);
  }
  return index;
}

void OrvaneAgiPlayer::setCurrentRedirect(const char* id) { currentRedirect_.set(id); }

const char* OrvaneAgiPlayer::getCurrentRedirect() const { return currentRedirect_.get(); }

void OrvaneAgiPlayer::setCurrentAttempt(int attempt) { currentAttempt_ = attempt; }

// ---------------------------------------------------------------------------
// Variables

bool OrvaneAgiPlayer::loadAsteriskVariables() {
  // Without a call there is nothing to copy.
  if (agi_ == nullptr) return false;
  for (const char* name : kAsteriskVariables) {
    const char* value = agi_->getAsteriskVariable(name);
    if (value != nullptr) setVariable(name, value);
  }
  return true;
}

bool OrvaneAgiPlayer::setVariable(const char* name, bool value) {
  if (name == nullptr) return false;
  return setVariable(name, value ? "1" : "0");
}

bool OrvaneAgiPlayer::setVariable(const char* name, long value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%ld", value);
  return setVariable(name, static_cast<const char*>(text));
}

bool OrvaneAgiPlayer::setVariable(const char* name, int value) {
  char text[16];
  std::snprintf(text, sizeof(text), "%d", value);
  return setVariable(name, static_cast<const char*>(text));
}

// stepIndexChanged_ is set only when an existing variable is overwritten; storing a new name
// leaves it unchanged.
bool OrvaneAgiPlayer::setVariable(const char* name, const char* value) {
  if (name == nullptr || value == nullptr) return false;
  std::map<std::string, std::string>::iterator found = variables_.find(name);
  if (found == variables_.end()) {
    variables_.emplace(name, value);
    return true;
  }
  found->second = value;
  if (stepIndexVariable_ != nullptr && std::strcmp(stepIndexVariable_, name) == 0) stepIndexChanged_ = true;
  return true;
}

// Looks in the player's variables first, then the call's environment variables, then a channel
// variable. A channel variable is cached in the map, so later reads return the map's copy. A
// returned map text stays valid until that entry is overwritten.
const char* OrvaneAgiPlayer::getVariableValue(const char* name) {
  if (name == nullptr) return nullptr;
  std::map<std::string, std::string>::const_iterator found = variables_.find(name);
  if (found != variables_.end()) return found->second.c_str();
  if (agi_ == nullptr) return nullptr;
  const char* environment = agi_->getAsteriskVariable(name);
  if (environment != nullptr) return environment;
  // The channel text is heap memory; free releases it here once the map has copied it.
  std::unique_ptr<char, decltype(&std::free)> channel(agi_->getVariable(name), &std::free);
  if (channel == nullptr) return nullptr;
  return variables_.emplace(name, channel.get()).first->second.c_str();
}

// Group "arg", in any letter case, reads a call argument whose number is the field, so arg.2 is
// argument 2. Any other group is a data source result.
const char* OrvaneAgiPlayer::getVariableValue(const char* group, const char* field) {
  if (field == nullptr) return getVariableValue(group);
  if (group != nullptr && strcasecmp(group, "arg") == 0) {
    return agi_ != nullptr ? agi_->getArgument(NumberTools::toInt(field)) : nullptr;
  }
  return getVariableFromDataSource(group, field);
}

// The group variable's value names the data source. The source's result stored under the group
// name is then moved to the current pass's row.
OrvaneAgiDataSourceResult* OrvaneAgiPlayer::resultOf(const char* group) {
  if (group == nullptr) return nullptr;
  OrvaneAgiDataSource* source = getDataSources(getVariableValue(group));
  if (source == nullptr) return nullptr;
  OrvaneAgiDataSourceResult* result = source->getResult(group);
  if (result != nullptr) result->setCurrentIndex(currentAttempt_);
  return result;
}

const char* OrvaneAgiPlayer::getVariableFromDataSource(const char* group, const char* field) {
  OrvaneAgiDataSourceResult* result = field != nullptr ? resultOf(group) : nullptr;
  return result != nullptr ? result->getResultField(field) : nullptr;
}

// Reads the result's full text rather than its C text, which stops at the first NUL. Call
// arguments are never reported.
bool OrvaneAgiPlayer::holdsNul(const char* group, const char* field) {
  if (group == nullptr || field == nullptr || strcasecmp(group, "arg") == 0) return false;
  OrvaneAgiDataSourceResult* result = resultOf(group);
  const std::string* text = result != nullptr ? result->getResultText(field) : nullptr;
  return text != nullptr && text->find('\0') != std::string::npos;
}

bool OrvaneAgiPlayer::resolveVariable(const char* text, std::string& out) {
  return ReferenceResolver::resolve(this, text, out, ReferenceResolver::PLAIN);
}

void OrvaneAgiPlayer::findAndReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  StringTools::findAndReplaceAll(text, from, to);
}

OrvaneAgiDataSource* OrvaneAgiPlayer::getDataSources(const char* alias) {
  if (alias == nullptr || template_ == nullptr) return nullptr;
  return template_->getDataSource(alias);
}

const char* OrvaneAgiPlayer::getDefaultContextJump() {
  return template_ != nullptr ? template_->getContext() : nullptr;
}

const char* OrvaneAgiPlayer::getSoundDir() { return template_ != nullptr ? template_->getSoundDir() : nullptr; }

// ---------------------------------------------------------------------------
// Call operations

bool OrvaneAgiPlayer::exportVariable(const char* name, const char* value) {
  if (name == nullptr || value == nullptr || agi_ == nullptr) return false;
  // The noop writes the export on the call before the variable is set.
  agi_->noop("Exporting (%s)=%s", name, value);
  return agi_->setVariable(name, value);
}

bool OrvaneAgiPlayer::logger(const char* output, const char* content) {
  if (output == nullptr || content == nullptr) {
    verbose("logger: content or output is null");
    return false;
  }
  return LogFileTools::append(agi_, output, content);
}

bool OrvaneAgiPlayer::setLanguage(const char* language) {
  return agi_ != nullptr && agi_->setLanguage(language);
}

bool OrvaneAgiPlayer::playback(const char* file) { return agi_ != nullptr && agi_->playback(file); }

bool OrvaneAgiPlayer::background(const char* file) {
  if (file == nullptr || agi_ == nullptr) return false;
  return agi_->background(file);
}

// Dialing does nothing and always fails.
bool OrvaneAgiPlayer::dial(const char*) { return false; }

bool OrvaneAgiPlayer::jump(const char* label) {
  if (label == nullptr || agi_ == nullptr) return false;
  return agi_->jump(label);
}

void OrvaneAgiPlayer::redirect(const char* id) { setCurrentRedirect(id); }

bool OrvaneAgiPlayer::goTo(const char* context, const char* extension, const char* priority) {
  if (context == nullptr || extension == nullptr || priority == nullptr || agi_ == nullptr) return false;
  // Marking the run terminated makes runBlock stop right after the current step, so no further
  // steps run on a call that has been sent elsewhere.
  terminate();
  return agi_->goTo(context, extension, priority);
}

bool OrvaneAgiPlayer::transfer(const char* target) { return agi_ != nullptr && agi_->transfer(target); }

void OrvaneAgiPlayer::hangup() {
  if (agi_ == nullptr) return;
  // As in goTo, the run stops after the current step.
  terminate();
  agi_->hangup();
}

bool OrvaneAgiPlayer::answer() {
  if (agi_ == nullptr) return false;
  if (agi_->answer()) return true;
  agi_->verbose("Failure on answer");
  return false;
}

void OrvaneAgiPlayer::terminate() {
  if (agi_ != nullptr) agi_->setTerminated(true);
}

bool OrvaneAgiPlayer::sayDigits(const char* digits) { return agi_ != nullptr && agi_->sayDigits(digits); }
bool OrvaneAgiPlayer::sayNumber(const char* number) { return agi_ != nullptr && agi_->sayNumber(number); }
bool OrvaneAgiPlayer::sayTime(const char* time) { return agi_ != nullptr && agi_->sayTime(time); }

// The caller frees the returned text.
char* OrvaneAgiPlayer::input(const char* name, int maximum, int timeout, const char* prompt, int attempts) {
  if (agi_ == nullptr) return nullptr;
  return agi_->input(name, maximum, timeout, prompt, attempts);
}

bool OrvaneAgiPlayer::getDtmf(std::string& out, int maximum, int timeout, char terminator) {
  return agi_ != nullptr && agi_->getDtmf(out, maximum, timeout, terminator);
}

void OrvaneAgiPlayer::verbose(const char* format, ...) {
  if (format == nullptr || agi_ == nullptr) return;
  va_list args;
  va_start(args, format);
  // The text is formatted here and passed on as a "%s" argument, so a % inside a value is not read
  // as a format again.
  const std::string text = StringTools::vformat(format, args);
  va_end(args);
  agi_->verbose("%s", text.c_str());
}

void OrvaneAgiPlayer::notice(const char* text) {
  if (text == nullptr || agi_ == nullptr) return;
  agi_->verbose("%s", text);
}
