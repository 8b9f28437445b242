#pragma once
#include "AI/BTParallelComposite.h"

namespace tvk {

// Ticks every active child each Run: the first failure fails; succeeding when every child has succeeded.
class BTParallelSequence final : public BTParallelComposite {
 public:
  BTParallelSequence() = default;
  BTTask* Clone() const override;
  BTStatus Run() override;

 private:
  BTParallelSequence(const BTParallelSequence& other) = default;
};

}  // namespace tvk
