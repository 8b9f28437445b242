#pragma once
#include "mrl/GameComponent.h"

namespace tvk {

// Plays sound events and music and keeps their volumes.
// A shell for now: its behaviour arrives with the sound subsystem.
class SoundManager : public mrl::GameComponent {
 public:
  explicit SoundManager(mrl::Game& game);
  ~SoundManager() override;
};

}  // namespace tvk
