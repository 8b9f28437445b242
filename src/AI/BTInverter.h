#pragma once
#include "AI/BTDecorator.h"

namespace tvk {

// Swaps Success and Failure; any other status passes.
class BTInverter final : public BTDecorator {
 public:
  BTInverter() = default;
  BTTask* Clone() const override;

 protected:
  BTStatus Decide(BTStatus childStatus) override;

 private:
  BTInverter(const BTInverter& other) = default;
};

}  // namespace tvk
