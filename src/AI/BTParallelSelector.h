#pragma once
#include "AI/BTParallelComposite.h"

namespace tvk {

// Ticks every active child each Run: the first success succeeds; failing when every child has failed.
class BTParallelSelector final : public BTParallelComposite {
 public:
  BTParallelSelector() = default;
  BTTask* Clone() const override;
  BTStatus Run() override;

 private:
  BTParallelSelector(const BTParallelSelector& other) = default;
};

}  // namespace tvk
