/*
 * Builds the module under the name "brantoke"; destruction needs no extra steps.
 */
#include "dorvik/BrantokeIvr.h"

BrantokeIvr::BrantokeIvr() { rename("brantoke"); }

BrantokeIvr::~BrantokeIvr() = default;
