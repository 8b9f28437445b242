/*
 * Checks the count against limit, then against bytesLeft by division, so the product is never
 * formed and cannot overflow.
 */
#include "mrl/CountFits.h"

namespace mrl {

bool CountFits(std::uint64_t count, std::uint64_t bytesEach, std::uint64_t bytesLeft, std::uint64_t limit) {
  if (count > limit) return false;
  return bytesEach == 0 || count <= bytesLeft / bytesEach;
}

}  // namespace mrl
