#pragma once
#include "mrl/GameComponent.h"

namespace tvk {

// Moves and collides the physics bodies. The game switches it off once
// every service exists; the pause system and scripts switch it on and off.
// A shell for now: its behaviour arrives with the physics subsystem.
class PhysicsManager : public mrl::GameComponent {
 public:
  explicit PhysicsManager(mrl::Game& game);
  ~PhysicsManager() override;
};

}  // namespace tvk
