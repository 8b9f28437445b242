#pragma once
#include "mrl/Delegate.h"
#include "mrl/GameComponent.h"

namespace tvk {

// Plays the cut scenes written as event scripts, one batch of steps after
// another; the pause bit SCRIPTED_EVENTS stops it.
// A shell for now: its behaviour arrives with the scripted events subsystem.
class ScriptedEventSystem : public mrl::GameComponent {
 public:
  explicit ScriptedEventSystem(mrl::Game& game);
  ~ScriptedEventSystem() override;

  // Fired when a cut scene takes player input away, and when it gives it back.
  DelegateList<> OnInputPaused;
  DelegateList<> OnInputUnpaused;
};

}  // namespace tvk
