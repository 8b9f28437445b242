#pragma once
#include "AI/BTRandomComposite.h"

namespace tvk {

// A sequence over its children in a shuffled order.
class BTRandomSequence final : public BTRandomComposite {
 public:
  BTRandomSequence() = default;
  BTTask* Clone() const override;
  BTStatus Run() override;

 private:
  BTRandomSequence(const BTRandomSequence& other) = default;
};

}  // namespace tvk
