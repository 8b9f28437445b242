#include "AI/BTSubtreeLookup.h"

#include "AI/BTLibrary.h"
#include "AI/TaskFactoryRegistry.h"
#include "mrl/LogManager.h"
#include "mrl/Services.h"

namespace tvk {

namespace {
const TaskRegistration<BTSubtreeLookup> sRegistration;
}

BTTask* BTSubtreeLookup::Clone() const { return new BTSubtreeLookup(*this); }

// The lookups above this one, nearest first, up to and including the first
// that names the same tree; empty when none does. A tree reached again
// through its own lookups would copy itself without end.
std::vector<const BTSubtreeLookup*> BTSubtreeLookup::FindCycle() const {
  std::vector<const BTSubtreeLookup*> chain{this};
  for (const BTTask* above = GetParent(); above; above = above->GetParent()) {
    const auto* lookup = dynamic_cast<const BTSubtreeLookup*>(above);
    if (!lookup) continue;
    chain.push_back(lookup);
    if (lookup->mTreeName == mTreeName) return chain;
  }
  return {};
}

bool BTSubtreeLookup::RefuseCycle() {
  const std::vector<const BTSubtreeLookup*> cycle = FindCycle();
  if (cycle.empty()) return false;
  mFetchFailed = true;
  std::string trees;
  for (auto lookup = cycle.rbegin(); lookup != cycle.rend(); ++lookup)
    trees += (trees.empty() ? "\"" : " -> \"") + (*lookup)->mTreeName + "\"";
  MRL_LOG(mrl::LOG_ERROR) << "Subtree lookup \"" << mTreeName << "\" refused: the trees look each other up in a cycle ("
                          << trees << "); the lookup fails.";
  return true;
}

BTStatus BTSubtreeLookup::Run() {
  if (mChildren.empty()) {
    if (mFetchFailed || RefuseCycle()) return Failure;
    BTLibrary* library = mrl::Services::Get<BTLibrary>();
    BTTask* tree = library ? library->GetTree(mTreeName) : nullptr;
    if (!tree) {
      // The library has logged why; this lookup stays empty.
      mFetchFailed = true;
      MRL_LOG(mrl::LOG_ERROR) << "Subtree lookup \"" << mTreeName << "\" has no tree to run.";
      return Failure;
    }
    tree->SetOwner(mOwner);
    AddChild(tree);
  }
  return mChildren.front()->Run();
}

}  // namespace tvk
