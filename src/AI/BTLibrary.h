#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "mrl/GameComponent.h"
#include "mrl/Types.h"

namespace tvk {

class BTTask;
class ScriptManager;

// The named archetype trees that the behaviour-tree scripts build at
// start-up, and fresh copies of them for whoever runs a tree.
//
// Trees that scripts build belong to the library until they are stored
// ("addtree", the archetypes, freed by Shutdown) or handed out (GetTree,
// then the caller's). The library keeps the roots of the trees that scripts
// made and nobody took yet ("loose" trees); Shutdown frees them, so a task a
// script created and dropped lives until then at the latest.
class BTLibrary : public mrl::GameComponent {
 public:
  explicit BTLibrary(mrl::Game& game);
  ~BTLibrary() override;

  // Runs the common scripts and folders in order, then builds the archetypes.
  void Initialise() override;
  // Destroys every archetype and every loose tree.
  void Shutdown() override;

  // A new copy of the archetype called name, owned by the caller; made by
  // the common script's "CloneArchetype", or with Clone when that function
  // is missing or answers with a task the library cannot hand over (the
  // archetype itself, a task inside some tree). Null, logged, for an
  // unknown name or an answer that is no task.
  BTTask* GetTree(const std::string& name);
  // Stores the tree under a free name and takes it; false (the caller keeps
  // it) when the name is taken.
  bool AddTree(const std::string& name, BTTask* task);
  BTTask* FindArchetype(const std::string& name) const;
  size_t GetTreeCount() const { return mTrees.size(); }

  // What the script class "BTLibrary" does. Created tasks start loose.
  BTTask* CreateTask(std::string_view className);
  BTTask* CreateLeaf(std::string_view className, const std::string& name, mrl::Uint32 id);
  BTTask* CreateSubtreeLookup(const std::string& treeName);
  BTTask* CloneTask(const BTTask& task);
  // "addtree": only a loose root is accepted. Under a taken name it is
  // destroyed with a warning; a task that is no loose root is refused
  // and left alone. False when refused.
  bool AddScriptTree(const std::string& name, BTTask* task);
  // "addchild": the child must be a loose root and not the parent or above
  // it. The text of the refusal, or empty when the child was added.
  std::string AddScriptChild(BTTask& parent, BTTask* child);

  bool IsLoose(const BTTask* task) const { return mLoose.contains(const_cast<BTTask*>(task)); }
  size_t GetLooseCount() const { return mLoose.size(); }

  static const char* const sScriptFolders[4];

 private:
  void RunCommonScripts();
  void RunFolder(const char* folder, bool recursive) const;
  void BuildArchetypes();
  // The loose root the script handed back, or null when it is none.
  BTTask* TakeLoose(BTTask* task);
  BTTask* MakeLoose(BTTask* task);

  ScriptManager* mScriptManager = nullptr;
  std::unordered_map<std::string, BTTask*> mTrees;
  std::unordered_set<BTTask*> mArchetypes;
  std::unordered_set<BTTask*> mLoose;
};

}  // namespace tvk
