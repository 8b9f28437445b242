#pragma once
#include "AI/BTComposite.h"

namespace tvk {

// Runs its children in order from the current one: the first child that does not fail gives its status; all failing gives Failure.
// The position stays on a finished child until the tree is reset.
class BTSelector final : public BTComposite {
 public:
  BTSelector() = default;
  BTTask* Clone() const override;
  BTStatus Run() override;

 private:
  BTSelector(const BTSelector& other) = default;
};

}  // namespace tvk
