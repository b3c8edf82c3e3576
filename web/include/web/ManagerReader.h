#ifndef ORVANE_WEB_MANAGERREADER_H
#define ORVANE_WEB_MANAGERREADER_H

#include <string>
#include <vector>

// Reads the lines that an Asterisk Manager Interface sends on a connected
// socket (or any readable descriptor, which it does not own). Lines end
// with CR LF or LF; the end is not kept. What a peer can send is bounded:
// a line longer than MAX_LINE or a reply of more than MAX_LINES lines is a
// failure.
class ManagerReader final {
 public:
  static const size_t MAX_LINE = 4096;
  static const size_t MAX_LINES = 64;

  explicit ManagerReader(int descriptor) : descriptor_(descriptor) {}

  // The next line; false at the end of input, on a read error or for an
  // overlong line.
  bool readLine(std::string& line);
  // The lines of one reply, up to the empty line that ends it (not kept);
  // false when the reply does not end within the bounds.
  bool readReply(std::vector<std::string>& lines);
  // Whether a login reply accepts: it says "Response: Success".
  static bool isSuccess(const std::vector<std::string>& lines);

 private:
  bool fill();

  int descriptor_;
  std::string buffer_;
};

#endif
