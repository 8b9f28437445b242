/*
 * Registers the inverter with the task factory; Decide swaps Success and Failure, so any other
 * status, such as Running or Break, passes unchanged.
 */
#include "AI/BTInverter.h"

#include "AI/TaskFactoryRegistry.h"

namespace tvk {

namespace {
const TaskRegistration<BTInverter> sRegistration;
}

BTTask* BTInverter::Clone() const { return new BTInverter(*this); }

BTStatus BTInverter::Decide(BTStatus childStatus) {
  if (childStatus == Success) return Failure;
  if (childStatus == Failure) return Success;
  return childStatus;
}

}  // namespace tvk
