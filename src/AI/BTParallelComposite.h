#pragma once
#include <vector>

#include "AI/BTComposite.h"

namespace tvk {

// A composite that ticks all its active children in one Run. A child that
// finishes is deactivated until the task is reset.
class BTParallelComposite : public BTComposite {
 public:
  void AddChild(BTTask* child) override;
  void Reset() override;
  const std::vector<bool>& GetActive() const { return mActive; }

 protected:
  BTParallelComposite() = default;
  BTParallelComposite(const BTParallelComposite& other) = default;

  // From the current position: a child returning `decisive` ends the Run
  // with that status; one returning `quiet` ends it only when it was the
  // last active child. Either way the position stays on that child. A walk
  // that reaches the end starts over and gives Running.
  BTStatus RunActive(BTStatus decisive, BTStatus quiet);

 private:
  bool AnyActive() const;

  std::vector<bool> mActive;  // one flag per child, in child order
};

}  // namespace tvk
