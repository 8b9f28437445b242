#pragma once
#include "AI/BTDecorator.h"

namespace tvk {

// Repeats its child for ever: a finished child is restarted and Running
// reported, until the child returns Break, which passes up.
class BTIndefiniteFilter final : public BTDecorator {
 public:
  BTIndefiniteFilter() = default;
  BTTask* Clone() const override;

 protected:
  BTStatus Decide(BTStatus childStatus) override;

 private:
  BTIndefiniteFilter(const BTIndefiniteFilter& other) = default;
};

}  // namespace tvk
