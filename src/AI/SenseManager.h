#pragma once
#include "mrl/GameComponent.h"

namespace tvk {

// Carries perception signals (sight, sound, damage) to the sensors that
// can perceive them.
// A shell for now: its behaviour arrives with the AI subsystem.
class SenseManager : public mrl::GameComponent {
 public:
  explicit SenseManager(mrl::Game& game);
  ~SenseManager() override;
};

}  // namespace tvk
