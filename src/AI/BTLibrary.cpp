/*
 * Builds the named archetype behaviour trees at start-up by running scripts, hands out copies of
 * them, and tracks who owns the tasks that scripts create. Initialise runs the common and leaf
 * scripts, then each script folder, then each archetype file's CreateTree. Scripts reach the
 * Create methods, AddScriptTree and AddScriptChild through the script class "BTLibrary". A new
 * task enters mLoose: AddScriptTree moves a loose root into mTrees and mArchetypes, AddScriptChild
 * moves it under a parent, and GetTree takes a loose copy out for the caller. Shutdown deletes
 * whatever is still stored or loose.
 */
#include "AI/BTLibrary.h"

#include <Bind/Bind.h>

#include "AI/BTScriptLeaf.h"
#include "AI/BTSubtreeLookup.h"
#include "AI/BTTask.h"
#include "AI/TaskFactoryRegistry.h"
#include "Tools/Script.h"
#include "Tools/ScriptEngine.h"
#include "Tools/ScriptManager.h"
#include "mrl/FileInfo.h"
#include "mrl/FileSystem.h"
#include "mrl/LogManager.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"

namespace tvk {

namespace {

// Loaded again by GetTree to find its "CloneArchetype".
constexpr const char* kCommonScript = "SCT_BT_Common";
// Run once each, in this order, after the common script.
constexpr const char* kLeafScripts[] = {"SCT_BT_CommonActions", "SCT_BT_CommonConditions", "SCT_BT_BehaviorTags"};
constexpr const char* kArchetypeFolder = "scripts/bt/archetypes";

}  // namespace

// Run in this order; sub_behaviors is run here as a plain folder, so that BuildArchetypes later
// walks only the files directly in the archetype folder.
const char* const BTLibrary::sScriptFolders[4] = {"scripts/bt/utility", "scripts/bt/actions", "scripts/bt/conditions",
                                                  "scripts/bt/archetypes/sub_behaviors"};

BTLibrary::BTLibrary(mrl::Game& game) : mrl::GameComponent(game) {}

// A game that never ran leaves its trees to the destructor.
BTLibrary::~BTLibrary() { BTLibrary::Shutdown(); }

void BTLibrary::Initialise() {
  mScriptManager = mrl::Services::Get<ScriptManager>();
  RunCommonScripts();
  // Only the second folder (the actions) is walked recursively; the test compares pointers into
  // sScriptFolders, so it matches that one entry alone.
  for (const char* folder : sScriptFolders) RunFolder(folder, folder == sScriptFolders[1]);
  BuildArchetypes();
  MRL_LOG(mrl::LOG_INFO) << "Initialized.";
}

void BTLibrary::RunCommonScripts() {
  if (!mScriptManager) {
    MRL_LOG(mrl::LOG_ERROR) << "No script manager: the behaviour-tree scripts are not loaded.";
    return;
  }
  // The manager logs a resource it cannot load; loading goes on.
  if (Script* common = mScriptManager->Load(mrl::Hash(kCommonScript))) {
    // The top level runs first, then RunWithInitCommon on the same script; a script the manager
    // cannot load skips both.
    common->Run();
    common->RunWithInitCommon();
  }
  // A leaf script that fails to load is skipped and the rest still run.
  for (const char* resource : kLeafScripts)
    if (Script* script = mScriptManager->Load(mrl::Hash(resource))) script->Run();
}

// Compile errors are reported by the machine's compile-error output; such a
// file is skipped.
void BTLibrary::RunFolder(const char* folder, bool recursive) const {
  // Without a VM nothing in the folder is compiled or run.
  HSQUIRRELVM vm = CreateScriptEngine().GetVM();
  if (!vm) return;
  for (const std::string& name : mrl::FileSystem::Instance().GetFileListing(folder, recursive)) {
    bind::Script script(vm);
    // Each file gets its own script object; a file that fails to compile is skipped and the walk
    // goes on with the next.
    if (!script.CompileFile(mrl::FileInfo(folder, name).GetPath())) continue;
    // The scope lasts over Run, so objects the file destroys are freed only when the scope ends.
    const mrl::ObjectManager::EventWalkScope walk;
    script.Run();
  }
}

// Each archetype file defines its own "CreateTree"; one left by an earlier
// file is removed first, so a file without it builds nothing.
void BTLibrary::BuildArchetypes() {
  HSQUIRRELVM vm = CreateScriptEngine().GetVM();
  // The VM is needed for the root-table slot and the manager to load each file; with either
  // missing no archetype is built.
  if (!vm || !mScriptManager) return;
  for (const std::string& name : mrl::FileSystem::Instance().GetFileListing(kArchetypeFolder, false)) {
    const mrl::FileInfo file(kArchetypeFolder, name);
    bind::Table::Root(vm).DeleteSlot("CreateTree");
    Script* script = mScriptManager->LoadFile(file);
    if (!script) continue;
    // The share keeps the script alive until CreateTree has returned, even if the run drops other
    // holders.
    const std::shared_ptr<Script> keep = script->Share();
    script->Run();
    const mrl::ObjectManager::EventWalkScope walk;
    // RunAndFind runs the top level once more, then looks CreateTree up in the root table.
    const bind::Function createTree = BTScriptLeaf::RunAndFind(*script, "CreateTree");
    if (createTree.IsNull()) {
      MRL_LOG(mrl::LOG_ERROR) << file.GetPath() << ": no function CreateTree; the file builds no tree.";
      continue;
    }
    // The tree's name is the file name without its extension: a file "Guard.nut" builds under
    // "Guard".
    createTree.Execute(file.GetNameWithoutExtension());
  }
  // Removes the last file's CreateTree, so none is left in the root table after the build.
  bind::Table::Root(vm).DeleteSlot("CreateTree");
}

void BTLibrary::Shutdown() {
  // Deletes before the clears, and hadTrees is read before them, so the log line appears only when
  // something was freed; the destructor's second call after the game's Shutdown stays silent.
  for (auto& [name, tree] : mTrees) DeleteTree(tree);
  for (BTTask* loose : mLoose) DeleteTree(loose);
  const bool hadTrees = !mTrees.empty() || !mLoose.empty();
  mTrees.clear();
  mArchetypes.clear();
  mLoose.clear();
  // A later Initialise fetches the manager again.
  mScriptManager = nullptr;
  if (hadTrees) MRL_LOG(mrl::LOG_INFO) << "Shutdown.";
}

// Looks only in mTrees; the pointer stays the library's.
BTTask* BTLibrary::FindArchetype(const std::string& name) const {
  const auto found = mTrees.find(name);
  return found == mTrees.end() ? nullptr : found->second;
}

BTTask* BTLibrary::GetTree(const std::string& name) {
  BTTask* archetype = FindArchetype(name);
  if (!archetype) {
    MRL_LOG(mrl::LOG_ERROR) << "No behaviour tree named \"" << name << "\".";
    return nullptr;
  }
  // The manager is fetched here rather than taken from mScriptManager, which Shutdown clears.
  ScriptManager* scripts = mrl::Services::Get<ScriptManager>();
  Script* common = scripts ? scripts->Load(mrl::Hash(kCommonScript)) : nullptr;
  // A plain Clone never enters mLoose, so it goes straight to the caller.
  if (!common) return archetype->Clone();
  const std::shared_ptr<Script> keep = common->Share();
  const mrl::ObjectManager::EventWalkScope walk;
  const bind::Function cloneArchetype = BTScriptLeaf::RunAndFind(*common, "CloneArchetype");
  if (cloneArchetype.IsNull()) return archetype->Clone();
  bind::Object answer;
  // The archetype is passed for the script to copy; a failed call gives null with no fallback
  // copy.
  if (!cloneArchetype.Evaluate(answer, name, archetype)) return nullptr;
  BTTask* copy = nullptr;
  if (answer.IsNull() || !answer.Cast(copy) || !copy) {
    MRL_LOG(mrl::LOG_ERROR) << "CloneArchetype gave no task for the tree \"" << name << "\".";
    return nullptr;
  }
  // Accepted only when the answer is a loose root, such as one made with clonetask; TakeLoose
  // removes it from mLoose, so the caller owns it.
  if (BTTask* taken = TakeLoose(copy)) return taken;
  // The archetype itself, or a task some tree holds: handing it out would
  // give it two owners.
  MRL_LOG(mrl::LOG_WARNING) << "CloneArchetype answered a task that is not a new tree for \"" << name
                            << "\"; the library copies the archetype itself.";
  return archetype->Clone();
}

bool BTLibrary::AddTree(const std::string& name, BTTask* task) {
  // A duplicate name leaves the task with the caller.
  if (!task || mTrees.contains(name)) return false;
  mTrees.emplace(name, task);
  // mArchetypes lets AddScriptChild refuse a stored tree by its own message.
  mArchetypes.insert(task);
  return true;
}

BTTask* BTLibrary::MakeLoose(BTTask* task) {
  // Null passes through and is not recorded.
  if (task) mLoose.insert(task);
  return task;
}

// A nonzero erase means the task was loose; once erased the library no longer tracks it.
BTTask* BTLibrary::TakeLoose(BTTask* task) { return mLoose.erase(task) != 0 ? task : nullptr; }

BTTask* BTLibrary::CreateTask(std::string_view className) {
  return MakeLoose(TaskFactoryRegistry<BTTask>::Instance().Create(className));
}

BTTask* BTLibrary::CreateLeaf(std::string_view className, const std::string& name, mrl::Uint32 id) {
  // The cast gives null when className creates no BTScriptLeaf.
  auto* leaf = dynamic_cast<BTScriptLeaf*>(TaskFactoryRegistry<BTTask>::Instance().Create(className));
  if (!leaf) return nullptr;
  leaf->SetName(name);
  leaf->SetId(id);
  return MakeLoose(leaf);
}

BTTask* BTLibrary::CreateSubtreeLookup(const std::string& treeName) {
  auto* lookup = dynamic_cast<BTSubtreeLookup*>(TaskFactoryRegistry<BTTask>::Instance().Create("BTSubtreeLookup"));
  if (!lookup) return nullptr;
  lookup->SetTreeName(treeName);
  return MakeLoose(lookup);
}

// The copy starts loose, like every created task.
BTTask* BTLibrary::CloneTask(const BTTask& task) { return MakeLoose(task.Clone()); }

bool BTLibrary::AddScriptTree(const std::string& name, BTTask* task) {
  if (!task || !IsLoose(task)) {
    MRL_LOG(mrl::LOG_ERROR) << "addtree \"" << name
                            << "\": the task is not a new tree (it is stored already or part of a tree); refused.";
    return false;
  }
  // Taken out of mLoose before AddTree, so on a name clash the task is in no set and DeleteTree
  // below frees it once.
  TakeLoose(task);
  if (AddTree(name, task)) return true;
  MRL_LOG(mrl::LOG_WARNING) << "addtree: a tree named \"" << name
                            << "\" exists already; the first stays and the new one is destroyed.";
  DeleteTree(task);
  return false;
}

std::string BTLibrary::AddScriptChild(BTTask& parent, BTTask* child) {
  if (!child) return "addchild: no task given";
  // Checked first: the parent or a task above it as its child would close a loop.
  if (child->IsSelfOrAncestorOf(&parent)) return "addchild: a task cannot be a child of itself or of a task below it";
  // A stored archetype is not loose either; this gives it a refusal of its own.
  if (mArchetypes.contains(child)) return "addchild: a stored tree cannot become a child";
  if (!IsLoose(child)) return "addchild: the task belongs to a tree already";
  // Out of mLoose before AddChild, so the parent now owns it.
  TakeLoose(child);
  parent.AddChild(child);
  return {};
}

}  // namespace tvk
