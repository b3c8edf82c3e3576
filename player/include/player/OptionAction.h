#ifndef ORVANE_PLAYER_OPTIONACTION_H
#define ORVANE_PLAYER_OPTIONACTION_H

// What a chosen menu option does. A code outside this list acts as a
// transfer.
enum OptionAction {
  OPTION_REDIRECT = 1,
  OPTION_TRANSFER = 2,
  OPTION_JUMP = 3,
  OPTION_PLAYBACK = 4,
  OPTION_BACKGROUND = 5,
  OPTION_NONE = 6
};

#endif
