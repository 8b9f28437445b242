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

BTStatus BTSubtreeLookup::Run() {
  if (mChildren.empty()) {
    if (mFetchFailed) return Failure;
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
