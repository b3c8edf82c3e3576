/*
 * Reads one CGI request and writes its answer. The constructor copies a fixed set of server
 * variables through an environment lookup, reads a POST body from the input stream, and splits the
 * query string and the body into decoded key and value maps, which the getters search. Answers go
 * to the output stream as CGI headers followed by compact JSON or a file's bytes. Log lines go to
 * the error stream.
 */
#include "web/HttpRequest.h"

#include <json/writer.h>
#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include "agi/NumberTools.h"
#include "agi/OrvaneAgiException.h"

namespace {

// Only these names are read through the environment lookup, so serverVariable finds no other
// variable.
const char* const kServerVariables[] = {
    "SERVER_SOFTWARE", "SERVER_NAME",     "SERVER_PROTOCOL", "SERVER_PORT",
    "GATEWAY_INTERFACE", "REQUEST_METHOD", "PATH_INFO",     "PATH_TRANSLATED",
    "SCRIPT_NAME",     "QUERY_STRING",    "REMOTE_HOST",     "REMOTE_ADDR",
    "REMOTE_USER",     "REMOTE_IDENT",    "AUTH_TYPE",       "CONTENT_TYPE",
    "CONTENT_LENGTH",  "HTTP_ACCEPT",     "HTTP_USER_AGENT", "HTTP_REFERER"};

const size_t kCopyChunk = 64 * 1024;

// The lookup the no-argument constructor passes: the process environment.
const char* processEnvironment(const char* name) { return std::getenv(name); }

// 'a' is 97, so 97 - 87 gives 10; 'F' lowers to 102 and gives 15.
int hexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  // Any other character counts as a letter digit, unchecked.
  return std::tolower(c) - 87;
}

void writeAll(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace

HttpRequest::HttpRequest() : HttpRequest(processEnvironment, stdin, stdout, stderr) {}

HttpRequest::HttpRequest(const Environment& environment, std::FILE* input, std::FILE* output,
                         std::FILE* error)
    : output_(output), error_(error) {
  for (const char* name : kServerVariables) {
    const char* value = environment(name);
    if (value != nullptr) serverVariables_.emplace(name, value);
  }
  const std::string* method = find(serverVariables_, "REQUEST_METHOD");
  const std::string* length = find(serverVariables_, "CONTENT_LENGTH");
  // A body is read only when the method is POST and a CONTENT_LENGTH is present.
  if (method != nullptr && *method == "POST" && length != nullptr) readBody(length->c_str(), input);
  const std::string* query = find(serverVariables_, "QUERY_STRING");
  // The query string is cut to MAX_QUERY characters before splitting, so a pair that crosses that
  // point keeps only its first part.
  if (query != nullptr) loadKeyPairVariables(queryVariables_, query->substr(0, MAX_QUERY).c_str());
}

void HttpRequest::readBody(const char* length, std::FILE* input) {
  // A length without leading digits (negative or not a number) is no body.
  const char* end = nullptr;
  const size_t wanted = static_cast<size_t>(NumberTools::readDigits(length, &end));
  if (end == length || input == nullptr) return;
  // The buffer is capped at MAX_BODY, so a larger CONTENT_LENGTH reads only the first MAX_BODY
  // bytes and leaves the rest in the input.
  std::string body(wanted < MAX_BODY ? wanted : MAX_BODY, '\0');
  size_t got = 0;
  // fread can return fewer bytes than asked. The loop goes on until the buffer is full or fread
  // returns 0, and resize then drops the unfilled tail.
  while (got < body.size()) {
    const size_t n = std::fread(&body[got], 1, body.size() - got, input);
    if (n == 0) break;
    got += n;
  }
  body.resize(got);
  // c_str ends the text at the first NUL byte, so body text after a NUL is not parsed.
  loadKeyPairVariables(bodyVariables_, body.c_str());
}

// Returns a pointer into the map, or null for a null name or an absent key.
const std::string* HttpRequest::find(const Variables& variables, const char* name) {
  if (name == nullptr) return nullptr;
  auto entry = variables.find(name);
  return entry == variables.end() ? nullptr : &entry->second;
}

const std::string* HttpRequest::getVariable(const char* name) const {
  return find(queryVariables_, name);
}

const std::string* HttpRequest::postVariable(const char* name) const {
  return find(bodyVariables_, name);
}

const std::string* HttpRequest::serverVariable(const char* name) const {
  return find(serverVariables_, name);
}

// '+' becomes a space and "%XY" becomes one byte, so "a+b%41c" decodes to "a bAc".
std::string HttpRequest::urlDecode(const std::string& text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      decoded += ' ';
    } else if (c == '%') {
      if (i + 2 < text.size()) {
        const int value = 16 * hexValue(static_cast<unsigned char>(text[i + 1])) +
                          hexValue(static_cast<unsigned char>(text[i + 2]));
        // The mask keeps the result a single byte even when hexValue returns an out-of-range value
        // for a non-hex character.
        decoded += static_cast<char>(static_cast<unsigned char>(value & 0xff));
        i += 2;
      }
      // A "%" among the last two characters is dropped; a character after
      // it is decoded on its own.
    } else {
      decoded += c;
    }
  }
  return decoded;
}

// Splits on '&' into key=value pairs. A pair with no '=', an empty key or an empty value is
// skipped: "a=1&=x&b=&c=%20" stores a as "1" and c as " ".
void HttpRequest::loadKeyPairVariables(Variables& variables, const char* text) {
  if (text == nullptr) return;
  const std::string all(text);
  size_t start = 0;
  // With "<=" an empty last piece after a trailing '&' is still visited; start = end + 1 then
  // passes the size and ends the loop.
  while (start <= all.size()) {
    size_t end = all.find('&', start);
    if (end == std::string::npos) end = all.size();
    const std::string piece = all.substr(start, end - start);
    start = end + 1;
    const size_t equals = piece.find('=');
    if (equals == std::string::npos || equals == 0) continue;
    // Text after a second '=' is dropped, so "a=1=2" stores "1".
    const size_t valueEnd = piece.find('=', equals + 1);
    const std::string value =
        piece.substr(equals + 1, valueEnd == std::string::npos ? std::string::npos : valueEnd - equals - 1);
    if (value.empty()) continue;
    // Only the value is URL-decoded; the key is stored as written.
    variables.emplace(piece.substr(0, equals), urlDecode(value));
  }
}

namespace {

// Appends the compact text of `value`: containers written here, each other
// value by the library's writer, but a number with a fraction in its
// shortest text that reads back as the same number (89.9, where the library
// writes 89.900000000000006).
void appendCompactJson(const Json::Value& value, Json::StreamWriter& writer, std::string& out) {
  // Each leaf goes through the library writer into its own stream.
  const auto appendWritten = [&writer, &out](const Json::Value& leaf) {
    std::ostringstream text;
    writer.write(leaf, &text);
    out += text.str();
  };
  if (value.isObject()) {
    out += '{';
    for (Json::Value::const_iterator member = value.begin(); member != value.end(); ++member) {
      if (member != value.begin()) out += ',';
      // Member names go through the writer as string values, so its string escaping applies to
      // keys too.
      appendWritten(Json::Value(member.name()));
      out += ':';
      appendCompactJson(*member, writer, out);
    }
    out += '}';
  } else if (value.isArray()) {
    out += '[';
    for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
      if (i > 0) out += ',';
      appendCompactJson(value[i], writer, out);
    }
    out += ']';
  } else if (value.type() == Json::realValue && std::isfinite(value.asDouble()) &&
             value.asDouble() != std::floor(value.asDouble())) {
    out += NumberTools::doubleText(value.asDouble());
  } else {
    appendWritten(value);
  }
}

}  // namespace

// The writer is built with empty indentation; objects and arrays are laid out by
// appendCompactJson.
std::string HttpRequest::toCompactJson(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  const std::unique_ptr<Json::StreamWriter> writer(builder.newStreamWriter());
  std::string out;
  appendCompactJson(value, *writer, out);
  return out;
}

void HttpRequest::viewJson(const Json::Value& value, int status) const {
  // CGI answer: a Status header, the content type, an empty line, then the body.
  std::string answer = "Status: " + std::to_string(status) + "\nContent-Type: application/json\n\n";
  answer += toCompactJson(value);
  writeAll(output_, answer);
  std::fflush(output_);
}

// Drops the directory part and any CR, LF and '"': "/x/My \"call\".wav" gives "\"My call.wav\"".
std::string HttpRequest::downloadName(const std::string& path) {
  const size_t slash = path.rfind('/');
  std::string name;
  // Quoted, so nothing in the name can end the header or the value.
  for (char c : slash == std::string::npos ? path : path.substr(slash + 1)) {
    if (c != '\r' && c != '\n' && c != '"') name += c;
  }
  return "\"" + name + "\"";
}

// path is the file that is sent; shownPath, when given, only names it in Content-Disposition. The
// file is opened and checked before any header is written, so a failure can still answer with a
// 403 JSON.
void HttpRequest::viewDownload(const char* path, const char* shownPath) const {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
      path == nullptr ? nullptr : std::fopen(path, "rb"), std::fclose);
  struct stat status = {};
  // fstat on the open file gives the size used for Content-Length.
  if (file == nullptr || ::fstat(::fileno(file.get()), &status) != 0) {
    viewException(OrvaneAgiException(403, "File not found or no read permission %s",
                                     path == nullptr ? "" : path),
                  403);
    return;
  }
  std::string head = "Status: 200\n";
  head += "Content-Type: application/octet-stream\n";
  head += "Content-Description: File Transfer\n";
  head += "Content-Disposition: attachment; filename=" + downloadName(shownPath != nullptr ? shownPath : path) + "\n";
  head += "Content-Transfer-Encoding: binary\n";
  head += "Connection: Keep-Alive\n";
  head += "Expires: 0\n";
  head += "Cache-Control: must-revalidate, post-check=0, pre-check=0\n";
  head += "Pragma: public\n";
  head += "Content-Length: " + std::to_string(static_cast<long long>(status.st_size)) + "\n\n";
  writeAll(output_, head);
  // Copies in 64 KiB chunks until fread returns 0, so the bytes sent are those read now, whatever
  // size fstat reported.
  std::vector<char> chunk(kCopyChunk);
  for (;;) {
    const size_t n = std::fread(chunk.data(), 1, chunk.size(), file.get());
    if (n == 0) break;
    std::fwrite(chunk.data(), 1, n, output_);
  }
  std::fflush(output_);
}

void HttpRequest::viewException(const std::exception& exception, int status) const {
  Json::Value answer(Json::objectValue);
  answer["code"] = status;
  answer["message"] = exception.what();
  viewJson(answer, status);
  // The message goes to the client in the JSON answer and also to the error stream.
  log("%s", exception.what());
}

void HttpRequest::log(const char* format, ...) const {
  if (format == nullptr) return;
  // The buffer is the format length plus 1024 bytes. vsnprintf cuts longer output there and still
  // ends it with a NUL, so fputs gets a terminated string.
  std::vector<char> buffer(std::strlen(format) + 1024);
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer.data(), buffer.size(), format, args);
  va_end(args);
  std::fputs(buffer.data(), error_);
  std::fflush(error_);
}
