#ifndef ORVANE_TESTS_FUZZ_SERVICEREPLIES_H
#define ORVANE_TESTS_FUZZ_SERVICEREPLIES_H

#include <cstddef>
#include <sstream>
#include <string>

#include "HttpStandIn.h"

// Queues on the HTTP stand-in the replies a fuzz input's text holds, one a
// line and one per request in order: a line beginning with three digits
// and a blank takes those as its status, any other line is a 200 reply.
// Requests beyond them get the stand-in's 404.
inline void enqueueReplies(HttpStandIn& service, const std::string& text, size_t most) {
  std::istringstream lines(text);
  std::string line;
  for (size_t count = 0; count < most && std::getline(lines, line); ++count) {
    const bool status = line.size() >= 4 && line[3] == ' ' && line.find_first_not_of("0123456789") == 3;
    service.enqueue(status ? HttpReply::json(std::stoi(line.substr(0, 3)), line.substr(4)) : HttpReply::json(200, line));
  }
}

#endif
