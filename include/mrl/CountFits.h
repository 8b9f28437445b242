#pragma once
#include <cstdint>
#include <limits>

namespace mrl {

// The one check for a count or size read from a file before it sizes an
// allocation or a loop: whether `count` records of at least `bytesEach`
// bytes each fit in the `bytesLeft` bytes that follow, and the count is no
// more than `limit`. The product is never formed, so no count overflows it.
// A record size of 0 checks the limit only.
bool CountFits(std::uint64_t count, std::uint64_t bytesEach, std::uint64_t bytesLeft,
               std::uint64_t limit = std::numeric_limits<std::uint64_t>::max());

}  // namespace mrl
