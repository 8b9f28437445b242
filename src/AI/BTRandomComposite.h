#pragma once
#include <vector>

#include "AI/BTComposite.h"

namespace tvk {

// A composite that runs its children in an order shuffled with mrl::Random,
// drawn again at the first Run after construction, copying or a reset.
class BTRandomComposite : public BTComposite {
 public:
  void Reset() override;
  const std::vector<BTTask*>& GetOrder() const { return mOrder; }

  // Swaps entry k (from 1 up) with one of the entries 0..k, drawing 15 bits
  // at a time until the draw covers k + 1 values.
  static void Shuffle(std::vector<BTTask*>& order);

 protected:
  BTRandomComposite() = default;
  // A copy shuffles its own order at its first Run.
  BTRandomComposite(const BTRandomComposite& other) : BTComposite(other) {}

  // The order for this Run: reshuffled when due.
  const std::vector<BTTask*>& CurrentOrder();

 private:
  bool mReshuffle = true;
  std::vector<BTTask*> mOrder;  // the children, not owned
};

}  // namespace tvk
