#pragma once
#include "mrl/GameComponent.h"

namespace tvk {

// Plays the cut scenes written as event scripts, one batch of steps after
// another; the pause bit SCRIPTED_EVENTS stops it.
// A shell for now: its behaviour arrives with the scripted events subsystem.
class ScriptedEventSystem : public mrl::GameComponent {
 public:
  explicit ScriptedEventSystem(mrl::Game& game);
  ~ScriptedEventSystem() override;
};

}  // namespace tvk
