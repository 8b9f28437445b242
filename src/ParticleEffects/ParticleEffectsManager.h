#pragma once
#include "mrl/GameComponent.h"

namespace tvk {

// Owns the particle emitters and updates them; the particle pass draws them.
// A shell for now: its behaviour arrives with the particle effects subsystem.
class ParticleEffectsManager : public mrl::GameComponent {
 public:
  explicit ParticleEffectsManager(mrl::Game& game);
  ~ParticleEffectsManager() override;
};

}  // namespace tvk
