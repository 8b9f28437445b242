#pragma once
#include "AI/BTDecorator.h"

namespace tvk {

// Restarts its child while it succeeds; any other status passes.
class BTUntilFail final : public BTDecorator {
 public:
  BTUntilFail() = default;
  BTTask* Clone() const override;

 protected:
  BTStatus Decide(BTStatus childStatus) override;

 private:
  BTUntilFail(const BTUntilFail& other) = default;
};

}  // namespace tvk
