#pragma once
#include "AI/BTComposite.h"

namespace tvk {

// Runs its children in order from the current one: the first child that does not succeed gives its status; all succeeding gives Success.
// The position stays on a finished child until the tree is reset.
class BTSequence final : public BTComposite {
 public:
  BTSequence() = default;
  BTTask* Clone() const override;
  BTStatus Run() override;

 private:
  BTSequence(const BTSequence& other) = default;
};

}  // namespace tvk
