/*
 * Keeps one active flag per child beside the children and ticks only active ones; AddChild and
 * Reset keep mActive the same length and order as mChildren.
 */
#include "AI/BTParallelComposite.h"

#include <algorithm>

namespace tvk {

void BTParallelComposite::AddChild(BTTask* child) {
  // A null child adds no flag, so the flags stay one per child.
  if (!child) return;
  mActive.push_back(true);
  BTComposite::AddChild(child);
}

void BTParallelComposite::Reset() {
  BTComposite::Reset();
  std::fill(mActive.begin(), mActive.end(), true);
}

bool BTParallelComposite::AnyActive() const { return std::find(mActive.begin(), mActive.end(), true) != mActive.end(); }

BTStatus BTParallelComposite::RunActive(BTStatus decisive, BTStatus quiet) {
  for (; mIndex < mChildren.size(); ++mIndex) {
    if (!mActive[mIndex]) continue;
    const BTStatus status = mChildren[mIndex]->Run();
    if (status == decisive) {
      mActive[mIndex] = false;
      return decisive;
    }
    if (status == quiet) {
      mActive[mIndex] = false;
      if (!AnyActive()) return quiet;
    }
  }
  // Reaching the end rewinds, so the next Run starts at the first child.
  mIndex = 0;
  return Running;
}

}  // namespace tvk
