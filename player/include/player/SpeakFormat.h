#ifndef ORVANE_PLAYER_SPEAKFORMAT_H
#define ORVANE_PLAYER_SPEAKFORMAT_H

// How a speak step says its text.
enum SpeakFormat {
  SPEAK_NUMBER = 0,
  SPEAK_DIGIT = 1,
  SPEAK_TIME = 2,
  SPEAK_UNSUPPORTED = 3
};

#endif
