/*
 * Implements the one-child decorator tick and the restart step that repeat decorators return.
 */
#include "AI/BTDecorator.h"

namespace tvk {

BTStatus BTDecorator::Run() {
  if (mChildren.empty()) return Failure;
  return Decide(mChildren.front()->Run());
}

BTStatus BTDecorator::RestartChild() {
  if (!mChildren.empty()) ResetTree(mChildren.front());
  return Running;
}

}  // namespace tvk
