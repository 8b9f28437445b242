#pragma once
#include <Bind/Life.h>

#include <cstdint>
#include <vector>

#include "mrl/Object.h"

namespace tvk {

// The result of one tick. Scripts may return other values; composites test
// only for the values they name and pass any other on.
enum BTStatus : int { Success = 0, Failure = 1, Running = 2, Break = 3 };

// A task of a behaviour tree. A tree owns its tasks: destroying one task
// never destroys its children, DeleteTree destroys a whole tree. Script
// instances of a task turn stale when it is destroyed (Tracked).
class BTTask : public bind::Tracked {
 public:
  using RegistryBase = BTTask;

  BTTask() = default;
  virtual ~BTTask() = default;
  BTTask& operator=(const BTTask&) = delete;

  // A new deep copy: tags and children (each cloned), no owner.
  virtual BTTask* Clone() const = 0;
  virtual BTStatus Run() = 0;
  // True when every tag bit is set in the owner's behaviour state. Without
  // an owner or a behaviour component only a task without tags qualifies.
  virtual bool TagsSatisfied() const;
  virtual void AddChild(BTTask* child);
  // Sets the owner of every child (recursively), then its own.
  virtual void SetOwner(mrl::Object* owner);
  virtual void Reset() {}

  mrl::Object* GetOwner() const { return mOwner; }
  const std::vector<BTTask*>& GetChildren() const { return mChildren; }
  BTTask* GetParent() const { return mParent; }
  uint32_t GetTags() const { return mTags; }
  void SetTagBit(unsigned bit) { mTags |= 1u << bit; }
  // True when the task is this task or lies above it.
  bool IsSelfOrAncestorOf(const BTTask* task) const;

 protected:
  // The copy of a tree: children cloned in order, no owner, no parent.
  BTTask(const BTTask& other);

  // The first child's status; Failure without a child.
  BTStatus RunFirstChild() const;

  mrl::Object* mOwner = nullptr;
  std::vector<BTTask*> mChildren;
  uint32_t mTags = 0;

 private:
  BTTask* mParent = nullptr;
};

// Resets every child's subtree in order, then the task itself.
void ResetTree(BTTask* task);
// Destroys every child's subtree in order, then the task itself.
void DeleteTree(BTTask* task);

}  // namespace tvk
