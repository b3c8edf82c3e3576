#ifndef ORVANE_DORVIK_BRANTOKEIVR_H
#define ORVANE_DORVIK_BRANTOKEIVR_H

#include "dorvik/DorvikIvr.h"

// The Dorvik module under the module name "brantoke".
class BrantokeIvr final : public DorvikIvr {
 public:
  BrantokeIvr();
  ~BrantokeIvr() override;
};

#endif
