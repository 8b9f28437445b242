#pragma once
#include "AI/BTDecorator.h"

namespace tvk {

// Turns Failure into Success; any other status passes.
class BTFailFilter final : public BTDecorator {
 public:
  BTFailFilter() = default;
  BTTask* Clone() const override;

 protected:
  BTStatus Decide(BTStatus childStatus) override;

 private:
  BTFailFilter(const BTFailFilter& other) = default;
};

}  // namespace tvk
