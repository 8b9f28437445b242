/*
 * Steps composites in order; the status that advances decides between sequence-like and
 * selector-like behaviour.
 */
#include "AI/BTComposite.h"

namespace tvk {

BTStatus BTComposite::RunInOrder(const std::vector<BTTask*>& tasks, BTStatus advanceOn) {
  while (mIndex < tasks.size()) {
    const BTStatus status = tasks[mIndex]->Run();
    if (status != advanceOn) return status;
    ++mIndex;
  }
  return advanceOn;
}

}  // namespace tvk
