#pragma once
#include <string>
#include <vector>

#include "AI/BTTask.h"

namespace tvk {

// Runs a tree of the behaviour-tree library by name: its first Run fetches
// its own copy of the tree (owned as its first child), later Runs run it.
// A tree that cannot be fetched is logged once and gives Failure; so does a
// lookup that a lookup of the same tree lies above (a tree that looks itself
// up, or trees that look each other up), which would otherwise copy trees
// until the stack runs out.
class BTSubtreeLookup final : public BTTask {
 public:
  BTSubtreeLookup() = default;
  BTTask* Clone() const override;
  BTStatus Run() override;

  const std::string& GetTreeName() const { return mTreeName; }
  void SetTreeName(std::string name) { mTreeName = std::move(name); }

 private:
  BTSubtreeLookup(const BTSubtreeLookup& other) = default;

  std::vector<const BTSubtreeLookup*> FindCycle() const;
  // Logs the cycle and marks the lookup failed; false when there is none.
  bool RefuseCycle();

  std::string mTreeName;
  bool mFetchFailed = false;
};

}  // namespace tvk
