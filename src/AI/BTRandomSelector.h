#pragma once
#include "AI/BTRandomComposite.h"

namespace tvk {

// A selector over its children in a shuffled order.
class BTRandomSelector final : public BTRandomComposite {
 public:
  BTRandomSelector() = default;
  BTTask* Clone() const override;
  BTStatus Run() override;

 private:
  BTRandomSelector(const BTRandomSelector& other) = default;
};

}  // namespace tvk
