// The text forms of the 32-bit value: every notation the window shows, each as a
// pure Format/Parse pair.
#pragma once

#include "value/ascii.h"
#include "value/integer.h"
#include "value/single.h"
