// The text forms of the 32-bit value: every notation the window shows, each as a
// pure Format/Parse pair.
#pragma once

#include "ascii.h"
#include "integer.h"
#include "single.h"
