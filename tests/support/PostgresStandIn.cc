#include "PostgresStandIn.h"

#include <arpa/inet.h>
#include <strings.h>

#include <cstdint>
#include <cstring>

namespace {

// Codes of the first message of a connection, in place of a protocol
// version.
const uint32_t kProtocol3 = 196608;
const uint32_t kSslRequest = 80877103;
const uint32_t kGssEncryptionRequest = 80877104;
// The most a message of the client may hold here.
const uint32_t kMaximumMessage = 1 << 20;

uint32_t readU32(const std::string& data, size_t at) {
  uint32_t value;
  std::memcpy(&value, data.data() + at, sizeof(value));
  return ntohl(value);
}

void u32(std::string& out, uint32_t value) {
  const uint32_t wire = htonl(value);
  out.append(reinterpret_cast<const char*>(&wire), sizeof(wire));
}

void u16(std::string& out, uint16_t value) {
  const uint16_t wire = htons(value);
  out.append(reinterpret_cast<const char*>(&wire), sizeof(wire));
}

void text(std::string& out, const std::string& value) {
  out += value;
  out += '\0';
}

// A message of the server: its type, then its length (which counts itself)
// and body.
std::string message(char type, const std::string& body) {
  std::string out(1, type);
  u32(out, static_cast<uint32_t>(body.size() + 4));
  return out + body;
}

std::string readyForQuery() { return message('Z', "I"); }

// One row of one text column "v".
std::string servedRow() {
  std::string description;
  u16(description, 1);
  text(description, "v");
  u32(description, 0);   // no table
  u16(description, 0);   // no column of a table
  u32(description, 25);  // type text
  u16(description, static_cast<uint16_t>(-1));
  u32(description, static_cast<uint32_t>(-1));
  u16(description, 0);   // text format
  std::string row;
  u16(row, 1);
  u32(row, 6);
  row += "served";
  std::string done;
  text(done, "SELECT 1");
  return message('T', description) + message('D', row) + message('C', done);
}

bool isSet(const std::string& statement) {
  return statement.size() > 4 && ::strncasecmp(statement.c_str(), "SET ", 4) == 0;
}

}  // namespace

PostgresStandIn::PostgresStandIn(Settings reported) : reported_(std::move(reported)) {
  server_.reset(new LoopbackServer("127.0.0.1", [this](int connection, int wake) { serve(connection, wake); }));
}

std::vector<std::string> PostgresStandIn::statements() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return statements_;
}

void PostgresStandIn::serve(int connection, int wake) {
  // The start: requests for encryption, refused, then the startup message.
  for (;;) {
    std::string start;
    if (!LoopbackServer::receiveExactly(connection, wake, 8, start)) return;
    const uint32_t length = readU32(start, 0);
    if (length < 8 || length > kMaximumMessage ||
        !LoopbackServer::receiveExactly(connection, wake, length - 8, start)) {
      return;
    }
    const uint32_t code = readU32(start, 4);
    if (code == kSslRequest || code == kGssEncryptionRequest) {
      if (!LoopbackServer::sendAll(connection, "N")) return;
      continue;
    }
    if (code != kProtocol3) return;
    break;
  }
  std::string welcome;
  std::string authenticated;
  u32(authenticated, 0);
  welcome += message('R', authenticated);
  for (const auto& setting : reported_) {
    std::string body;
    text(body, setting.first);
    text(body, setting.second);
    welcome += message('S', body);
  }
  std::string key;
  u32(key, 4242);
  u32(key, 2424);
  welcome += message('K', key) + readyForQuery();
  if (!LoopbackServer::sendAll(connection, welcome)) return;

  // Simple queries until the client says goodbye.
  for (;;) {
    std::string head;
    if (!LoopbackServer::receiveExactly(connection, wake, 5, head)) return;
    const uint32_t length = readU32(head, 1);
    std::string body;
    if (length < 4 || length > kMaximumMessage ||
        !LoopbackServer::receiveExactly(connection, wake, length - 4, body) || head[0] != 'Q') {
      return;
    }
    const std::string statement = body.substr(0, body.find('\0'));
    {
      std::lock_guard<std::mutex> lock(mutex_);
      statements_.push_back(statement);
    }
    std::string done;
    text(done, "SET");
    const std::string reply = isSet(statement) ? message('C', done) : servedRow();
    if (!LoopbackServer::sendAll(connection, reply + readyForQuery())) return;
  }
}
