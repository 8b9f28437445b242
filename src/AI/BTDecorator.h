#pragma once
#include "AI/BTTask.h"

namespace tvk {

// A task with one child (the first; later children are kept with the tree
// but never run) whose status it maps or whose run it repeats. Every Run
// ticks the child exactly once; without a child the result is Failure.
class BTDecorator : public BTTask {
 public:
  BTStatus Run() final;

 protected:
  BTDecorator() = default;
  BTDecorator(const BTDecorator& other) = default;

  // The decorator's result for the child's status.
  virtual BTStatus Decide(BTStatus childStatus) = 0;
  // Starts the child over at its next tick; the repeat decorators' step.
  BTStatus RestartChild();
};

}  // namespace tvk
