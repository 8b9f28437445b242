#pragma once
#include <string>

namespace tvk {

// What scripts see of the game-state stack (the global "_states"): each
// function forwards to mrl::GameStateManager; those that take a script's
// resource id make a ScriptState for it, which the manager then owns.
// The class holds nothing; the program keeps one instance for the global.
class GameStateManagerSqWrapper {
 public:
  static GameStateManagerSqWrapper& Instance();

  static void Push(const std::string& stateName);
  // A script-run state named "ScriptState"; with the flag, it hears its
  // events while the stack pauses it.
  static void PushScript(const std::string& resourceId, bool eventsWhilePaused = false);
  static void Pop();
  static void AddPersistent(const std::string& name, const std::string& stateName);
  static void AddPersistentScript(const std::string& name, const std::string& resourceId,
                                  bool eventsWhilePaused = false);
  static void RemovePersistent(const std::string& name);
  static void Clear();
};

}  // namespace tvk
