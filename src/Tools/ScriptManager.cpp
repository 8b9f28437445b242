#include "Tools/ScriptManager.h"

#include "mrl/LogManager.h"

namespace tvk {

ScriptManager::ScriptManager(mrl::Game& game) : mrl::GameComponent(game) {}

ScriptManager::~ScriptManager() = default;

Script* ScriptManager::Load(const mrl::Hash& resourceId) {
  MRL_LOG(mrl::LOG_WARNING) << "Script " << resourceId.GetText() << " not loaded: there is no script host.";
  return nullptr;
}

void ScriptManager::Unload(const mrl::Hash&) {}

}  // namespace tvk
