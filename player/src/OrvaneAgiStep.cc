/*
 * Loads one step of a call flow from an XML element and runs it on a call through
 * OrvaneAgiPlayerMapperImpl. loadFromXML fills the fields through an attribute table and reads the
 * headers, parameters and options children into the owned REST request and menu. The type name
 * becomes type_ by its index in kTypeTexts. execute logs the optional verbose text, then run
 * dispatches on type_, checks the fields that type needs and calls the mapper or a data source;
 * the query, rest, count and extract types have their own helpers. Any OrvaneAgiException or
 * std::exception thrown on the way is logged and turns into a false result.
 */
#include "player/OrvaneAgiStep.h"

#include <regex.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <memory>

#include "OrEmpty.h"
#include "ReferenceResolver.h"
#include "agi/NumberTools.h"
#include "agi/OrvaneAgiException.h"
#include "agi/StringTools.h"
#include "agi/XmlTools.h"
#include "data/OrvaneAgiDataSource.h"
#include "data/OrvaneAgiRESTFul.h"
#include "data/RestRequestLoader.h"
#include "data/XmlElementReader.h"
#include "player/OrvaneAgiPlayerMapperImpl.h"
#include "player/PlayerClock.h"
#include "player/SpeakFormat.h"
#include "player/StepType.h"

namespace {

// Characters removed at both ends of logged, exported and posted texts.
const char* const kTrimSet = "\n\t\r ";

// A name's index in this table is the code setType stores in type_ and run switches on, so the
// order is bound to those codes. The nullptr slot keeps its index taken without any name matching
// it.
const char* const kTypeTexts[] = {"dial",     "logger",   "playback", "background", "jump",   "input",
                                  "query",    "speak",    "options",  "increment",  "decrement",
                                  "redirect", "transfer", "set",      "verbose",    "export",
                                  "terminate", nullptr,   "rest",     "answer",     "hangup",
                                  "count",    "extract"};

// A text that becomes arguments of a dialplan application, resolved. A
// value holding one of the application's separators ',' and '|' would add
// arguments of its own (options, a context), so it fails the step; the
// template's own text keeps its separators.
std::string resolveArgument(OrvaneAgiPlayerMapperImpl* mapper, const char* text, const char* type) {
  std::string out;
  if (!ReferenceResolver::resolve(mapper, text, out, ReferenceResolver::APPLICATION_ARGUMENT)) {
    throw OrvaneAgiException(409, "Failure on %s, a value in %s holds ',' or '|'", type, text);
  }
  return out;
}

// True only when the POSIX extended pattern matches text; a pattern that fails to compile counts
// as no match. REG_NOSUB asks only for yes or no, so no match positions are kept.
bool matchesExtendedRegex(const char* text, const char* pattern) {
  regex_t regex;
  if (regcomp(&regex, pattern, REG_EXTENDED | REG_NOSUB) != 0) return false;
  const bool found = regexec(&regex, text, 0, nullptr, 0) == 0;
  regfree(&regex);
  return found;
}

}  // namespace

// Defaults hold when the XML leaves an attribute out: timeout -1, one attempt, position -1, input
// length 4 and jump priority "1". rest_ always exists, so loadChild and the rest steps can use it
// without a url or method attribute.
OrvaneAgiStep::OrvaneAgiStep()
    : type_(STEP_UNKNOWN),
      speakFormat_(SPEAK_UNSUPPORTED),
      timeout_(-1),
      attempts_(1),
      position_(-1),
      length_(4),
      rest_(std::make_unique<OrvaneAgiRESTFul>()) {
  setPriority("1");
}

// Writing back to XML is not supported; it always returns false.
bool OrvaneAgiStep::toXML(const char*) { return false; }

bool OrvaneAgiStep::loadFromXML(xmlNodePtr node) {
  if (node == nullptr) return false;
  static const XmlElementReader::Attribute<OrvaneAgiStep> kAttributes[] = {
      {"type", &OrvaneAgiStep::setType},
      {"audio", &OrvaneAgiStep::setAudio},
      {"variable", &OrvaneAgiStep::setVariable},
      {"field", &OrvaneAgiStep::setField},
      {"data-source", &OrvaneAgiStep::setDataSource},
      {"format", &OrvaneAgiStep::setSpeakFormat},
      {"to", &OrvaneAgiStep::setTo},
      {"length", &OrvaneAgiStep::setLength},
      {"verbose", &OrvaneAgiStep::setVerbose},
      {"timeout", &OrvaneAgiStep::setTimeout},
      {"attempts", &OrvaneAgiStep::setAttempts},
      {"extension", &OrvaneAgiStep::setExtension},
      {"context", &OrvaneAgiStep::setContext},
      {"priority", &OrvaneAgiStep::setPriority},
      {"output", &OrvaneAgiStep::setOutput},
      {"channel", &OrvaneAgiStep::setChannel},
      {"method", &OrvaneAgiStep::setRestMethod},
      {"url", &OrvaneAgiStep::setRestUrl},
      {"position", &OrvaneAgiStep::setPosition},
      {"collection", &OrvaneAgiStep::setCollection},
      {"key", &OrvaneAgiStep::setKey},
  };
  if (!XmlElementReader::loadAttributes(node, *this, kAttributes, XmlElementReader::EmptyAsText)) {
    return false;
  }
  // A missing or unrecognised type attribute leaves STEP_UNKNOWN, either the constructor's value
  // or setType's fallback, and that rejects the step.
  if (type_ == STEP_UNKNOWN) return false;
  content_ = XmlElementReader::content(node);
  bool menuRead = false;
  for (xmlNodePtr child = XmlTools::getElementNode(node->children); child != nullptr;
       child = XmlTools::getElementNode(child->next)) {
    if (menuRead) return false;  // the menu must be the last child
    if (!loadChild(child)) return false;
    // Set after loading, so the check fires on the next element and not on the menu itself.
    menuRead = XmlElementReader::nameIs(child, "options");
  }
  return true;
}

// Both REST setters forward to the step's own request object.
void OrvaneAgiStep::setRestMethod(const char* method) { rest_->setMethod(method); }
void OrvaneAgiStep::setRestUrl(const char* url) { rest_->setUrl(url); }

// Headers and parameters go into the step's own REST request. Any name other than these and
// options fails the step.
bool OrvaneAgiStep::loadChild(xmlNodePtr child) {
  if (XmlElementReader::nameIs(child, "headers")) return RestRequestLoader::loadHeaders(child, *rest_);
  if (XmlElementReader::nameIs(child, "parameters")) return RestRequestLoader::loadParameters(child, *rest_);
  if (!XmlElementReader::nameIs(child, "options")) return false;
  // Built apart, so a menu that fails to load leaves options_ as it was.
  auto options = std::make_unique<OrvaneAgiOptions>();
  if (!options->loadFromXML(child)) return false;
  options_ = std::move(options);
  return true;
}

// ---------------------------------------------------------------------------
// Running a step

bool OrvaneAgiStep::execute(OrvaneAgiPlayerMapperImpl* mapper) {
  // A null mapper gives false without logging anything.
  if (mapper == nullptr) return false;
  bool result = false;
  try {
    // The verbose text is resolved and logged before the step runs, so it appears even when the
    // step then fails.
    if (!verbose_.isNull()) mapper->verbose("%s", resolve(mapper, verbose_.get()).c_str());
    run(mapper, result);
  } catch (const OrvaneAgiException& exception) {
    mapper->verbose("%s", exception.what());
    result = false;
  } catch (const std::exception& exception) {
    mapper->verbose("%s", exception.what());
    result = false;
  }
  return result;
}

std::string OrvaneAgiStep::resolve(OrvaneAgiPlayerMapperImpl* mapper, const char* text) {
  std::string out;
  mapper->resolveVariable(text, out);
  return out;
}

void OrvaneAgiStep::run(OrvaneAgiPlayerMapperImpl* mapper, bool& result) {
  // result starts true, so any type that does not assign it reports success once its calls return;
  // failures come as exceptions caught by execute.
  result = true;
  switch (type_) {
    case STEP_DIAL:
      if (channel_.isNull()) throw OrvaneAgiException(409, "Channel is empty in type dial");
      mapper->dial(resolve(mapper, channel_.get()).c_str());
      break;
    case STEP_LOGGER:
    case STEP_EXPORT: {
      // Logger and export share the content checks; a log needs output and an export needs to.
      const bool log = type_ == STEP_LOGGER;
      if (content_.isNull()) {
        throw OrvaneAgiException(409, log ? "Content is empty in type log" : "Content is empty in type export");
      }
      if (log && output_.isNull()) throw OrvaneAgiException(409, "Output is empty in type log");
      if (!log && to_.isNull()) throw OrvaneAgiException(409, "To is empty in type export");
      std::string text;
      if (!mapper->resolveVariable(content_.get(), text)) {
        throw OrvaneAgiException(404, "Failure on solve export %s ", content_.get());
      }
      StringTools::trim(text, kTrimSet);
      if (log) {
        // Log lines get CRLF after trimming, so each entry ends with exactly the one line break
        // added here.
        text += "\r\n";
        if (!mapper->logger(output_.get(), text.c_str())) throw OrvaneAgiException(409, "Failure on export variable");
      } else if (!mapper->exportVariable(to_.get(), text.c_str())) {
        throw OrvaneAgiException(409, "Failure on export variable");
      }
      break;
    }
    case STEP_PLAYBACK:
      if (audio_.isNull()) throw OrvaneAgiException(409, "Audio is empty in type playback");
      // Playback audio is resolved as an application argument; background below passes its audio
      // text unresolved.
      mapper->playback(resolveArgument(mapper, audio_.get(), "playback").c_str());
      break;
    case STEP_BACKGROUND:
      if (audio_.isNull()) throw OrvaneAgiException(409, "Audio is empty in type background");
      mapper->background(audio_.get());
      break;
    case STEP_JUMP: {
      // The step's own context wins over the mapper's default jump context.
      const char* context = !context_.isNull() ? context_.get() : mapper->getDefaultContextJump();
      // An empty target, written so or resolved from a value that is not
      // there, is no target: Goto would take it as the channel's own.
      const bool written = context != nullptr && context[0] != '\0' && !extension_.isNull();
      const std::string extension = written ? resolve(mapper, extension_.get()) : "";
      if (extension.empty()) throw OrvaneAgiException(409, "Content or extension is empty in type jump");
      // Without a priority the jump goes to priority "1".
      mapper->goTo(context, extension.c_str(), !priority_.isNull() ? priority_.get() : "1");
      break;
    }
    case STEP_INPUT: {
      if (variable_.isNull()) throw OrvaneAgiException(409, "Variable is empty in type input");
      char* text = mapper->input(variable_.get(), length_, timeout_, audio_.get(), attempts_);
      if (text == nullptr) throw OrvaneAgiException(409, "Failure on read input to variable");
      // The read text comes back as a malloc buffer owned here; the unique_ptr frees it after
      // setVariable, also when setVariable throws.
      std::unique_ptr<char, decltype(&std::free)> owned(text, &std::free);
      mapper->setVariable(variable_.get(), static_cast<const char*>(owned.get()));
      break;
    }
    case STEP_QUERY:
      result = executeQuery(mapper);
      break;
    case STEP_SPEAK: {
      if (variable_.isNull() && content_.isNull()) {
        throw OrvaneAgiException(409, "Variable and content is empty in type speak");
      }
      // Literal content wins over the variable. The variable's value is looked up with field and
      // may be missing, which gives nullptr.
      const char* found = !content_.isNull() ? content_.get() : mapper->getVariableValue(variable_.get(), field_.get());
      const bool present = found != nullptr;
      // Copied so said points at text this case owns while the say call runs; a missing value is
      // passed on as nullptr.
      const std::string text = present ? found : "";
      const char* said = present ? text.c_str() : nullptr;
      // Only number, digit and time are spoken; an unknown format name, which setSpeakFormat maps
      // to SPEAK_UNSUPPORTED, fails here.
      switch (speakFormat_) {
        case SPEAK_NUMBER:
          mapper->sayNumber(said);
          break;
        case SPEAK_DIGIT:
          mapper->sayDigits(said);
          break;
        case SPEAK_TIME:
          mapper->sayTime(said);
          break;
        default:
          throw OrvaneAgiException(409, "Speak format is not supported");
      }
      break;
    }
    case STEP_OPTIONS: {
      if (options_ == nullptr) throw OrvaneAgiException(409, "Options is empty in type options");
      OrvaneAgiOption* chosen = options_->choose(mapper);
      // A menu that chooses no option counts as success; otherwise the chosen option's own result
      // is the step's.
      result = chosen == nullptr || chosen->execute(mapper);
      break;
    }
    case STEP_INCREMENT:
      executeIncrement(mapper, 1, "Variable is empty in type increment");
      break;
    case STEP_DECREMENT:
      executeIncrement(mapper, -1, "Variable is empty in type decrement");
      break;
    case STEP_REDIRECT:
      if (content_.isNull()) throw OrvaneAgiException(409, "Content is empty in type redirect");
      mapper->redirect(resolve(mapper, content_.get()).c_str());
      break;
    case STEP_TRANSFER:
      if (content_.isNull()) throw OrvaneAgiException(409, "Content is empty in type transfer");
      mapper->transfer(resolveArgument(mapper, content_.get(), "transfer").c_str());
      break;
    case STEP_SET:
      if (variable_.isNull() && content_.isNull()) {
        throw OrvaneAgiException(409, "Variable or content is empty in type set");
      }
      // Only with both present is the variable set, to the content text unresolved; either one
      // alone passes without change.
      if (!variable_.isNull() && !content_.isNull()) mapper->setVariable(variable_.get(), content_.get());
      break;
    case STEP_VERBOSE:
      if (variable_.isNull() && content_.isNull()) {
        throw OrvaneAgiException(409, "Variable and content is empty in type verbose");
      }
      // The variable text wins over the content. The chosen text is resolved as a template before
      // it is logged.
      mapper->verbose("%s", resolve(mapper, !variable_.isNull() ? variable_.get() : content_.get()).c_str());
      break;
    case STEP_TERMINATE:
      mapper->terminate();
      break;
    case STEP_REST:
      result = executeRest(mapper);
      break;
    case STEP_ANSWER:
      mapper->answer();
      break;
    case STEP_HANGUP:
      mapper->hangup();
      break;
    case STEP_COUNT:
      result = executeCount(mapper);
      break;
    case STEP_EXTRACT:
      result = executeExtract(mapper);
      break;
    default:
      // Reached by any code with no case above, such as the nullptr slot's index.
      throw OrvaneAgiException(409, "Type of step is not supported in this version");
  }
}

// Reads the variable's current text, converts it with NumberTools::toInt and stores the sum with
// delta from saturatingAdd; an undefined variable throws instead of counting from zero.
void OrvaneAgiStep::executeIncrement(OrvaneAgiPlayerMapperImpl* mapper, int delta, const char* missing) {
  if (variable_.isNull()) throw OrvaneAgiException(409, "%s", missing);
  const char* value = mapper->getVariableValue(variable_.get());
  if (value == nullptr) throw OrvaneAgiException(409, "Variable %s is not defined", variable_.get());
  mapper->setVariable(variable_.get(), NumberTools::saturatingAdd(NumberTools::toInt(value), delta));
}

bool OrvaneAgiStep::executeQuery(OrvaneAgiPlayerMapperImpl* mapper) {
  // Checks run in this order, so the first missing field is the one reported.
  if (dataSource_.isNull()) throw OrvaneAgiException(409, "DataSource is empty in type query");
  if (content_.isNull()) throw OrvaneAgiException(409, "Content is empty in type query");
  if (variable_.isNull()) throw OrvaneAgiException(409, "Variable is empty in type query");
  OrvaneAgiDataSource* source = mapper->getDataSources(dataSource_.get());
  if (source == nullptr) throw OrvaneAgiException(404, "DataSource %s not found", dataSource_.get());
  // Values land in quoted texts escaped for them, or must be numbers:
  // nothing from the call can change what the statement does.
  const ReferenceResolver::Mode mode = source->getDriver() == DriverMySQL   ? ReferenceResolver::SQL_MYSQL
                                       : source->getDriver() == DriverMSSQL ? ReferenceResolver::SQL_MSSQL
                                                                            : ReferenceResolver::SQL_POSTGRESQL;
  std::string statement;
  std::string reason;
  if (!ReferenceResolver::resolve(mapper, content_.get(), statement, mode, reason)) {
    // The detailed reason goes to stderr only when resolve filled it; the thrown message names
    // only the template.
    if (!reason.empty()) std::fprintf(stderr, "Query refused: %s\n", reason.c_str());
    throw OrvaneAgiException(404, "Failure on solve query %s ", content_.get());
  }
  // A failed query returns false rather than throwing, so execute logs nothing for it.
  if (!source->executeQuery(variable_.get(), statement.c_str())) return false;
  // On success the variable is set to the data-source attribute text.
  mapper->setVariable(variable_.get(), dataSource_.get());
  return true;
}

bool OrvaneAgiStep::executeRest(OrvaneAgiPlayerMapperImpl* mapper) {
  if (dataSource_.isNull()) throw OrvaneAgiException(409, "DataSource is empty in type rest");
  if (variable_.isNull()) throw OrvaneAgiException(409, "Variable is empty in type rest");
  if (rest_ == nullptr) throw OrvaneAgiException(409, "RestFul is empty in type rest");

  // Header and parameter values are resolved as plain templates; their names are kept as written.
  std::map<std::string, std::string> headers;
  for (const auto& header : rest_->getHeaders()) {
    headers[header.first] = resolve(mapper, header.second.c_str());
  }
  std::map<std::string, std::string> parameters;
  for (const auto& parameter : rest_->getParameters()) {
    parameters[parameter.first] = resolve(mapper, parameter.second.c_str());
  }

  OrvaneAgiDataSource* source = mapper->getDataSources(dataSource_.get());
  if (source == nullptr) throw OrvaneAgiException(404, "DataSource %s not found", dataSource_.get());
  if (source->getHostname() == nullptr) {
    throw OrvaneAgiException(404, "DataSource %s hostname (base url) is null", source->getAlias());
  }
  // The hostname check comes before the type check, so a non-REST source without hostname reports
  // the hostname.
  if (source->getType() != DataSourceRest) {
    throw OrvaneAgiException(404, "DataSource %s is not a restful type", source->getAlias());
  }

  std::string body;
  if (!mapper->resolveVariable(content_.get(), body)) {
    throw OrvaneAgiException(404, "Failure on solve rest %s ", orEmpty(content_.get()));
  }
  // The body is the element content, resolved and trimmed; an empty result is sent as nullptr.
  StringTools::trim(body, kTrimSet);

  // The base URL and the step's own part, together at most 1023 characters.
  // References in the base URL are the configured service's; values placed
  // in the step's part are percent-encoded so they stay inside one segment
  // or parameter, dots included in the path, where "." and ".." would
  // name another resource. Without a url attribute the base URL is
  // requested alone.
  std::string base = source->getHostname();
  if (base.size() > 1023) base.resize(1023);
  std::string own = rest_->getUrl() != nullptr ? rest_->getUrl() : "";
  // With a 1000-character base and a 40-character own part, own is cut to 23, so the pair is 1023
  // characters before resolving.
  if (own.size() > 1023 - base.size()) own.resize(1023 - base.size());
  std::string url = resolve(mapper, base.c_str());
  const ReferenceResolver::Mode mode =
      url.find('?') == std::string::npos ? ReferenceResolver::URL : ReferenceResolver::URL_QUERY;
  std::string path;
  // If resolving the step's part fails, its unresolved text is appended as written.
  if (!ReferenceResolver::resolve(mapper, own.c_str(), path, mode)) path = own;
  url += path;

  if (!source->executeQueryRESTFul(variable_.get(), rest_->getMethod(), url.c_str(), headers, parameters,
                                   body.empty() ? nullptr : body.c_str())) {
    return false;
  }
  mapper->setVariable(variable_.get(), dataSource_.get());
  return true;
}

// Shared checks for count and extract, run in this order. The first missing field is reported with
// kind in the message, and the source is returned only when it is a REST source.
OrvaneAgiDataSource* OrvaneAgiStep::collectionSource(OrvaneAgiPlayerMapperImpl* mapper, const char* kind) {
  if (dataSource_.isNull()) throw OrvaneAgiException(409, "DataSource is empty in type %s", kind);
  if (collection_.isNull()) throw OrvaneAgiException(409, "Collection is empty in type %s", kind);
  if (variable_.isNull()) throw OrvaneAgiException(409, "Variable is empty in type %s", kind);
  if (rest_ == nullptr) throw OrvaneAgiException(409, "RestFul is empty in type %s", kind);
  OrvaneAgiDataSource* source = mapper->getDataSources(dataSource_.get());
  if (source == nullptr) throw OrvaneAgiException(404, "DataSource %s not found", dataSource_.get());
  if (source->getType() != DataSourceRest) {
    throw OrvaneAgiException(404, "DataSource %s is not a restful %s", source->getAlias(), kind);
  }
  return source;
}

bool OrvaneAgiStep::executeCount(OrvaneAgiPlayerMapperImpl* mapper) {
  const int count = collectionSource(mapper, "count")->countQueryRESTFul(collection_.get());
  // A negative count is a failure; zero is a valid count and is stored.
  if (count < 0) throw OrvaneAgiException(404, "Failure on count rest %s ", collection_.get());
  mapper->setVariable(variable_.get(), count);
  return true;
}

bool OrvaneAgiStep::executeExtract(OrvaneAgiPlayerMapperImpl* mapper) {
  // The source fills the variable from the collection; a false return throws instead of returning
  // false.
  if (!collectionSource(mapper, "extract")->extractQueryRESTFul(collection_.get(), variable_.get())) {
    throw OrvaneAgiException(404, "Failure on extract rest %s ", collection_.get());
  }
  return true;
}

// ---------------------------------------------------------------------------
// Menus

bool OrvaneAgiStep::solveReservedVariable(const char* text, char* buffer, size_t size) {
  // Null text or buffer, or a zero size, returns false with the buffer untouched.
  if (text == nullptr || buffer == nullptr || size == 0) return false;
  // Zeroed first, so a false return after this point leaves an empty string in the buffer.
  std::memset(buffer, 0, size);
  const std::time_t now = PlayerClock::now();
  struct tm local;
  if (localtime_r(&now, &local) == nullptr) return false;
  if (matchesExtendedRegex(text, "^#month::date$")) {
    // Month and day as MM-DD, both zero-padded, from the local time of PlayerClock::now.
    std::snprintf(buffer, size, "%02d-%02d", local.tm_mon + 1, local.tm_mday);
  } else if (matchesExtendedRegex(text, "^#week::now$")) {
    // tm_wday counts from Sunday as 0, so a Wednesday gives 3.
    std::snprintf(buffer, size, "%d", local.tm_wday);
  } else if (matchesExtendedRegex(text, "^#week::date$")) {
    // Full local date as YYYY-MM-DD; tm_year counts from 1900 and tm_mon from 0.
    std::snprintf(buffer, size, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  } else if (matchesExtendedRegex(text, "^#time::now$")) {
    // Seconds since local midnight: at 14:30:05 this gives 50400 + 1800 + 5 = 52205.
    std::snprintf(buffer, size, "%d", local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
  } else if (matchesExtendedRegex(text, "^#time::[0-9]+:[0-9]+:[0-9]+$")) {
    int seconds = 0;
    // Only the h:m:s part after the "#time::" prefix goes to hmsToSeconds.
    NumberTools::hmsToSeconds(text + std::strlen("#time::"), &seconds);
    std::snprintf(buffer, size, "%d", seconds);
  } else {
    // Any other text is not a reserved name and gives false.
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Accessors

int OrvaneAgiStep::getType() const { return type_; }
void OrvaneAgiStep::setType(int type) { type_ = type; }

// The name is looked up by exact, case-sensitive match, with the nullptr slot skipped. A match
// also records the name in typeString_; a null or unknown name sets STEP_UNKNOWN and leaves
// typeString_ as it was.
void OrvaneAgiStep::setType(const char* type) {
  if (type != nullptr) {
    for (int code = 0; code < static_cast<int>(sizeof(kTypeTexts) / sizeof(kTypeTexts[0])); ++code) {
      if (kTypeTexts[code] != nullptr && std::strcmp(kTypeTexts[code], type) == 0) {
        type_ = code;
        setTypeString(type);
        return;
      }
    }
  }
  type_ = STEP_UNKNOWN;
}

int OrvaneAgiStep::getSpeakFormat() const { return speakFormat_; }
void OrvaneAgiStep::setSpeakFormat(int format) { speakFormat_ = format; }

void OrvaneAgiStep::setSpeakFormat(const char* format) {
  // A null format means number.
  if (format == nullptr) {
    speakFormat_ = SPEAK_NUMBER;
  } else if (std::strcmp(format, "number") == 0) {
    speakFormat_ = SPEAK_NUMBER;
  } else if (std::strcmp(format, "digit") == 0) {
    speakFormat_ = SPEAK_DIGIT;
  } else if (std::strcmp(format, "time") == 0) {
    speakFormat_ = SPEAK_TIME;
  } else {
    speakFormat_ = SPEAK_UNSUPPORTED;
  }
}

const char* OrvaneAgiStep::getTypeString() const { return typeString_.get(); }
void OrvaneAgiStep::setTypeString(const char* typeString) { typeString_.set(typeString); }
const char* OrvaneAgiStep::getVariable() const { return variable_.get(); }
void OrvaneAgiStep::setVariable(const char* variable) { variable_.set(variable); }
const char* OrvaneAgiStep::getContent() const { return content_.get(); }
void OrvaneAgiStep::setContent(const char* content) { content_.set(content); }
const char* OrvaneAgiStep::getName() const { return name_.get(); }
void OrvaneAgiStep::setName(const char* name) { name_.set(name); }
const char* OrvaneAgiStep::getAudio() const { return audio_.get(); }
void OrvaneAgiStep::setAudio(const char* audio) { audio_.set(audio); }
const char* OrvaneAgiStep::getField() const { return field_.get(); }
void OrvaneAgiStep::setField(const char* field) { field_.set(field); }
const char* OrvaneAgiStep::getTo() const { return to_.get(); }
void OrvaneAgiStep::setTo(const char* to) { to_.set(to); }
const char* OrvaneAgiStep::getVerbose() const { return verbose_.get(); }
void OrvaneAgiStep::setVerbose(const char* verbose) { verbose_.set(verbose); }
const char* OrvaneAgiStep::getDataSource() const { return dataSource_.get(); }
void OrvaneAgiStep::setDataSource(const char* dataSource) { dataSource_.set(dataSource); }
int OrvaneAgiStep::getTimeout() const { return timeout_; }
void OrvaneAgiStep::setTimeout(int timeout) { timeout_ = timeout; }
void OrvaneAgiStep::setTimeout(const char* timeout) { timeout_ = NumberTools::toInt(timeout); }
int OrvaneAgiStep::getAttempts() const { return attempts_; }
void OrvaneAgiStep::setAttempts(int attempts) { attempts_ = attempts; }
void OrvaneAgiStep::setAttempts(const char* attempts) {
  // A null text keeps the default of one attempt.
  attempts_ = attempts != nullptr ? NumberTools::toInt(attempts) : 1;
}
const char* OrvaneAgiStep::getExtension() const { return extension_.get(); }
void OrvaneAgiStep::setExtension(const char* extension) { extension_.set(extension); }
const char* OrvaneAgiStep::getContext() const { return context_.get(); }
void OrvaneAgiStep::setContext(const char* context) { context_.set(context); }
const char* OrvaneAgiStep::getPriority() const { return priority_.get(); }
void OrvaneAgiStep::setPriority(const char* priority) { priority_.set(priority); }
const char* OrvaneAgiStep::getChannel() const { return channel_.get(); }
void OrvaneAgiStep::setChannel(const char* channel) { channel_.set(channel); }
const char* OrvaneAgiStep::getOutput() const { return output_.get(); }
void OrvaneAgiStep::setOutput(const char* output) { output_.set(output); }
const char* OrvaneAgiStep::getCollection() const { return collection_.get(); }
void OrvaneAgiStep::setCollection(const char* collection) { collection_.set(collection); }
const char* OrvaneAgiStep::getKey() const { return key_.get(); }
void OrvaneAgiStep::setKey(const char* key) { key_.set(key); }
int OrvaneAgiStep::getPosition() const { return position_; }
void OrvaneAgiStep::setPosition(int position) { position_ = position; }
void OrvaneAgiStep::setPosition(const char* position) {
  // A null text keeps the current value, -1 unless set before.
  if (position != nullptr) position_ = NumberTools::toInt(position);
}
int OrvaneAgiStep::getLength() const { return length_; }
void OrvaneAgiStep::setLength(int length) { length_ = length; }
void OrvaneAgiStep::setLength(const char* length) { length_ = NumberTools::toInt(length); }
OrvaneAgiOptions* OrvaneAgiStep::getOptions() const { return options_.get(); }

// Takes ownership of options. Passing the held pointer again does nothing, since reset would
// otherwise delete the object it keeps.
void OrvaneAgiStep::setOptions(OrvaneAgiOptions* options) {
  if (options != options_.get()) options_.reset(options);
}

OrvaneAgiRESTFul* OrvaneAgiStep::getRest() const { return rest_.get(); }

// Takes ownership like setOptions. A nullptr drops the request, and the rest, count and extract
// steps then throw.
void OrvaneAgiStep::setRest(OrvaneAgiRESTFul* rest) {
  if (rest != rest_.get()) rest_.reset(rest);
}
