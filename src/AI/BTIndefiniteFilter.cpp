/*
 * Registers the repeat-for-ever decorator with the task factory; Decide passes Break and Running
 * up and hands any other child status to RestartChild.
 */
#include "AI/BTIndefiniteFilter.h"

#include "AI/TaskFactoryRegistry.h"

namespace tvk {

namespace {
const TaskRegistration<BTIndefiniteFilter> sRegistration;
}

BTTask* BTIndefiniteFilter::Clone() const { return new BTIndefiniteFilter(*this); }

BTStatus BTIndefiniteFilter::Decide(BTStatus childStatus) {
  if (childStatus == Break || childStatus == Running) return childStatus;
  return RestartChild();
}

}  // namespace tvk
