#pragma once
#include "mrl/GameComponent.h"

namespace tvk {

// Finds, every frame, the latchable object under the mouse pointer.
// A shell for now: its behaviour arrives with the latching subsystem.
class LatchingSystem : public mrl::GameComponent {
 public:
  explicit LatchingSystem(mrl::Game& game);
  ~LatchingSystem() override;
};

}  // namespace tvk
