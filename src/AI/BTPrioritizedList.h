#pragma once
#include "AI/BTTask.h"

namespace tvk {

// Re-evaluated from the first child every tick: the first child whose tags
// are satisfied and that does not fail gives its status; otherwise Failure.
class BTPrioritizedList final : public BTTask {
 public:
  BTPrioritizedList() = default;
  BTTask* Clone() const override;
  BTStatus Run() override;

 private:
  BTPrioritizedList(const BTPrioritizedList& other) = default;
};

}  // namespace tvk
