/*
 * Implements the shared plumbing of behaviour-tree tasks: deep copying, parent links, owner
 * propagation, tag checks, and whole-tree reset and deletion. IsSelfOrAncestorOf walks the parent
 * links that AddChild and the copy constructor set.
 */
#include "AI/BTTask.h"

#include "ObjectComponents/Behavior.h"

namespace tvk {

// Owner and parent stay null; each child is cloned through its own Clone, and the clone's parent
// is pointed at this new task.
BTTask::BTTask(const BTTask& other) : bind::Tracked(other), mTags(other.mTags) {
  mChildren.reserve(other.mChildren.size());
  for (const BTTask* child : other.mChildren) {
    BTTask* copy = child->Clone();
    copy->mParent = this;
    mChildren.push_back(copy);
  }
}

bool BTTask::TagsSatisfied() const {
  if (mTags == 0) return true;
  const OC::Behavior* behavior = mOwner ? mOwner->GetComponents().Get<OC::Behavior>() : nullptr;
  // Every required bit must be set: tags 0b101 pass with state 0b111 but fail with 0b100.
  return behavior && (behavior->GetState() & mTags) == mTags;
}

void BTTask::AddChild(BTTask* child) {
  if (!child) return;
  child->mParent = this;
  mChildren.push_back(child);
}

void BTTask::SetOwner(mrl::Object* owner) {
  for (BTTask* child : mChildren) child->SetOwner(owner);
  mOwner = owner;
}

bool BTTask::IsSelfOrAncestorOf(const BTTask* task) const {
  for (; task; task = task->mParent)
    if (task == this) return true;
  return false;
}

BTStatus BTTask::RunFirstChild() const { return mChildren.empty() ? Failure : mChildren.front()->Run(); }

void ResetTree(BTTask* task) {
  if (!task) return;
  for (BTTask* child : task->GetChildren()) ResetTree(child);
  task->Reset();
}

void DeleteTree(BTTask* task) {
  if (!task) return;
  // Children are read before the delete, since destroying a task leaves its children alive.
  for (BTTask* child : task->GetChildren()) DeleteTree(child);
  delete task;
}

}  // namespace tvk
