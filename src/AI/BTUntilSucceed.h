#pragma once
#include "AI/BTDecorator.h"

namespace tvk {

// Restarts its child while it fails; any other status passes.
class BTUntilSucceed final : public BTDecorator {
 public:
  BTUntilSucceed() = default;
  BTTask* Clone() const override;

 protected:
  BTStatus Decide(BTStatus childStatus) override;

 private:
  BTUntilSucceed(const BTUntilSucceed& other) = default;
};

}  // namespace tvk
