/*
 * Registers the decorator and supplies its copy and status decision: Success goes to RestartChild,
 * and every other status, script values included, returns unchanged.
 */
#include "AI/BTUntilFail.h"

#include "AI/TaskFactoryRegistry.h"

namespace tvk {

namespace {
const TaskRegistration<BTUntilFail> sRegistration;
}

BTTask* BTUntilFail::Clone() const { return new BTUntilFail(*this); }

BTStatus BTUntilFail::Decide(BTStatus childStatus) {
  return childStatus == Success ? RestartChild() : childStatus;
}

}  // namespace tvk
