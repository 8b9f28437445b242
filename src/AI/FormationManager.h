#pragma once
#include "mrl/GameComponent.h"

namespace tvk {

// Keeps the formations that units hold around a leader.
// A shell for now: its behaviour arrives with the AI subsystem.
class FormationManager : public mrl::GameComponent {
 public:
  explicit FormationManager(mrl::Game& game);
  ~FormationManager() override;
};

}  // namespace tvk
