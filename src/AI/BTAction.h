#pragma once
#include "AI/BTScriptLeaf.h"

namespace tvk {

// A leaf whose tick is the function "Run" of the script SCT_BT_CommonActions.
class BTAction final : public BTScriptLeaf {
 public:
  BTAction();
  BTTask* Clone() const override;
  BTStatus Run() override;
  // Tells the script through its "Reset".
  void Reset() override;

 private:
  BTAction(const BTAction& other) = default;
};

}  // namespace tvk
