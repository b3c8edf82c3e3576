#include "player/OrvaneAgiStep.h"

#include <regex.h>
#include <strings.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <memory>

#include "PlayerTools.h"
#include "ReferenceResolver.h"
#include "agi/OrvaneAgiException.h"
#include "agi/StringTools.h"
#include "agi/XmlTools.h"
#include "data/OrvaneAgiDataSource.h"
#include "data/OrvaneAgiRESTFul.h"
#include "player/OrvaneAgiPlayerMapperImpl.h"
#include "player/PlayerClock.h"
#include "player/SpeakFormat.h"
#include "player/StepType.h"

namespace {

// Characters removed at both ends of logged, exported and posted texts.
const char* const TRIM_SET = "\n\t\r ";

const char* const TYPE_TEXTS[] = {"dial",     "logger",   "playback", "background", "jump",   "input",
                                  "query",    "speak",    "options",  "increment",  "decrement",
                                  "redirect", "transfer", "set",      "verbose",    "export",
                                  "terminate", nullptr,   "rest",     "answer",     "hangup",
                                  "count",    "extract"};

// Decimal reading of a time of day's number that cannot overflow.
long long clampedNumber(const char* text, const char** end) {
  long long value = 0;
  while (*text >= '0' && *text <= '9') {
    if (value < INT_MAX) value = value * 10 + (*text - '0');
    if (value > INT_MAX) value = INT_MAX;
    ++text;
  }
  *end = text;
  return value;
}

int clampToInt(long long value) {
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

bool matches(const char* text, const char* pattern) {
  regex_t regex;
  if (regcomp(&regex, pattern, REG_EXTENDED | REG_NOSUB) != 0) return false;
  const bool found = regexec(&regex, text, 0, nullptr, 0) == 0;
  regfree(&regex);
  return found;
}

}  // namespace

OrvaneAgiStep::OrvaneAgiStep()
    : type_(STEP_UNKNOWN),
      speakFormat_(SPEAK_UNSUPPORTED),
      timeout_(-1),
      attempts_(1),
      position_(-1),
      length_(4),
      rest_(new OrvaneAgiRESTFul()) {
  setPriority("1");
}

OrvaneAgiStep::~OrvaneAgiStep() {
  char** texts[] = {&typeString_, &variable_, &content_, &name_,     &audio_,  &field_,
                    &to_,         &verbose_,  &dataSource_, &extension_, &context_, &priority_,
                    &channel_,    &output_,   &collection_, &key_};
  for (char** text : texts) StringTools::assign(*text, nullptr);
  delete options_;
  delete rest_;
}

bool OrvaneAgiStep::toXML(const char*) { return false; }

bool OrvaneAgiStep::loadFromXML(xmlNodePtr node) {
  if (node == nullptr) return false;
  for (xmlAttrPtr attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
    if (!loadAttribute(node, attribute)) return false;
  }
  if (type_ == STEP_UNKNOWN) return false;
  char* content = XmlTools::getElementContent(node);
  setContent(content);
  std::free(content);
  bool menuRead = false;
  for (xmlNodePtr child = XmlTools::getElementNode(node->children); child != nullptr;
       child = XmlTools::getElementNode(child->next)) {
    if (menuRead) return false;  // the menu must be the last child
    if (!loadChild(child)) return false;
    menuRead = PlayerTools::nameIs(child, "options");
  }
  return true;
}

bool OrvaneAgiStep::loadAttribute(xmlNodePtr node, xmlAttrPtr attribute) {
  const std::string text = PlayerTools::attributeValue(node, attribute);
  const char* value = text.c_str();
  if (PlayerTools::nameIs(attribute, "type")) {
    setType(value);
  } else if (PlayerTools::nameIs(attribute, "audio")) {
    setAudio(value);
  } else if (PlayerTools::nameIs(attribute, "variable")) {
    setVariable(value);
  } else if (PlayerTools::nameIs(attribute, "field")) {
    setField(value);
  } else if (PlayerTools::nameIs(attribute, "data-source")) {
    setDataSource(value);
  } else if (PlayerTools::nameIs(attribute, "format")) {
    setSpeakFormat(value);
  } else if (PlayerTools::nameIs(attribute, "to")) {
    setTo(value);
  } else if (PlayerTools::nameIs(attribute, "length")) {
    setLength(value);
  } else if (PlayerTools::nameIs(attribute, "verbose")) {
    setVerbose(value);
  } else if (PlayerTools::nameIs(attribute, "timeout")) {
    setTimeout(value);
  } else if (PlayerTools::nameIs(attribute, "attempts")) {
    setAttempts(value);
  } else if (PlayerTools::nameIs(attribute, "extension")) {
    setExtension(value);
  } else if (PlayerTools::nameIs(attribute, "context")) {
    setContext(value);
  } else if (PlayerTools::nameIs(attribute, "priority")) {
    setPriority(value);
  } else if (PlayerTools::nameIs(attribute, "output")) {
    setOutput(value);
  } else if (PlayerTools::nameIs(attribute, "channel")) {
    setChannel(value);
  } else if (PlayerTools::nameIs(attribute, "method")) {
    rest_->setMethod(value);
  } else if (PlayerTools::nameIs(attribute, "url")) {
    rest_->setUrl(value);
  } else if (PlayerTools::nameIs(attribute, "position")) {
    setPosition(value);
  } else if (PlayerTools::nameIs(attribute, "collection")) {
    setCollection(value);
  } else if (PlayerTools::nameIs(attribute, "key")) {
    setKey(value);
  } else {
    return false;
  }
  return true;
}

bool OrvaneAgiStep::loadChild(xmlNodePtr child) {
  if (PlayerTools::nameIs(child, "headers")) return rest_->loadHeadersFromXml(child);
  if (PlayerTools::nameIs(child, "parameters")) return rest_->loadParametersFromXml(child);
  if (!PlayerTools::nameIs(child, "options")) return false;
  OrvaneAgiOptions* options = new OrvaneAgiOptions();
  if (!options->loadFromXML(child)) {
    delete options;
    return false;
  }
  setOptions(options);
  return true;
}

// ---------------------------------------------------------------------------
// Running a step

bool OrvaneAgiStep::execute(OrvaneAgiPlayerMapperImpl* mapper) {
  if (mapper == nullptr) return false;
  bool result = false;
  try {
    if (verbose_ != nullptr) mapper->verbose("%s", resolve(mapper, verbose_).c_str());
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
  result = true;
  switch (type_) {
    case STEP_DIAL:
      if (channel_ == nullptr) throw OrvaneAgiException(409, "Channel is empty in type dial");
      mapper->dial(resolve(mapper, channel_).c_str());
      break;
    case STEP_LOGGER:
    case STEP_EXPORT: {
      const bool log = type_ == STEP_LOGGER;
      if (content_ == nullptr) {
        throw OrvaneAgiException(409, log ? "Content is empty in type log" : "Content is empty in type export");
      }
      if (log && output_ == nullptr) throw OrvaneAgiException(409, "Output is empty in type log");
      if (!log && to_ == nullptr) throw OrvaneAgiException(409, "To is empty in type export");
      std::string text;
      if (!mapper->resolveVariable(content_, text)) {
        throw OrvaneAgiException(404, "Failure on solve export %s ", content_);
      }
      StringTools::trim(text, TRIM_SET);
      if (log) {
        text += "\r\n";
        if (!mapper->logger(output_, text.c_str())) throw OrvaneAgiException(409, "Failure on export variable");
      } else if (!mapper->exportVariable(to_, text.c_str())) {
        throw OrvaneAgiException(409, "Failure on export variable");
      }
      break;
    }
    case STEP_PLAYBACK:
      if (audio_ == nullptr) throw OrvaneAgiException(409, "Audio is empty in type playback");
      mapper->playback(resolve(mapper, audio_).c_str());
      break;
    case STEP_BACKGROUND:
      if (audio_ == nullptr) throw OrvaneAgiException(409, "Audio is empty in type background");
      mapper->background(audio_);
      break;
    case STEP_JUMP: {
      const char* context = context_ != nullptr ? context_ : mapper->getDefaultContextJump();
      if (context == nullptr || extension_ == nullptr) {
        throw OrvaneAgiException(409, "Content or extension is empty in type jump");
      }
      mapper->goTo(context, resolve(mapper, extension_).c_str(), priority_ != nullptr ? priority_ : "1");
      break;
    }
    case STEP_INPUT: {
      if (variable_ == nullptr) throw OrvaneAgiException(409, "Variable is empty in type input");
      char* text = mapper->input(variable_, length_, timeout_, audio_, attempts_);
      if (text == nullptr) throw OrvaneAgiException(409, "Failure on read input to variable");
      std::unique_ptr<char, decltype(&std::free)> owned(text, &std::free);
      mapper->setVariable(variable_, static_cast<const char*>(owned.get()));
      break;
    }
    case STEP_QUERY:
      result = executeQuery(mapper);
      break;
    case STEP_SPEAK: {
      if (variable_ == nullptr && content_ == nullptr) {
        throw OrvaneAgiException(409, "Variable and content is empty in type speak");
      }
      const char* found = content_ != nullptr ? content_ : mapper->getVariableValue(variable_, field_);
      const bool present = found != nullptr;
      const std::string text = present ? found : "";
      const char* said = present ? text.c_str() : nullptr;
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
    case STEP_OPTIONS:
      result = executeOptions(mapper);
      break;
    case STEP_INCREMENT:
      executeIncrement(mapper, 1, "Variable is empty in type increment");
      break;
    case STEP_DECREMENT:
      executeIncrement(mapper, -1, "Variable is empty in type decrement");
      break;
    case STEP_REDIRECT:
      if (content_ == nullptr) throw OrvaneAgiException(409, "Content is empty in type redirect");
      mapper->redirect(resolve(mapper, content_).c_str());
      break;
    case STEP_TRANSFER:
      if (content_ == nullptr) throw OrvaneAgiException(409, "Content is empty in type transfer");
      mapper->transfer(resolve(mapper, content_).c_str());
      break;
    case STEP_SET:
      if (variable_ == nullptr && content_ == nullptr) {
        throw OrvaneAgiException(409, "Variable or content is empty in type set");
      }
      if (variable_ != nullptr && content_ != nullptr) mapper->setVariable(variable_, static_cast<const char*>(content_));
      break;
    case STEP_VERBOSE:
      if (variable_ == nullptr && content_ == nullptr) {
        throw OrvaneAgiException(409, "Variable and content is empty in type verbose");
      }
      mapper->verbose("%s", resolve(mapper, variable_ != nullptr ? variable_ : content_).c_str());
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
      throw OrvaneAgiException(409, "Type of step is not supported in this version");
  }
}

void OrvaneAgiStep::executeIncrement(OrvaneAgiPlayerMapperImpl* mapper, int delta, const char* missing) {
  if (variable_ == nullptr) throw OrvaneAgiException(409, "%s", missing);
  const char* value = mapper->getVariableValue(variable_);
  if (value == nullptr) throw OrvaneAgiException(409, "Variable %s is not defined", variable_);
  mapper->setVariable(variable_, PlayerTools::saturatingAdd(PlayerTools::decimal(value), delta));
}

bool OrvaneAgiStep::executeQuery(OrvaneAgiPlayerMapperImpl* mapper) {
  if (dataSource_ == nullptr) throw OrvaneAgiException(409, "DataSource is empty in type query");
  if (content_ == nullptr) throw OrvaneAgiException(409, "Content is empty in type query");
  if (variable_ == nullptr) throw OrvaneAgiException(409, "Variable is empty in type query");
  OrvaneAgiDataSource* source = mapper->getDataSources(dataSource_);
  if (source == nullptr) throw OrvaneAgiException(404, "DataSource %s not found", dataSource_);
  // Values land in quoted literals with their quotes doubled, or must be
  // numbers: nothing from the call can change what the statement does.
  const ReferenceResolver::Mode mode =
      source->getDriver() == DriverMySQL ? ReferenceResolver::SQL_BACKSLASH : ReferenceResolver::SQL;
  std::string statement;
  if (!ReferenceResolver::resolve(mapper, content_, statement, mode)) {
    throw OrvaneAgiException(404, "Failure on solve query %s ", content_);
  }
  if (!source->executeQuery(variable_, statement.c_str())) return false;
  mapper->setVariable(variable_, static_cast<const char*>(dataSource_));
  return true;
}

bool OrvaneAgiStep::executeRest(OrvaneAgiPlayerMapperImpl* mapper) {
  if (dataSource_ == nullptr) throw OrvaneAgiException(409, "DataSource is empty in type rest");
  if (variable_ == nullptr) throw OrvaneAgiException(409, "Variable is empty in type rest");
  if (rest_ == nullptr) throw OrvaneAgiException(409, "RestFul is empty in type rest");

  std::map<std::string, std::string> headers;
  for (const auto& header : rest_->getHeaders()) {
    headers[header.first] = resolve(mapper, header.second.c_str());
  }
  std::map<std::string, std::string> parameters;
  for (const auto& parameter : rest_->getParameters()) {
    parameters[parameter.first] = resolve(mapper, parameter.second.c_str());
  }

  OrvaneAgiDataSource* source = mapper->getDataSources(dataSource_);
  if (source == nullptr) throw OrvaneAgiException(404, "DataSource %s not found", dataSource_);
  if (source->getHostname() == nullptr) {
    throw OrvaneAgiException(404, "DataSource %s hostname (base url) is null", source->getAlias());
  }
  if (source->getType() != DataSourceRest) {
    throw OrvaneAgiException(404, "DataSource %s is not a restful type", source->getAlias());
  }

  std::string body;
  if (!mapper->resolveVariable(content_, body)) {
    throw OrvaneAgiException(404, "Failure on solve rest %s ", PlayerTools::printable(content_));
  }
  StringTools::trim(body, TRIM_SET);

  // The base URL and the step's own part, together at most 1023 characters.
  // References in the base URL are the configured service's; values placed
  // in the step's part are percent-encoded so they stay inside one segment
  // or parameter. Without a url attribute the base URL is requested alone.
  std::string base = source->getHostname();
  if (base.size() > 1023) base.resize(1023);
  std::string own = rest_->getUrl() != nullptr ? rest_->getUrl() : "";
  if (own.size() > 1023 - base.size()) own.resize(1023 - base.size());
  std::string url = resolve(mapper, base.c_str());
  std::string path;
  if (!ReferenceResolver::resolve(mapper, own.c_str(), path, ReferenceResolver::URL)) path = own;
  url += path;

  if (!source->executeQueryRESTFul(variable_, rest_->getMethod(), url.c_str(), headers, parameters,
                                   body.empty() ? nullptr : body.c_str())) {
    return false;
  }
  mapper->setVariable(variable_, static_cast<const char*>(dataSource_));
  return true;
}

bool OrvaneAgiStep::executeCount(OrvaneAgiPlayerMapperImpl* mapper) {
  if (dataSource_ == nullptr) throw OrvaneAgiException(409, "DataSource is empty in type count");
  if (collection_ == nullptr) throw OrvaneAgiException(409, "Collection is empty in type count");
  if (variable_ == nullptr) throw OrvaneAgiException(409, "Variable is empty in type count");
  if (rest_ == nullptr) throw OrvaneAgiException(409, "RestFul is empty in type count");
  OrvaneAgiDataSource* source = mapper->getDataSources(dataSource_);
  if (source == nullptr) throw OrvaneAgiException(404, "DataSource %s not found", dataSource_);
  if (source->getType() != DataSourceRest) {
    throw OrvaneAgiException(404, "DataSource %s is not a restful count", source->getAlias());
  }
  const int count = source->countQueryRESTFul(collection_);
  if (count < 0) throw OrvaneAgiException(404, "Failure on count rest %s ", collection_);
  mapper->setVariable(variable_, count);
  return true;
}

bool OrvaneAgiStep::executeExtract(OrvaneAgiPlayerMapperImpl* mapper) {
  if (dataSource_ == nullptr) throw OrvaneAgiException(409, "DataSource is empty in type extract");
  if (collection_ == nullptr) throw OrvaneAgiException(409, "Collection is empty in type extract");
  if (variable_ == nullptr) throw OrvaneAgiException(409, "Variable is empty in type extract");
  if (rest_ == nullptr) throw OrvaneAgiException(409, "RestFul is empty in type extract");
  OrvaneAgiDataSource* source = mapper->getDataSources(dataSource_);
  if (source == nullptr) throw OrvaneAgiException(404, "DataSource %s not found", dataSource_);
  if (source->getType() != DataSourceRest) {
    throw OrvaneAgiException(404, "DataSource %s is not a restful extract", source->getAlias());
  }
  if (!source->extractQueryRESTFul(collection_, variable_)) {
    throw OrvaneAgiException(404, "Failure on extract rest %s ", collection_);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Menus

bool OrvaneAgiStep::solveReservedVariable(const char* text, char* buffer, size_t size) {
  if (text == nullptr || buffer == nullptr || size == 0) return false;
  std::memset(buffer, 0, size);
  const std::time_t now = PlayerClock::now();
  struct tm local;
  if (localtime_r(&now, &local) == nullptr) return false;
  if (matches(text, "^#month::date$")) {
    std::snprintf(buffer, size, "%02d-%02d", local.tm_mon + 1, local.tm_mday);
  } else if (matches(text, "^#week::now$")) {
    std::snprintf(buffer, size, "%d", local.tm_wday);
  } else if (matches(text, "^#week::date$")) {
    std::snprintf(buffer, size, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  } else if (matches(text, "^#time::now$")) {
    std::snprintf(buffer, size, "%d", local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
  } else if (matches(text, "^#time::[0-9]+:[0-9]+:[0-9]+$")) {
    const char* p = text + std::strlen("#time::");
    const long long hours = clampedNumber(p, &p);
    const long long minutes = clampedNumber(p + 1, &p);
    const long long seconds = clampedNumber(p + 1, &p);
    std::snprintf(buffer, size, "%d", clampToInt(hours * 3600 + minutes * 60 + seconds));
  } else {
    return false;
  }
  return true;
}

bool OrvaneAgiStep::executeOptions(OrvaneAgiPlayerMapperImpl* mapper) {
  if (options_ == nullptr) throw OrvaneAgiException(409, "Options is empty in type options");
  const char* variable = options_->getVariable();
  if (variable == nullptr) throw OrvaneAgiException(409, "Variable is empty in type options");

  const char* found = mapper->getVariableValue(variable, options_->getField());
  bool present = found != nullptr;
  std::string value = present ? found : "";
  char reserved[32];
  if ((!present || value.empty() || strcasecmp(value.c_str(), "0") == 0) &&
      solveReservedVariable(variable, reserved, sizeof(reserved))) {
    value = reserved;
    present = true;
    mapper->verbose("options  => %s resolve reserved value", value.c_str());
  }
  mapper->verbose("options  => %s recognized value", value.c_str());
  if (!present) mapper->verbose("options variable is empty");

  for (OrvaneAgiOption* option : options_->getOptions()) {
    std::string tests[3];
    const char* written[3] = {option->getEqual(), option->getLessThan(), option->getGreaterThan()};
    for (int i = 0; i < 3; ++i) {
      if (written[i] == nullptr) continue;
      if (solveReservedVariable(written[i], reserved, sizeof(reserved))) {
        tests[i] = reserved;
      } else {
        mapper->resolveVariable(written[i], tests[i]);
      }
      if (tests[i].size() > 31) tests[i].resize(31);
    }
    const std::string& equal = tests[0];
    const std::string& lessThan = tests[1];
    const std::string& greaterThan = tests[2];
    bool chosen = false;
    if (written[0] != nullptr) {
      if (equal == value) {
        mapper->verbose("options => %s == option => %s", value.c_str(), equal.c_str());
        chosen = true;
      }
    } else {
      const int number = PlayerTools::decimal(value.c_str());
      const int lt = PlayerTools::decimal(lessThan.c_str());
      const int gt = PlayerTools::decimal(greaterThan.c_str());
      if (written[1] != nullptr && written[2] != nullptr) {
        if (gt < number && number < lt) {
          mapper->verbose("options  => %d > %d (gt) and < %d (lt)", number, gt, lt);
          chosen = true;
        }
      } else if (written[1] != nullptr) {
        if (number < lt) {
          mapper->verbose("options  => %d < %d (lt)", number, lt);
          chosen = true;
        }
      } else if (written[2] != nullptr) {
        if (gt < number) {
          mapper->verbose("options  => %d > %d (gt)", number, gt);
          chosen = true;
        }
      } else {
        mapper->verbose("options  => %s default value", value.c_str());
        chosen = true;
      }
    }
    if (chosen) return option->execute(mapper);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Accessors

int OrvaneAgiStep::getType() const { return type_; }
void OrvaneAgiStep::setType(int type) { type_ = type; }

void OrvaneAgiStep::setType(const char* type) {
  if (type != nullptr) {
    for (int code = 0; code < static_cast<int>(sizeof(TYPE_TEXTS) / sizeof(TYPE_TEXTS[0])); ++code) {
      if (TYPE_TEXTS[code] != nullptr && std::strcmp(TYPE_TEXTS[code], type) == 0) {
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

const char* OrvaneAgiStep::getTypeString() const { return typeString_; }
void OrvaneAgiStep::setTypeString(const char* typeString) { StringTools::assign(typeString_, typeString); }
const char* OrvaneAgiStep::getVariable() const { return variable_; }
void OrvaneAgiStep::setVariable(const char* variable) { StringTools::assign(variable_, variable); }
const char* OrvaneAgiStep::getContent() const { return content_; }
void OrvaneAgiStep::setContent(const char* content) { StringTools::assign(content_, content); }
const char* OrvaneAgiStep::getName() const { return name_; }
void OrvaneAgiStep::setName(const char* name) { StringTools::assign(name_, name); }
const char* OrvaneAgiStep::getAudio() const { return audio_; }
void OrvaneAgiStep::setAudio(const char* audio) { StringTools::assign(audio_, audio); }
const char* OrvaneAgiStep::getField() const { return field_; }
void OrvaneAgiStep::setField(const char* field) { StringTools::assign(field_, field); }
const char* OrvaneAgiStep::getTo() const { return to_; }
void OrvaneAgiStep::setTo(const char* to) { StringTools::assign(to_, to); }
const char* OrvaneAgiStep::getVerbose() const { return verbose_; }
void OrvaneAgiStep::setVerbose(const char* verbose) { StringTools::assign(verbose_, verbose); }
const char* OrvaneAgiStep::getDataSource() const { return dataSource_; }
void OrvaneAgiStep::setDataSource(const char* dataSource) { StringTools::assign(dataSource_, dataSource); }
int OrvaneAgiStep::getTimeout() const { return timeout_; }
void OrvaneAgiStep::setTimeout(int timeout) { timeout_ = timeout; }
void OrvaneAgiStep::setTimeout(const char* timeout) { timeout_ = PlayerTools::decimal(timeout); }
int OrvaneAgiStep::getAttempts() const { return attempts_; }
void OrvaneAgiStep::setAttempts(int attempts) { attempts_ = attempts; }
void OrvaneAgiStep::setAttempts(const char* attempts) {
  attempts_ = attempts != nullptr ? PlayerTools::decimal(attempts) : 1;
}
const char* OrvaneAgiStep::getExtension() const { return extension_; }
void OrvaneAgiStep::setExtension(const char* extension) { StringTools::assign(extension_, extension); }
const char* OrvaneAgiStep::getContext() const { return context_; }
void OrvaneAgiStep::setContext(const char* context) { StringTools::assign(context_, context); }
const char* OrvaneAgiStep::getPriority() const { return priority_; }
void OrvaneAgiStep::setPriority(const char* priority) { StringTools::assign(priority_, priority); }
const char* OrvaneAgiStep::getChannel() const { return channel_; }
void OrvaneAgiStep::setChannel(const char* channel) { StringTools::assign(channel_, channel); }
const char* OrvaneAgiStep::getOutput() const { return output_; }
void OrvaneAgiStep::setOutput(const char* output) { StringTools::assign(output_, output); }
const char* OrvaneAgiStep::getCollection() const { return collection_; }
void OrvaneAgiStep::setCollection(const char* collection) { StringTools::assign(collection_, collection); }
const char* OrvaneAgiStep::getKey() const { return key_; }
void OrvaneAgiStep::setKey(const char* key) { StringTools::assign(key_, key); }
int OrvaneAgiStep::getPosition() const { return position_; }
void OrvaneAgiStep::setPosition(int position) { position_ = position; }
void OrvaneAgiStep::setPosition(const char* position) {
  if (position != nullptr) position_ = PlayerTools::decimal(position);
}
int OrvaneAgiStep::getLength() const { return length_; }
void OrvaneAgiStep::setLength(int length) { length_ = length; }
void OrvaneAgiStep::setLength(const char* length) { length_ = PlayerTools::decimal(length); }
OrvaneAgiOptions* OrvaneAgiStep::getOptions() const { return options_; }

void OrvaneAgiStep::setOptions(OrvaneAgiOptions* options) {
  if (options == options_) return;
  delete options_;
  options_ = options;
}

OrvaneAgiRESTFul* OrvaneAgiStep::getRest() const { return rest_; }

void OrvaneAgiStep::setRest(OrvaneAgiRESTFul* rest) {
  if (rest == rest_) return;
  delete rest_;
  rest_ = rest;
}
