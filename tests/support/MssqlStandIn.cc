#include "MssqlStandIn.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace {

// A connection that sends nothing for this long is dropped.
const int kReadTimeoutMs = 10000;
// Largest request message taken (all its packets together).
const size_t kMaxMessage = 1024 * 1024;
// Packet size of every answer, announced at login.
const size_t kPacketSize = 4096;
// Sent as the server name in every message token built by message().
const char kServerName[] = "STANDIN";
const uint16_t kProcessId = 53;

// Packet types.
const uint8_t kSqlBatch = 0x01;
const uint8_t kReply = 0x04;
const uint8_t kAttention = 0x06;
const uint8_t kLogin7 = 0x10;
const uint8_t kPreLogin = 0x12;

// Tokens.
const uint8_t kColMetadata = 0x81;
const uint8_t kReturnStatus = 0x79;
const uint8_t kErrorToken = 0xAA;
const uint8_t kInfoToken = 0xAB;
const uint8_t kLoginAck = 0xAD;
const uint8_t kRowToken = 0xD1;
const uint8_t kEnvChange = 0xE3;
const uint8_t kDone = 0xFD;
const uint8_t kDoneProc = 0xFE;
const uint8_t kDoneInProc = 0xFF;

// Done status bits and commands.
const uint16_t kDoneMore = 0x0001;
const uint16_t kDoneError = 0x0002;
const uint16_t kDoneCount = 0x0010;
const uint16_t kDoneAttention = 0x0020;
const uint16_t kSelectCommand = 0x00C1;
const uint16_t kInsertCommand = 0x00C3;
const uint16_t kExecuteCommand = 0x00E0;

// Data types.
const uint8_t kIntN = 0x26;
const uint8_t kDecimalN = 0x6A;
const uint8_t kDateTimeN = 0x6F;
const uint8_t kBigVarChar = 0xA7;
const uint8_t kBigChar = 0xAF;
const uint8_t kNVarChar = 0xE7;

// SQL_Latin1_General_CP1_CI_AS: LCID 0x0409, case-insensitive, sort 52.
const uint8_t kCollation[5] = {0x09, 0x04, 0xD0, 0x00, 0x34};

// readLogin accepts a client version only within this range, compared as plain integers.
const uint32_t kTds72 = 0x72090002;
const uint32_t kTds74 = 0x74000004;

// Appends integers little-endian by default. The "be" variants serve the packet header and
// pre-login fields, which are big-endian. Every method returns *this so calls chain.
class Bytes {
 public:
  Bytes& u8(uint8_t value) {
    data_.push_back(static_cast<char>(value));
    return *this;
  }
  Bytes& u16(uint16_t value) { return u8(value & 0xFF).u8(value >> 8); }
  Bytes& u16be(uint16_t value) { return u8(value >> 8).u8(value & 0xFF); }
  Bytes& u32(uint32_t value) { return u16(value & 0xFFFF).u16(value >> 16); }
  Bytes& u32be(uint32_t value) { return u16be(value >> 16).u16be(value & 0xFFFF); }
  Bytes& u64(uint64_t value) { return u32(value & 0xFFFFFFFFu).u32(value >> 32); }
  Bytes& raw(const std::string& bytes) {
    data_ += bytes;
    return *this;
  }
  Bytes& raw(const uint8_t* bytes, size_t size) {
    data_.append(reinterpret_cast<const char*>(bytes), size);
    return *this;
  }
  const std::string& data() const { return data_; }
  size_t size() const { return data_.size(); }

 private:
  std::string data_;
};

// Little-endian, and the caller must make sure at + 1 is inside `data`.
uint16_t readU16(const std::string& data, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(data[at]) |
                               static_cast<uint8_t>(data[at + 1]) << 8);
}

uint32_t readU32(const std::string& data, size_t at) {
  return static_cast<uint32_t>(readU16(data, at)) | static_cast<uint32_t>(readU16(data, at + 2)) << 16;
}

// UTF-8 to code points; a malformed byte reads as U+FFFD.
std::u32string decodeUtf8(const std::string& text) {
  std::u32string points;
  for (size_t i = 0; i < text.size();) {
    uint8_t lead = static_cast<uint8_t>(text[i]);
    // `extra` is the number of continuation bytes the lead byte announces. A stray continuation
    // byte or a lead of five or more bytes gives -1.
    int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2
                                                         : (lead & 0xF8) == 0xF0 ? 3 : -1;
    // Only the lead byte is consumed on a truncated tail, so the bytes after it are decoded on
    // their own.
    if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) {
      points.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The mask keeps the payload bits of the lead byte: 0x1F for one extra byte, 0x0F for two,
    // 0x07 for three.
    char32_t point = extra == 0 ? lead : lead & (0x3F >> extra);
    bool valid = true;
    for (int k = 1; k <= extra; ++k) {
      uint8_t next = static_cast<uint8_t>(text[i + static_cast<size_t>(k)]);
      if ((next & 0xC0) != 0x80) valid = false;
      point = point << 6 | (next & 0x3F);
    }
    // A bad continuation byte also skips just the lead, so that continuation byte is examined
    // again as a lead.
    if (!valid) {
      points.push_back(0xFFFD);
      ++i;
      continue;
    }
    points.push_back(point);
    i += static_cast<size_t>(extra) + 1;
  }
  return points;
}

std::string encodeUtf8(const std::u32string& points) {
  std::string text;
  for (char32_t point : points) {
    if (point < 0x80) {
      text += static_cast<char>(point);
    } else if (point < 0x800) {
      text += static_cast<char>(0xC0 | point >> 6);
      text += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
      text += static_cast<char>(0xE0 | point >> 12);
      text += static_cast<char>(0x80 | (point >> 6 & 0x3F));
      text += static_cast<char>(0x80 | (point & 0x3F));
    } else {
      text += static_cast<char>(0xF0 | point >> 18);
      text += static_cast<char>(0x80 | (point >> 12 & 0x3F));
      text += static_cast<char>(0x80 | (point >> 6 & 0x3F));
      text += static_cast<char>(0x80 | (point & 0x3F));
    }
  }
  return text;
}

// UTF-8 to UTF-16LE code units (as bytes), at most `maxUnits` units.
std::string toUtf16(const std::string& text, size_t maxUnits = static_cast<size_t>(-1)) {
  Bytes units;
  for (char32_t point : decodeUtf8(text)) {
    size_t needed = point >= 0x10000 ? 2 : 1;
    // The check runs before anything is written, so a surrogate pair is never split. With maxUnits
    // 1, a text made of one astral character gives empty output.
    if (units.size() / 2 + needed > maxUnits) break;
    if (point >= 0x10000) {
      // For example U+1F600 becomes 0xF600, which splits into the high unit 0xD83D and the low
      // unit 0xDE00.
      point -= 0x10000;
      units.u16(static_cast<uint16_t>(0xD800 | point >> 10));
      units.u16(static_cast<uint16_t>(0xDC00 | (point & 0x3FF)));
    } else {
      units.u16(static_cast<uint16_t>(point));
    }
  }
  return units.data();
}

std::string fromUtf16(const std::string& bytes) {
  std::u32string points;
  for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
    char32_t unit = readU16(bytes, at);
    // A high unit is joined only when a full low unit follows it. Otherwise the lone unit goes on
    // as its own code point.
    if (unit >= 0xD800 && unit < 0xDC00 && at + 3 < bytes.size()) {
      char32_t low = readU16(bytes, at + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        points.push_back(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        at += 2;
        continue;
      }
    }
    points.push_back(unit);
  }
  return encodeUtf8(points);
}

// UTF-8 to Latin-1 bytes, at most `maxBytes`; a character outside Latin-1
// is stored as "?", as the server stores it in a column of this collation.
std::string toLatin1(const std::string& text, size_t maxBytes) {
  std::string bytes;
  for (char32_t point : decodeUtf8(text)) {
    // The cap is tested before appending, so the result never exceeds maxBytes.
    if (bytes.size() == maxBytes) break;
    bytes += point <= 0xFF ? static_cast<char>(point) : '?';
  }
  return bytes;
}

// B_VARCHAR: length in UTF-16 units (one byte), then the units.
void bVarChar(Bytes& out, const std::string& text) {
  // The 255-unit cap keeps the count within the single length byte.
  std::string units = toUtf16(text, 255);
  out.u8(static_cast<uint8_t>(units.size() / 2)).raw(units);
}

// US_VARCHAR: length in UTF-16 units (two bytes), then the units.
void usVarChar(Bytes& out, const std::string& text) {
  std::string units = toUtf16(text, 0xFFFF);
  out.u16(static_cast<uint16_t>(units.size() / 2)).raw(units);
}

// A token with a two-byte length before its body.
void lengthToken(Bytes& out, uint8_t token, const Bytes& body) {
  // The two-byte length counts only the body, not the token byte or the length field itself.
  out.u8(token).u16(static_cast<uint16_t>(body.size())).raw(body.data());
}

void envChange(Bytes& out, uint8_t type, const std::string& newValue,
               const std::string& oldValue) {
  Bytes body;
  body.u8(type);
  bVarChar(body, newValue);
  bVarChar(body, oldValue);
  lengthToken(out, kEnvChange, body);
}

void collationChange(Bytes& out) {
  Bytes body;
  // Collation change: a new value of five collation bytes, then an empty old value.
  body.u8(7).u8(sizeof(kCollation)).raw(kCollation, sizeof(kCollation)).u8(0);
  lengthToken(out, kEnvChange, body);
}

void message(Bytes& out, const MssqlMessage& message) {
  Bytes body;
  body.u32(static_cast<uint32_t>(message.number))
      .u8(static_cast<uint8_t>(message.state))
      .u8(static_cast<uint8_t>(message.severity));
  usVarChar(body, message.text);
  bVarChar(body, kServerName);
  bVarChar(body, message.procedure);
  body.u32(static_cast<uint32_t>(message.line));
  // Severity above 10 makes an error token, otherwise an info token. answerBatch uses the same
  // threshold to set the DONE error bit.
  lengthToken(out, message.severity > 10 ? kErrorToken : kInfoToken, body);
}

void done(Bytes& out, uint8_t token, uint16_t status, uint16_t command, uint64_t rows) {
  // A 13-byte DONE token with an eight-byte row count.
  out.u8(token).u16(status).u16(command).u64(rows);
}

int decimalSize(int precision) {
  // Byte count of a decimal value including its sign byte. Precision 9 gives 5, 10 to 19 gives 9,
  // 20 to 28 gives 13, and anything higher gives 17.
  return precision <= 9 ? 5 : precision <= 19 ? 9 : precision <= 28 ? 13 : 17;
}

void typeInfo(Bytes& out, const MssqlColumn& column) {
  switch (column.type) {
    case MssqlType::Int:
      out.u8(kIntN).u8(4);
      break;
    case MssqlType::BigInt:
      out.u8(kIntN).u8(8);
      break;
    case MssqlType::Decimal:
      // For decimals, `column.size` holds the precision.
      out.u8(kDecimalN)
          .u8(static_cast<uint8_t>(decimalSize(column.size)))
          .u8(static_cast<uint8_t>(column.size))
          .u8(static_cast<uint8_t>(column.scale));
      break;
    case MssqlType::DateTime:
      out.u8(kDateTimeN).u8(8);
      break;
    case MssqlType::Char:
    case MssqlType::VarChar:
      out.u8(column.type == MssqlType::Char ? kBigChar : kBigVarChar)
          .u16(static_cast<uint16_t>(column.size))
          .raw(kCollation, sizeof(kCollation));
      break;
    case MssqlType::NVarChar:
      // The maximum length is given in bytes, two per character.
      out.u8(kNVarChar).u16(static_cast<uint16_t>(column.size * 2)).raw(kCollation, sizeof(kCollation));
      break;
  }
}

void columnMetadata(Bytes& out, const std::vector<MssqlColumn>& columns) {
  out.u8(kColMetadata).u16(static_cast<uint16_t>(columns.size()));
  for (const MssqlColumn& column : columns) {
    out.u32(0).u16(0x0001);  // user type; nullable
    typeInfo(out, column);
    bVarChar(out, column.name);
  }
}

// "[-]digits[.digits]" as the sign and the little-endian magnitude scaled
// by 10^scale in `size` bytes.
void decimalValue(Bytes& out, const std::string& text, int scale, int size) {
  std::vector<uint8_t> magnitude(static_cast<size_t>(size), 0);
  // Multiplies the little-endian magnitude by 10 and adds the digit, carrying from each byte into
  // the next.
  auto addDigit = [&magnitude](int digit) {
    int carry = digit;
    for (uint8_t& byte : magnitude) {
      int value = byte * 10 + carry;
      byte = static_cast<uint8_t>(value & 0xFF);
      carry = value >> 8;
    }
  };
  size_t at = 0;
  bool negative = !text.empty() && text[0] == '-';
  if (negative) ++at;
  int fraction = -1;
  for (; at < text.size(); ++at) {
    if (text[at] == '.') {
      fraction = 0;
      continue;
    }
    // Digits past the scale are dropped, not rounded.
    if (fraction >= scale) continue;
    addDigit(text[at] - '0');
    if (fraction >= 0) ++fraction;
  }
  // Missing fraction digits are filled with zeros. For example "12.5" at scale 2 gives 1250.
  for (int pad = std::max(fraction, 0); pad < scale; ++pad) addDigit(0);
  // For "12.5" at scale 2 and precision 9, this writes length 5, sign 1, then 1250 as E2 04 00 00.
  out.u8(static_cast<uint8_t>(size + 1)).u8(negative ? 0 : 1).raw(magnitude.data(), magnitude.size());
}

long daysFromCivil(long year, long month, long day) {
  // Counts January and February as the end of the previous year, so leap days fall at the end of
  // each year. The result is days since 1970-01-01, and only differences of it are used here.
  year -= month <= 2;
  long era = (year >= 0 ? year : year - 399) / 400;
  long yearOfEra = year - era * 400;
  long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// "YYYY-MM-DD hh:mm:ss[.mmm]" as days since 1900-01-01 and 1/300 seconds.
void dateTimeValue(Bytes& out, const std::string& text) {
  int year = 1900, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
  // sscanf stops at the first field that does not match, so missing fields keep their defaults. A
  // text with only the date part reads as midnight.
  std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d.%d", &year, &month, &day, &hour, &minute, &second,
              &millisecond);
  long days = daysFromCivil(year, month, day) - daysFromCivil(1900, 1, 1);
  // Milliseconds are rounded to the nearest 1/300 second. One day after the base date at
  // 00:00:01.500 gives days 1 and ticks 300 + 150 = 450.
  long ticks = (hour * 3600L + minute * 60L + second) * 300L + (millisecond * 300L + 500) / 1000;
  out.u8(8).u32(static_cast<uint32_t>(days)).u32(static_cast<uint32_t>(ticks));
}

void rowValue(Bytes& out, const MssqlColumn& column, const MssqlValue& value) {
  bool characters = column.type == MssqlType::Char || column.type == MssqlType::VarChar ||
                    column.type == MssqlType::NVarChar;
  if (!value) {
    if (characters) {
      // A null character value is sent as the length 0xFFFF. A null of any other type is sent as a
      // zero length byte.
      out.u16(0xFFFF);
    } else {
      out.u8(0);
    }
    return;
  }
  switch (column.type) {
    case MssqlType::Int:
      // strtol returns 0 for text that is not a number.
      out.u8(4).u32(static_cast<uint32_t>(std::strtol(value->c_str(), nullptr, 10)));
      break;
    case MssqlType::BigInt:
      out.u8(8).u64(static_cast<uint64_t>(std::strtoll(value->c_str(), nullptr, 10)));
      break;
    case MssqlType::Decimal:
      decimalValue(out, *value, column.scale, decimalSize(column.size) - 1);
      break;
    case MssqlType::DateTime:
      dateTimeValue(out, *value);
      break;
    case MssqlType::Char:
    case MssqlType::VarChar: {
      std::string bytes = toLatin1(*value, static_cast<size_t>(column.size));
      // Both character types are cut to `size` bytes. Char is also padded with spaces to exactly
      // `size`.
      if (column.type == MssqlType::Char) bytes.resize(static_cast<size_t>(column.size), ' ');
      out.u16(static_cast<uint16_t>(bytes.size())).raw(bytes);
      break;
    }
    case MssqlType::NVarChar: {
      std::string units = toUtf16(*value, static_cast<size_t>(column.size));
      // Cut to `size` UTF-16 units. The length prefix counts bytes.
      out.u16(static_cast<uint16_t>(units.size())).raw(units);
      break;
    }
  }
}

std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Whether the statement starts with the keyword (in any case) and a blank.
bool startsWithKeyword(const std::string& sql, const std::string& keyword) {
  size_t start = sql.find_first_not_of(" \t\r\n");
  // The keyword must be followed by a space or tab in the text itself. So "set" alone, "settings"
  // and "set" followed by a newline do not match.
  size_t end = start + keyword.size();
  return start != std::string::npos && sql.size() > end &&
         lowered(sql.substr(start, keyword.size())) == keyword &&
         (sql[end] == ' ' || sql[end] == '\t');
}

// The database of a "use" statement, or nothing for another statement.
std::optional<std::string> usedDatabase(const std::string& sql) {
  if (!startsWithKeyword(sql, "use")) return std::nullopt;
  size_t start = sql.find_first_not_of(" \t\r\n");
  // start + 3 skips the keyword "use".
  size_t nameStart = sql.find_first_not_of(" \t", start + 3);
  // Trailing blanks and semicolons are not part of the name.
  size_t nameEnd = sql.find_last_not_of(" \t\r\n;");
  if (nameStart == std::string::npos || nameEnd < nameStart) return std::string();
  std::string name = sql.substr(nameStart, nameEnd - nameStart + 1);
  // Removes a bracket or quote pair and halves any doubled closing character. For example "[a]]b]"
  // becomes "a]b" and "USE [my db];" gives "my db".
  if (name.size() >= 2 && ((name.front() == '[' && name.back() == ']') ||
                           (name.front() == '"' && name.back() == '"'))) {
    char close = name.back();
    name = name.substr(1, name.size() - 2);
    std::string doubled(2, close);
    for (size_t at = name.find(doubled); at != std::string::npos; at = name.find(doubled, at + 1)) {
      name.erase(at, 1);
    }
  }
  return name;
}

}  // namespace

MssqlColumn MssqlColumn::integer(const std::string& name) {
  return MssqlColumn{name, MssqlType::Int, 0, 0};
}

MssqlColumn MssqlColumn::bigInt(const std::string& name) {
  return MssqlColumn{name, MssqlType::BigInt, 0, 0};
}

// The precision is stored in `size`, which typeInfo and rowValue read back as the precision.
MssqlColumn MssqlColumn::decimal(const std::string& name, int precision, int scale) {
  return MssqlColumn{name, MssqlType::Decimal, precision, scale};
}

MssqlColumn MssqlColumn::dateTime(const std::string& name) {
  return MssqlColumn{name, MssqlType::DateTime, 0, 0};
}

// For Char, VarChar and NVarChar, `size` is the maximum length in characters.
MssqlColumn MssqlColumn::character(const std::string& name, int size) {
  return MssqlColumn{name, MssqlType::Char, size, 0};
}

MssqlColumn MssqlColumn::varChar(const std::string& name, int size) {
  return MssqlColumn{name, MssqlType::VarChar, size, 0};
}

MssqlColumn MssqlColumn::nVarChar(const std::string& name, int size) {
  return MssqlColumn{name, MssqlType::NVarChar, size, 0};
}

MssqlCut MssqlCut::inColumns() { return MssqlCut{Place::InColumns, 0}; }

MssqlCut MssqlCut::inRow(size_t row) { return MssqlCut{Place::InRow, row}; }

MssqlCut MssqlCut::afterRow(size_t row) { return MssqlCut{Place::AfterRow, row}; }

// One result set, and no messages or other options.
MssqlReply MssqlReply::rows(std::vector<MssqlColumn> columns,
                            std::vector<std::vector<MssqlValue>> rows) {
  MssqlReply reply;
  reply.resultSets.push_back(MssqlResultSet{std::move(columns), std::move(rows)});
  return reply;
}

MssqlReply MssqlReply::error(int number, int severity, int state, const std::string& text) {
  MssqlReply reply;
  MssqlMessage message;
  message.number = number;
  message.severity = severity;
  message.state = state;
  message.text = text;
  reply.messages.push_back(message);
  return reply;
}

// With no result sets and no messages, answerBatch sends a plain DONE.
MssqlReply MssqlReply::done() { return MssqlReply(); }

MssqlReply MssqlReply::dropConnection() {
  MssqlReply reply;
  reply.drop = true;
  return reply;
}

// answerBatch answers a stalling reply by reading and dropping client bytes until the client
// closes or the server stops.
MssqlReply MssqlReply::noAnswer() {
  MssqlReply reply;
  reply.stall = true;
  return reply;
}

// One client connection: pre-login, login, then SQL batches until the
// client closes it.
class MssqlStandIn::Connection {
 public:
  // Lives on the accept thread for one socket. `server` must outlive it.
  Connection(MssqlStandIn& server, int socket, int wake)
      : server_(server), socket_(socket), wake_(wake) {}

  void run() {
    uint8_t type = 0;
    std::string payload;
    // The first message must be PRELOGIN. Anything else ends the connection without an answer.
    if (!receive(type, payload) || type != kPreLogin) return;
    MssqlLoginRecord login;
    if (!answerPreLogin()) return;
    if (!receive(type, payload) || type != kLogin7 || !readLogin(payload, login)) return;
    // An exact, case-sensitive comparison of both user and password.
    login.accepted = login.user == server_.user_ && login.password == server_.password_;
    {
      std::lock_guard<std::mutex> lock(server_.mutex_);
      // The login is recorded before it is answered, so refused logins appear in logins() too.
      server_.logins_.push_back(login);
    }
    if (!answerLogin(login)) return;
    if (!login.accepted) {
      // The client closes after the refusal; wait for it.
      receive(type, payload);
      return;
    }
    while (receive(type, payload)) {
      if (type == kSqlBatch) {
        if (!answerBatch(payload)) return;
      } else if (type == kAttention) {
        Bytes tokens;
        // Acknowledged with a DONE carrying the attention bit, whatever batch came before.
        done(tokens, kDone, kDoneAttention, 0, 0);
        if (!send(tokens.data())) return;
      } else {
        // Any other packet type ends the connection.
        return;
      }
    }
  }

 private:
  // Reads one whole message; false on end, time-out, a stop request or a
  // malformed or oversized message.
  bool receive(uint8_t& type, std::string& payload) {
    payload.clear();
    for (;;) {
      std::string header;
      if (!readExactly(header, 8)) return false;
      type = static_cast<uint8_t>(header[0]);
      uint8_t status = static_cast<uint8_t>(header[1]);
      // The packet length is big-endian and includes the 8-byte header.
      size_t length = static_cast<size_t>(static_cast<uint8_t>(header[2])) << 8 |
                      static_cast<uint8_t>(header[3]);
      // Rejects impossible lengths and messages whose packets together would exceed kMaxMessage.
      if (length < 8 || payload.size() + length > kMaxMessage) return false;
      // readExactly takes a total buffer length, so this appends the packet body after the bodies
      // of earlier packets. The type kept is the one in the last packet.
      if (!readExactly(payload, payload.size() + length - 8)) return false;
      // The end-of-message status bit marks the last packet of the message.
      if ((status & 0x01) != 0) return true;
    }
  }

  bool readExactly(std::string& buffer, size_t size) {
    char block[8192];
    while (buffer.size() < size) {
      pollfd entries[2] = {{socket_, POLLIN, 0}, {wake_, POLLIN, 0}};
      int ready = ::poll(entries, 2, kReadTimeoutMs);
      if (ready < 0 && errno == EINTR) continue;
      // Ten seconds without data, a stop signal or a poll error all count as failure.
      if (ready <= 0 || (entries[1].revents & POLLIN) != 0) return false;
      ssize_t got = ::recv(socket_, block, std::min(sizeof(block), size - buffer.size()), 0);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      buffer.append(block, static_cast<size_t>(got));
    }
    return true;
  }

  // Sends a reply message in packets of kPacketSize bytes; the last one
  // ends the message unless the message is `cut`.
  bool send(const std::string& tokens, bool cut = false) {
    size_t at = 0;
    do {
      // At most 4088 body bytes fit in each packet. The do-while still sends a header-only packet
      // for empty `tokens`.
      size_t chunk = std::min(tokens.size() - at, kPacketSize - 8);
      bool last = at + chunk == tokens.size();
      Bytes packet;
      packet.u8(kReply)
          .u8(last && !cut ? 0x01 : 0x00)
          .u16be(static_cast<uint16_t>(chunk + 8))
          .u16be(kProcessId)
          .u8(packetId_++)
          .u8(0)
          .raw(tokens.substr(at, chunk));
      if (!LoopbackServer::sendAll(socket_, packet.data())) return false;
      at += chunk;
    } while (at < tokens.size());
    return true;
  }

  bool answerPreLogin() {
    // Options VERSION, ENCRYPTION (not supported), INSTOPT, THREADID, MARS.
    const uint16_t options = 5 * 5 + 1;
    Bytes body;
    body.u8(0x00).u16be(options).u16be(6);
    body.u8(0x01).u16be(options + 6).u16be(1);
    body.u8(0x02).u16be(options + 7).u16be(1);
    body.u8(0x03).u16be(options + 8).u16be(0);
    body.u8(0x04).u16be(options + 8).u16be(1);
    body.u8(0xFF);
    body.u8(16).u8(0).u16be(1000).u16(0);  // 16.0.1000
    // The data for ENCRYPTION, INSTOPT and MARS, in that order. THREADID has no bytes.
    body.u8(0x02).u8(0x00).u8(0x00);
    return send(body.data());
  }

  // Reads the fields of a LOGIN7 message the stand-in records.
  bool readLogin(const std::string& payload, MssqlLoginRecord& login) {
    // The offset and length pairs read below all lie inside this fixed part. Each pair gives an
    // offset in bytes and a length in UTF-16 units.
    if (payload.size() < 94) return false;
    login.tdsVersion = readU32(payload, 4);
    auto field = [&payload](size_t at) {
      size_t offset = readU16(payload, at);
      size_t units = readU16(payload, at + 2);
      // A field that points outside the payload reads as empty.
      if (offset + units * 2 > payload.size()) return std::string();
      return payload.substr(offset, units * 2);
    };
    login.user = fromUtf16(field(40));
    std::string password = field(44);
    for (char& byte : password) {
      // Each byte is XORed with 0xA5 and then has its nibbles swapped. For example 0xB5 becomes
      // 0x10, which becomes 0x01.
      uint8_t value = static_cast<uint8_t>(byte) ^ 0xA5;
      byte = static_cast<char>((value << 4 | value >> 4) & 0xFF);
    }
    login.password = fromUtf16(password);
      login.database = fromUtf16(field(68));
    // version_ is echoed in the LOGINACK.
    version_ = login.tdsVersion;
    return version_ >= kTds72 && version_ <= kTds74;
  }

  bool answerLogin(const MssqlLoginRecord& login) {
    Bytes tokens;
    if (!login.accepted) {
      message(tokens, MssqlMessage{18456, 1, 14, "Login failed for user '" + login.user + "'.", "", 1});
      done(tokens, kDone, kDoneError, 0, 0);
      return send(tokens.data());
    }
    // database_ follows the current database, so later "use" batches report it as the old value.
    database_ = login.database.empty() ? "master" : login.database;
    envChange(tokens, 1, database_, "master");
    message(tokens, MssqlMessage{5701, 2, 0, "Changed database context to '" + database_ + "'.", "", 1});
    collationChange(tokens);
    envChange(tokens, 2, "us_english", "");
    message(tokens, MssqlMessage{5703, 1, 0, "Changed language setting to us_english.", "", 1});
    Bytes ack;
    ack.u8(1).u32be(version_);
    bVarChar(ack, "Microsoft SQL Server");
    // The same version as in the pre-login answer, with the build number split high byte first.
    ack.u8(16).u8(0).u8(1000 >> 8).u8(1000 & 0xFF);
    lengthToken(tokens, kLoginAck, ack);
    envChange(tokens, 4, std::to_string(kPacketSize), std::to_string(kPacketSize));
    done(tokens, kDone, 0, 0, 0);
    return send(tokens.data());
  }

  bool answerBatch(const std::string& payload) {
    size_t start = 0;
    // The first four bytes give the length of the headers that come before the SQL text. That
    // length is clamped so a bad value yields empty text instead of an exception.
    if (payload.size() >= 4) start = std::min<size_t>(readU32(payload, 0), payload.size());
    std::string sql = fromUtf16(payload.substr(start));
    {
      std::lock_guard<std::mutex> lock(server_.mutex_);
      // Recorded before any handling, so "use" and "set" batches also appear in batches().
      server_.batches_.push_back(sql);
    }
    // Handled before the reply lookup, so no script can answer these batches.
    if (std::optional<std::string> database = usedDatabase(sql)) return answerUse(*database);
    if (startsWithKeyword(sql, "set")) {
      Bytes tokens;
      done(tokens, kDone, 0, 0, 0);
      return send(tokens.data());
    }
    MssqlReply reply = server_.choose(sql);
    // Returning false ends run(), and LoopbackServer then closes the socket.
    if (reply.drop) return false;
    if (reply.stall) {
      while (LoopbackServer::dropClientBytes(socket_, wake_, -1) != LoopbackServer::ClientBytes::Ended) {
      }
      return false;
    }

    Bytes tokens;
    bool failed = false;
    for (const MssqlMessage& each : reply.messages) {
      message(tokens, each);
      failed = failed || each.severity > 10;
    }
    // A return status makes the reply a procedure reply. Its result sets end in DONEINPROC, and it
    // finishes with RETURNSTATUS and DONEPROC.
    bool procedure = reply.returnStatus.has_value();
    const bool later = !reply.laterMessages.empty() || reply.holdAfterResults;
    // Where the column definitions and each row of the first result set
    // begin; the last entry is where that result set's rows end.
    std::vector<size_t> starts;
    // For two rows, `starts` holds the metadata start, the start of each row, and the end of the
    // rows: four entries in all.
    for (size_t set = 0; set < reply.resultSets.size(); ++set) {
      const MssqlResultSet& result = reply.resultSets[set];
      if (set == 0) starts.push_back(tokens.size());
      columnMetadata(tokens, result.columns);
      for (const std::vector<MssqlValue>& row : result.rows) {
        if (set == 0) starts.push_back(tokens.size());
        tokens.u8(kRowToken);
        for (size_t column = 0; column < result.columns.size(); ++column) {
          // Cells missing from a short row are sent as null.
          rowValue(tokens, result.columns[column],
                   column < row.size() ? row[column] : MssqlValue());
        }
      }
      if (set == 0) starts.push_back(tokens.size());
      // DONE_MORE tells the client that more tokens follow this result set.
      bool more = procedure || later || set + 1 < reply.resultSets.size();
      done(tokens, procedure ? kDoneInProc : kDone,
           static_cast<uint16_t>(kDoneCount | (more ? kDoneMore : 0) | (failed ? kDoneError : 0)),
           kSelectCommand, result.rows.size());
    }
    if (!reply.laterMessages.empty()) {
      for (const MssqlMessage& each : reply.laterMessages) {
        message(tokens, each);
        failed = failed || each.severity > 10;
      }
      // Later messages end in their own DONE, using the insert command and no row count.
      const bool more = procedure || reply.holdAfterResults;
      done(tokens, procedure ? kDoneInProc : kDone,
           static_cast<uint16_t>((more ? kDoneMore : 0) | (failed ? kDoneError : 0)), kInsertCommand, 0);
    }
    if (reply.holdAfterResults) {
      // The message goes out without its end bit, so the client has the results and keeps waiting
      // for more. The procedure tail and any cut are not sent.
      send(tokens.data(), true);
      while (LoopbackServer::dropClientBytes(socket_, wake_, -1) != LoopbackServer::ClientBytes::Ended) {
      }
      return false;
    }
    if (procedure) {
      tokens.u8(kReturnStatus).u32(static_cast<uint32_t>(*reply.returnStatus));
      done(tokens, kDoneProc, failed ? kDoneError : 0, kExecuteCommand, 0);
    } else if (reply.resultSets.empty()) {
      done(tokens, kDone, failed ? kDoneError : 0, kSelectCommand, 0);
    }
    if (reply.cut) {
      // A cut reply also goes without its end bit, and returning false then closes the connection.
      send(tokens.data().substr(0, cutOffset(*reply.cut, starts)), true);
      return false;
    }
    return send(tokens.data());
  }

  // The length of the reply that is sent before the cut.
  // (checkCut has made sure the place is in the reply).
  static size_t cutOffset(const MssqlCut& cut, const std::vector<size_t>& starts) {
    // With starts {m, r0, r1, end}, a cut in the columns ends halfway between m and r0.
    if (cut.place == MssqlCut::Place::InColumns) return (starts[0] + starts[1]) / 2;
    const size_t row = cut.row + 1;
    // With starts {m, r0, r1, end}, inRow(1) ends halfway between r1 and end, and afterRow(0) ends
    // at r1.
    return cut.place == MssqlCut::Place::InRow ? (starts[row] + starts[row + 1]) / 2 : starts[row + 1];
  }

  bool answerUse(const std::string& database) {
    Bytes tokens;
    // The name must match an entry of `databases` exactly, case included.
    if (server_.databases_.count(database) == 0) {
      message(tokens, MssqlMessage{911, 1, 16,
                                   "Database '" + database +
                                       "' does not exist. Make sure that the name is entered "
                                       "correctly.",
                                   "", 1});
      done(tokens, kDone, kDoneError, 0, 0);
      return send(tokens.data());
    }
    envChange(tokens, 1, database, database_);
    message(tokens, MssqlMessage{5701, 1, 0, "Changed database context to '" + database + "'.", "", 1});
    done(tokens, kDone, 0, 0, 0);
    // Updated after the change token is built, so that token carries the previous database as its
    // old value.
    database_ = database;
    return send(tokens.data());
  }

  MssqlStandIn& server_;
  int socket_;
  int wake_;
  uint32_t version_ = 0;
  std::string database_;
  uint8_t packetId_ = 1;
};

MssqlStandIn::MssqlStandIn(const std::string& user, const std::string& password,
                           const std::set<std::string>& databases)
    : user_(user), password_(password), databases_(databases) {
  // Counts a connection as soon as it is accepted, before any login.
  server_.reset(new LoopbackServer(address_, [this](int socket, int wake) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++connections_;
    }
    // Runs on the accept thread. A stalled or held connection therefore keeps later clients
    // waiting in the backlog until it ends.
    Connection(*this, socket, wake).run();
  }));
}

MssqlStandIn::~MssqlStandIn() = default;

std::string MssqlStandIn::serverName() const { return address_ + ":" + std::to_string(server_->port()); }

namespace {

void checkCut(const MssqlReply& reply) {
  if (!reply.cut) return;
  if (reply.resultSets.empty()) throw std::invalid_argument("MssqlStandIn: a cut reply needs a result set");
  // Checked when the reply is scripted, so cutOffset can index `starts` without going out of
  // range.
  if (reply.cut->place != MssqlCut::Place::InColumns && reply.cut->row >= reply.resultSets[0].rows.size()) {
    throw std::invalid_argument("MssqlStandIn: the cut row is not in the reply");
  }
}

}  // namespace

MssqlStandIn& MssqlStandIn::on(const std::string& sql, MssqlReply reply) {
  checkCut(reply);
  std::lock_guard<std::mutex> lock(mutex_);
  // A second reply for the same text replaces the first.
  replies_[sql] = std::move(reply);
  return *this;
}

MssqlStandIn& MssqlStandIn::otherwise(MssqlReply reply) {
  checkCut(reply);
  std::lock_guard<std::mutex> lock(mutex_);
  fallback_ = std::move(reply);
  return *this;
}

std::vector<MssqlLoginRecord> MssqlStandIn::logins() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return logins_;
}

std::vector<std::string> MssqlStandIn::batches() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return batches_;
}

size_t MssqlStandIn::connectionCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connections_;
}

MssqlReply MssqlStandIn::choose(const std::string& sql) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = replies_.find(sql);
  // The whole batch text must match exactly, including case and whitespace. The reply is returned
  // by value, so a reply scripted later does not change an answer already under way.
  if (found != replies_.end()) return found->second;
  if (fallback_) return *fallback_;
  // Used while neither a route nor a fallback matches.
  MssqlReply reply = MssqlReply::error(2812, 16, 62, "Could not find stored procedure '" + sql + "'.");
  return reply;
}

