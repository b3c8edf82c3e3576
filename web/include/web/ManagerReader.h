#ifndef ORVANE_WEB_MANAGERREADER_H
#define ORVANE_WEB_MANAGERREADER_H

#include <string>
#include <vector>

#include "data/Deadline.h"

// Reads the lines that an Asterisk Manager Interface sends on a connected
// socket (or any readable descriptor, which it does not own). Lines end
// with CR LF or LF; the end is not kept. What a peer can send is bounded:
// a line of a kept frame longer than MAX_LINE, a kept frame of more than
// MAX_LINES lines or input that has not come by the deadline is a failure.
// Frames that are dropped are skipped without being kept, whatever their
// length, until the deadline.
class ManagerReader final {
 public:
  static const size_t MAX_LINE = 4096;
  static const size_t MAX_LINES = 64;

  explicit ManagerReader(int descriptor, Deadline deadline = Deadline())
      : descriptor_(descriptor), deadline_(deadline) {}

  // The next line; false at the end of input, on a read error, for an
  // overlong line or when the deadline came.
  bool readLine(std::string& line);
  // The lines of one frame, up to the empty line that ends it (not kept);
  // false when the frame does not end within the bounds.
  bool readReply(std::vector<std::string>& lines);
  // The reply to the action written last: the first frame that begins
  // with a "Response:" line. Frames before it (events) are dropped.
  bool readResponse(std::vector<std::string>& lines);
  // Whether a reply accepts: its first line is "Response: Success".
  static bool isSuccess(const std::vector<std::string>& lines);
  // The text after "name:" and its blanks on the first line that has
  // that header, or "".
  static std::string value(const std::vector<std::string>& lines, const std::string& name);

 private:
  bool fill();
  // Reads until the buffer holds `count` bytes or a line end; false when
  // the input ends or the deadline comes first.
  bool fillLineStart(size_t count);
  // Drops the frame that comes next, up to and with its empty line.
  bool skipFrame();

  int descriptor_;
  Deadline deadline_;
  std::string buffer_;
};

#endif
