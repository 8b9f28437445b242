#pragma once
#include "mrl/GameComponent.h"

namespace tvk {

// The luminance map of the current level: a grid of light levels over the
// x-z plane that the scene manager samples for the models it lights.
// A shell for now: its behaviour arrives with the renderer.
class LuminanceReader : public mrl::GameComponent {
 public:
  explicit LuminanceReader(mrl::Game& game);
  ~LuminanceReader() override;

  // The side of one map cell in world units.
  float mCellSize = 1.0f;
};

}  // namespace tvk
