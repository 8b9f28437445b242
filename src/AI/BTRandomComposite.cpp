/*
 * Shuffles a copy of the children into mOrder whenever mReshuffle is set, which construction and
 * Reset do, and serves that order to every Run until then.
 */
#include "AI/BTRandomComposite.h"

#include <cstdint>
#include <utility>

#include "mrl/Random.h"

namespace tvk {

void BTRandomComposite::Reset() {
  BTComposite::Reset();
  mReshuffle = true;
}

void BTRandomComposite::Shuffle(std::vector<BTTask*>& order) {
  constexpr uint64_t kDrawBits = 0x7FFF;
  for (size_t k = 1; k < order.size(); ++k) {
    uint64_t draw = static_cast<uint64_t>(mrl::Random::Next()) & kDrawBits;
    // Example: for k + 1 = 40000, range 32767 is too small, so one more draw widens draw and range
    // to 30 bits before the modulo.
    for (uint64_t range = kDrawBits; range < k + 1;) {
      draw = (draw << 15) | (static_cast<uint64_t>(mrl::Random::Next()) & kDrawBits);
      range = (range << 15) | kDrawBits;
    }
    std::swap(order[k], order[draw % (k + 1)]);
  }
}

const std::vector<BTTask*>& BTRandomComposite::CurrentOrder() {
  if (mReshuffle) {
    mReshuffle = false;
    mOrder = mChildren;
    Shuffle(mOrder);
  }
  return mOrder;
}

}  // namespace tvk
