#pragma once
#include <cstdint>
#include <vector>

#include "AI/BTTask.h"

namespace tvk {

// A task whose children run one after another from a current position.
class BTComposite : public BTTask {
 public:
  void Reset() override { mIndex = 0; }
  uint32_t GetIndex() const { return mIndex; }

 protected:
  BTComposite() = default;
  BTComposite(const BTComposite& other) = default;

  // Runs the tasks from the current position while each returns `advanceOn`;
  // any other status is returned at once with the position left on that
  // task. With every task passed (also on entry) the result is `advanceOn`.
  BTStatus RunInOrder(const std::vector<BTTask*>& tasks, BTStatus advanceOn);

  uint32_t mIndex = 0;
};

}  // namespace tvk
