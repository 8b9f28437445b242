#pragma once
#include "mrl/DrawableGameComponent.h"

namespace tvk {

// Saves the checkpointable objects of the current level to numbered
// checkpoint files and restores them, over several frames in its draw. It
// starts with its enabled and visible flags clear: it draws only while a
// save or a restore is under way.
// A shell for now: its behaviour arrives with the checkpoints.
class CheckpointSystem : public mrl::DrawableGameComponent {
 public:
  explicit CheckpointSystem(mrl::Game& game);
  ~CheckpointSystem() override;
};

}  // namespace tvk
