#pragma once

#include <Squirrel/squirrel.h>

#include <bit>
#include <cstdint>

// The order of two floats as scripts know it from the reference machine:
// equal when their bits are equal or they compare equal, less when less, and
// greater otherwise. So a NaN is greater than any other number (and any
// other number greater than it), and equal to itself.
inline SQInteger sqCompareFloats(SQFloat a, SQFloat b)
{
    if (std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b) || a == b) return 0;
    return a < b ? -1 : 1;
}

inline bool sqFloatsEqual(SQFloat a, SQFloat b) { return sqCompareFloats(a, b) == 0; }
