#pragma once
#include "AI/BTScriptLeaf.h"

namespace tvk {

// A leaf whose tick is the function "Test" of the script SCT_BT_CommonConditions.
class BTCondition final : public BTScriptLeaf {
 public:
  BTCondition();
  BTTask* Clone() const override;
  BTStatus Run() override;

 private:
  BTCondition(const BTCondition& other) = default;
};

}  // namespace tvk
