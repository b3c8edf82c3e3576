#ifndef ORVANE_ISP_CONNECTIONSTATE_H
#define ORVANE_ISP_CONNECTIONSTATE_H

// State of a contract's connection as the service reports it; the texts are
// given by ISPSignature::toConnectionStateString.
enum ConnectionState {
  ConnectionUnknown = 0,
  ConnectionWithout = 1,
  ConnectionConnected = 2,
  ConnectionPaused = 3,
  ConnectionBlocked = 4,
  ConnectionCanceled = 5,
  ConnectionNoWiring = 6,
};

#endif
