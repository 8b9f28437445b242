#pragma once
#include <string>

#include "AI/BTTask.h"

namespace tvk {

// Runs a tree of the behaviour-tree library by name: its first Run fetches
// its own copy of the tree (owned as its first child), later Runs run it.
// A tree that cannot be fetched is logged once and gives Failure.
class BTSubtreeLookup final : public BTTask {
 public:
  BTSubtreeLookup() = default;
  BTTask* Clone() const override;
  BTStatus Run() override;

  const std::string& GetTreeName() const { return mTreeName; }
  void SetTreeName(std::string name) { mTreeName = std::move(name); }

 private:
  BTSubtreeLookup(const BTSubtreeLookup& other) = default;

  std::string mTreeName;
  bool mFetchFailed = false;
};

}  // namespace tvk
