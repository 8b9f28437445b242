/*
 * Exposes the game-state stack to scripts. The static members turn each name or resource id into
 * an mrl::Hash and forward the call to mrl::GameStateManager, building a ScriptState for the
 * script-run variants. A self-running initialiser binds them as the methods of a script class
 * "GameStateManager" in the "mrl" namespace. The bound lambdas ignore the instance they receive,
 * so every instance a script holds acts on the same manager.
 */
#include "Tools/GameStateManagerSqWrapper.h"

#include <Bind/Bind.h>

#include "Core/ScriptState.h"
#include "Tools/ScriptEngine.h"
#include "mrl/GameStateManager.h"
#include "mrl/Hash.h"

namespace tvk {

namespace {

// Built once on first call and then shared by every state that PushScript names.
const mrl::Hash& ScriptStateName() {
  static const mrl::Hash sName("ScriptState");
  return sName;
}

}  // namespace

GameStateManagerSqWrapper& GameStateManagerSqWrapper::Instance() {
  static GameStateManagerSqWrapper sInstance;
  return sInstance;
}

void GameStateManagerSqWrapper::Push(const std::string& stateName) {
  mrl::GameStateManager::Instance().Push(mrl::Hash(stateName));
}

void GameStateManagerSqWrapper::PushScript(const std::string& resourceId, bool eventsWhilePaused) {
  // The raw pointer passes to the manager, which owns it from here; it is named before the push so
  // the stack never holds an unnamed script state.
  auto* state = new ScriptState(mrl::Hash(resourceId), eventsWhilePaused);
  state->SetName(ScriptStateName());
  mrl::GameStateManager::Instance().Push(state);
}

void GameStateManagerSqWrapper::Pop() { mrl::GameStateManager::Instance().Pop(); }

void GameStateManagerSqWrapper::AddPersistent(const std::string& name, const std::string& stateName) {
  mrl::GameStateManager::Instance().AddPersistent(mrl::Hash(name), mrl::Hash(stateName));
}

void GameStateManagerSqWrapper::AddPersistentScript(const std::string& name, const std::string& resourceId,
                                                    bool eventsWhilePaused) {
  // Unlike PushScript, a persistent script state gets no SetName call, so it keeps whatever name
  // ScriptState gives it by default.
  mrl::GameStateManager::Instance().AddPersistent(mrl::Hash(name),
                                                  new ScriptState(mrl::Hash(resourceId), eventsWhilePaused));
}

void GameStateManagerSqWrapper::RemovePersistent(const std::string& name) {
  mrl::GameStateManager::Instance().RemovePersistent(mrl::Hash(name));
}

void GameStateManagerSqWrapper::Clear() { mrl::GameStateManager::Instance().ClearStack(); }

namespace {

using Wrapper = GameStateManagerSqWrapper;

void BindGameStateManager() {
  // pushscript and addpersistscript are each bound twice, split by argument count; the shorter
  // form leaves the flag at its default of false.
  bind::Class<Wrapper>(CreateScriptEngine().GetNamespace("mrl"), "GameStateManager")
      .Func("push", [](Wrapper&, const std::string& stateName) { Wrapper::Push(stateName); })
      .Func("pushscript", [](Wrapper&, const std::string& id) { Wrapper::PushScript(id); })
      .Func("pushscript", [](Wrapper&, const std::string& id, bool whilePaused) { Wrapper::PushScript(id, whilePaused); })
      .Func("pop", [](Wrapper&) { Wrapper::Pop(); })
      .Func("addpersist",
            [](Wrapper&, const std::string& name, const std::string& stateName) {
              Wrapper::AddPersistent(name, stateName);
            })
      .Func("addpersistscript",
            [](Wrapper&, const std::string& name, const std::string& id) { Wrapper::AddPersistentScript(name, id); })
      .Func("addpersistscript",
            [](Wrapper&, const std::string& name, const std::string& id, bool whilePaused) {
              Wrapper::AddPersistentScript(name, id, whilePaused);
            })
      .Func("rempersist", [](Wrapper&, const std::string& name) { Wrapper::RemovePersistent(name); })
      .Func("clear", [](Wrapper&) { Wrapper::Clear(); });
}

// Runs during this file's static initialisation, so the class is bound without any call from
// elsewhere; the flag itself is never read.
[[maybe_unused]] const bool sGameStateManagerBound = [] {
  BindGameStateManager();
  return true;
}();

}  // namespace

}  // namespace tvk
