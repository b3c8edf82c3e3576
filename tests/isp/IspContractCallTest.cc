// Whole calls of the ISP IVR programs past the identification.
#include <gtest/gtest.h>
