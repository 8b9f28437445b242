/*
 * Registers the prioritized list, which keeps no position: each Run scans from the first child,
 * and Running stops the scan as Success does.
 */
#include "AI/BTPrioritizedList.h"

#include "AI/TaskFactoryRegistry.h"

namespace tvk {

namespace {
const TaskRegistration<BTPrioritizedList> sRegistration;
}

BTTask* BTPrioritizedList::Clone() const { return new BTPrioritizedList(*this); }

BTStatus BTPrioritizedList::Run() {
  for (size_t i = 0; i < mChildren.size(); ++i) {
    BTTask* child = mChildren[i];
    if (!child->TagsSatisfied()) continue;
    const BTStatus status = child->Run();
    if (status != Failure) return status;
  }
  return Failure;
}

}  // namespace tvk
