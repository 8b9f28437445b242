#include "Core/ScriptedEventSystem.h"

namespace tvk {

ScriptedEventSystem::ScriptedEventSystem(mrl::Game& game) : mrl::GameComponent(game) {}

ScriptedEventSystem::~ScriptedEventSystem() = default;

}  // namespace tvk
