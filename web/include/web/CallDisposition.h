#ifndef ORVANE_WEB_CALLDISPOSITION_H
#define ORVANE_WEB_CALLDISPOSITION_H

// How a call ended, as the call-information procedure names it. Stored
// and compared as int.
enum CallDisposition {
  DISPOSITION_NONE = 0,
  CONGESTION = 1,
  FAILED = 2,
  BUSY = 3,
  ANSWERED = 4,
};

#endif
