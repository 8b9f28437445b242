#pragma once
#include "AI/BTTask.h"

namespace tvk {

// Runs its first child unchanged; Failure without one.
class BTTaskReference final : public BTTask {
 public:
  BTTaskReference() = default;
  BTTask* Clone() const override;
  BTStatus Run() override;

 private:
  BTTaskReference(const BTTaskReference& other) = default;
};

}  // namespace tvk
