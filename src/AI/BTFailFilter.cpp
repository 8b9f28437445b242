/*
 * Registers the fail filter, which maps the child's Failure to Success and passes other statuses
 * unchanged.
 */
#include "AI/BTFailFilter.h"

#include "AI/TaskFactoryRegistry.h"

namespace tvk {

namespace {
const TaskRegistration<BTFailFilter> sRegistration;
}

BTTask* BTFailFilter::Clone() const { return new BTFailFilter(*this); }

BTStatus BTFailFilter::Decide(BTStatus childStatus) {
  return childStatus == Failure ? Success : childStatus;
}

}  // namespace tvk
