/*
 * Registers the decorator and supplies its copy and status decision: Failure goes to RestartChild,
 * and every other status, script values included, returns unchanged.
 */
#include "AI/BTUntilSucceed.h"

#include "AI/TaskFactoryRegistry.h"

namespace tvk {

namespace {
const TaskRegistration<BTUntilSucceed> sRegistration;
}

BTTask* BTUntilSucceed::Clone() const { return new BTUntilSucceed(*this); }

BTStatus BTUntilSucceed::Decide(BTStatus childStatus) {
  return childStatus == Failure ? RestartChild() : childStatus;
}

}  // namespace tvk
