/*
 * Validates the data of a click-to-call request, turns it into Asterisk Manager Interface frames
 * and runs them over one ManagerConnection. A public operation checks its numbers and values, lets
 * open() connect and log in unless the controller is already ready, builds an Originate frame with
 * originate() and hands it to originateRequest(), which sends it and reads the reply. ready_,
 * connection_ and lastError_ are shared by every step: ready_ holds only between a successful
 * login and disconnect(). The destructor always ends with disconnect(), so the Logoff and the
 * final close happen when the controller goes away.
 */
#include "web/Click2CallController.h"

#include <json/reader.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <exception>

#include "agi/NumberTools.h"
#include "agi/OrvaneAgiException.h"
#include "agi/StringTools.h"
#include "web/ManagerReader.h"

// Every Originate goes into this one context; the extension (47, 48, 49 or 50) chooses what the
// dialplan does.
const char* const Click2CallController::CONTEXT = "from-vexorn-orvane-click2call";

namespace {

// A complete frame: one header line and the empty line that ends it.
const char kLogoff[] = "Action: Logoff\r\n\r\n";
// How a Manager Interface's greeting line begins.
const char kGreeting[] = "Asterisk Call Manager/";
// How much of another greeting a failure shows.
const size_t kShownGreeting = 64;

// The characters strspn accepts in a party number; a blank, '/', '@', ',' or any other byte throws
// 400, because the number is spliced into channel strings such as "Local/number@context".
const char kDialCharacters[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ*#+_-.";

// A value that goes into a header line.
void checkLine(const char* what, const std::string& value) {
  // The length 3 is needed: built from the literal alone, the search set would stop before the NUL
  // and never find one.
  if (value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
    throw OrvaneAgiException(400, "Value of %s holds a line break or a NUL character", what);
  }
}

// A peer's line as a failure shows it: cut, and with every byte that is
// not printable ASCII as '?'.
std::string shown(const std::string& line) {
  std::string text = line.substr(0, kShownGreeting);
  for (char& c : text) {
    // With a signed char, bytes from 0x80 up are negative and caught by the first test; with an
    // unsigned char, the second test catches them.
    if (c < ' ' || c > '~') c = '?';
  }
  return text;
}

// A party number that goes into a dial string.
void checkNumber(const char* what, const char* number) {
  // The counts match only when every character is in the set; an empty number gives 0 and 0 and
  // passes.
  if (std::strspn(number, kDialCharacters) != std::strlen(number)) {
    throw OrvaneAgiException(400, "Number of %s holds a character a dial string does not take",
                             what);
  }
}

void checkMeta(const std::vector<std::string>* meta) {
  if (meta == nullptr) return;
  for (const std::string& value : *meta) checkLine("meta", value);
}

// A variable value as the Manager Interface's argument parser reads it back.
std::string escapeValue(const std::string& value) {
  std::string escaped;
  for (char c : value) {
    // A backslash, comma or double quote gets a backslash before it: a,b"c becomes a\,b\"c.
    if (c == '\\' || c == ',' || c == '"') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

}  // namespace

Click2CallController::~Click2CallController() { disconnect(); }

void Click2CallController::disconnect() {
  if (connection_ == nullptr) return;
  // Asterisk answers a Logoff and closes; before a login the client says
  // it is done by closing its writing side.
  if (!ready_ || !connection_->send(kLogoff)) connection_->shutdownWriting();
  connection_.reset();
  // Cleared so that the next open() logs in on a new connection.
  ready_ = false;
}

bool Click2CallController::open(const Manager* manager) {
  try {
    // Checked before ready_, so even a ready controller given a manager without these settings
    // fails, and the catch below drops its connection.
    if (manager == nullptr || manager->getAmiHostname() == nullptr ||
        manager->getAmiUsername() == nullptr || manager->getAmiSecret() == nullptr) {
      throw OrvaneAgiException(500, "One or more manager variable is empty");
    }
    if (ready_) return true;
    return login(manager);
  } catch (const OrvaneAgiException& failure) {
    disconnect();
    setLastError(failure.what());
    return false;
  }
}

bool Click2CallController::login(const Manager* manager) {
  // The name lookup counts in the connection's time.
  connection_.reset(new ManagerConnection());
  sockaddr_in address = {};
  if (!connection_->lookUp(manager->getAmiHostname(), address)) {
    throw OrvaneAgiException(500, "Failure on hostname address");
  }
  // The lookup gives port 0; the configured port, 5038 by default, is put in network byte order
  // here.
  address.sin_port = htons(static_cast<uint16_t>(manager->getAmiPort()));
  if (!connection_->isOpen()) throw OrvaneAgiException(500, "Failure on appendRow socket");
  if (!connection_->connect(address)) throw OrvaneAgiException(500, "Failure on connect");
  ManagerReader& reader = connection_->reader();
  std::string greeting;
  if (!reader.readLine(greeting)) throw OrvaneAgiException(500, "Failure on read");
  // A wrong host or port in the credential file must not hand the secret
  // to whatever else listens there.
  if (greeting.compare(0, sizeof(kGreeting) - 1, kGreeting) != 0) {
    throw OrvaneAgiException(409, "Failure on greeting, not a Manager Interface: %s", shown(greeting).c_str());
  }
  std::string frame = "Action: Login\r\nUserName: ";
  frame += manager->getAmiUsername();
  frame += "\r\nSecret: ";
  frame += manager->getAmiSecret();
  // Events would only wait unread in the socket.
  frame += "\r\nEvents: off\r\n\r\n";
  if (!connection_->send(frame)) throw OrvaneAgiException(500, "Failure on send");
  std::vector<std::string> reply;
  if (!reader.readReply(reply)) throw OrvaneAgiException(500, "Failure on read");
  // isSuccess looks only at the first line of the frame read.
  if (!ManagerReader::isSuccess(reply)) throw OrvaneAgiException(500, "Failure on authentication");
  ready_ = true;
  return true;
}

bool Click2CallController::refuseTooLong() {
  // A frame is never sent cut.
  setLastError("Request frame is too long");
  return false;
}

bool Click2CallController::originateRequest(const std::string& frame, size_t limit) {
  // dial and bridge pass npos, so only play has a frame limit.
  if (frame.size() > limit) return refuseTooLong();
  if (!connection_->send(frame)) return false;
  std::vector<std::string> reply;
  if (!connection_->reader().readResponse(reply)) {
    setLastError("Failure on originate: no reply");
    return false;
  }
  if (ManagerReader::isSuccess(reply)) return true;
  // Without a Message header, value gives "" and the error reads "Failure on originate: ".
  const std::string message = ManagerReader::value(reply, "Message");
  setLastError(StringTools::format("Failure on originate: %s", message.c_str()).c_str());
  return false;
}

bool Click2CallController::dial(const Manager* manager, bool reverse, const char* source,
                                const char* destination, const std::vector<std::string>* meta) {
  // A NULL argument returns false and leaves the last error as it was.
  if (manager == nullptr || source == nullptr || destination == nullptr) return false;
  checkNumber("source", source);
  checkNumber("destination", destination);
  checkMeta(meta);
  // So var1 is the source, var2 the destination, and the meta values start at var3.
  std::vector<std::string> values = {source, destination};
  if (meta != nullptr) values.insert(values.end(), meta->begin(), meta->end());
  if (!open(manager)) return false;
  checkCount(values);
  // The caller id is the source in both directions; only the first channel rung changes.
  const std::string channel = reverse ? localChannel(manager, destination) : phoneChannel(manager, source);
  if (channel.size() > MAX_CHANNEL) return refuseTooLong();
  return originateRequest(originate(channel, source, reverse ? "48" : "50", values), std::string::npos);
}

bool Click2CallController::dial(const Manager* manager, bool reverse, const char* source,
                                const char* destination) {
  return dial(manager, reverse, source, destination, nullptr);
}

bool Click2CallController::bridge(const Manager* manager, const char* source,
                                  const char* destination, const char* branch,
                                  const std::vector<std::string>* meta) {
  if (manager == nullptr || source == nullptr || destination == nullptr || branch == nullptr) {
    return false;
  }
  checkNumber("source", source);
  checkNumber("destination", destination);
  checkNumber("branch", branch);
  checkMeta(meta);
  // Here var3 is the branch, and the meta values start at var4.
  std::vector<std::string> values = {source, destination, branch};
  if (meta != nullptr) values.insert(values.end(), meta->begin(), meta->end());
  checkCount(values);
  if (!open(manager)) return false;
  const std::string channel = localChannel(manager, destination);
  if (channel.size() > MAX_CHANNEL) return refuseTooLong();
  return originateRequest(originate(channel, branch, "47", values), std::string::npos);
}

bool Click2CallController::play(const Manager* manager, const char* target, const char* file) {
  if (manager == nullptr || target == nullptr || file == nullptr) return false;
  checkNumber("target", target);
  const std::string name = recordingName(file);
  checkLine("recording", name);
  if (!open(manager)) return false;
  // The frame carries var1 = target and var2 = the recording name, and must fit in MAX_PLAY_FRAME
  // bytes.
  return originateRequest(originate(phoneChannel(manager, target), target, "49", {target, name}),
                     MAX_PLAY_FRAME);
}

Json::Value Click2CallController::readMeta(const char* meta, std::vector<std::string>& values) {
  Json::Reader reader;
  Json::Value parsed;
  bool valid = false;
  try {
    // A NULL meta counts as text that is not JSON.
    valid = meta != nullptr && reader.parse(meta, parsed, false);
  } catch (const std::exception&) {
    // Nesting deeper than the reader takes.
  }
  if (!valid) throw OrvaneAgiException(409, "Meta must be a json");
  jsonToVector(parsed, values);
  return parsed;
}

std::string Click2CallController::recordingName(const char* file) {
  // file must not be NULL. For "/rec/x.wav", the cut at the last '.' gives "/rec/x", then the cut
  // after the last '/' gives "x".
  std::string name = std::string(file).substr(0, 4095);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  const size_t slash = name.rfind('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  return name;
}

std::string Click2CallController::localChannel(const Manager* manager, const char* destination) {
  const char* prefix = manager->getPrefix();
  // With prefix "9", the number 5551234567 (ten characters, so outside) becomes
  // "Local/95551234567@" and the context; the number 0012345 trims to 12345, counts as internal
  // and gets no prefix.
  if (prefix == nullptr || isInternal(destination)) prefix = "";
  const char* context = manager->getContext() != nullptr ? manager->getContext() : "default";
  return std::string("Local/") + prefix + destination + "@" + context;
}

std::string Click2CallController::phoneChannel(const Manager* manager, const char* number) {
  const char* technology =
      manager->getTechnology() != nullptr ? manager->getTechnology() : Manager::DEFAULT_TECHNOLOGY;
  // For example "SIP/101" when the technology is SIP.
  return std::string(technology) + "/" + number;
}

std::string Click2CallController::originate(const std::string& channel, const char* callerText,
                                            const char* extension,
                                            const std::vector<std::string>& values) {
  std::string frame = "Action: Originate\r\nChannel: " + channel + "\r\n";
  // Asterisk shows the call as coming from "Callback <101>" when callerText is 101.
  frame += std::string("CallerId: Callback <") + callerText + ">\r\n";
  frame += std::string("Exten: ") + extension + "\r\n";
  frame += std::string("Context: ") + CONTEXT + "\r\n";
  frame += "Priority: 1\r\n";
  // One header per variable: a current Asterisk reads no other separator.
  for (size_t i = 0; i < values.size(); ++i) {
    frame += "Variable: var" + std::to_string(i + 1) + "=" + escapeValue(values[i]) + "\r\n";
  }
  // With Async the reply comes at once, not when the call is answered.
  frame += "Async: yes\r\n\r\n";
  return frame;
}

bool Click2CallController::isInternal(const char* number) {
  if (number == nullptr) return false;
  // Any number starting with '*' is internal, whatever its length.
  if (number[0] == '*') return true;
  std::string rest(number);
  // Strips any run of leading blanks, '*' and '0' characters: "  00123" leaves "123", which is
  // internal.
  StringTools::ltrim(rest, " *0");
  return rest.size() <= 7;
}

void Click2CallController::checkCount(const std::vector<std::string>& values) {
  if (values.size() > MAX_VARIABLES) {
    throw OrvaneAgiException(411, "Meta has too many variables or the maximum allowed is 32");
  }
}

std::string Click2CallController::toVariable(const std::vector<std::string>& values) {
  checkCount(values);
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += "|";
    // Values go in unescaped, so a '|' inside one reads as a separator.
    text += "var" + std::to_string(i + 1) + "=" + values[i];
  }
  return text;
}

void Click2CallController::jsonToVector(Json::Value value, std::vector<std::string>& out) {
  // A top-level string, number, boolean or null yields no values.
  if (!value.isObject() && !value.isArray()) return;
  for (const Json::Value& element : value) {
    if (element.isString()) {
      out.push_back(element.asString());
    } else if (element.isBool()) {
      out.push_back(element.asBool() ? "1" : "0");
    } else if (element.isInt()) {
      // The integer tests go from int to uint64, so a whole number uses the first type that holds
      // it; the double branch gets only the numbers that none of them holds.
      out.push_back(std::to_string(element.asInt()));
    } else if (element.isUInt()) {
      out.push_back(std::to_string(element.asUInt()));
    } else if (element.isInt64()) {
      out.push_back(std::to_string(element.asInt64()));
    } else if (element.isUInt64()) {
      out.push_back(std::to_string(element.asUInt64()));
    } else if (element.isDouble()) {
      // Null, arrays and objects inside the container match no branch and add nothing.
      out.push_back(NumberTools::doubleText(element.asDouble()));
    }
  }
}
