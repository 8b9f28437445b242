#pragma once
#include "mrl/GameComponent.h"

namespace tvk {

// Runs the path requests of the pathfinder components over the level grid.
// A shell for now: its behaviour arrives with the AI subsystem.
class PathManager : public mrl::GameComponent {
 public:
  explicit PathManager(mrl::Game& game);
  ~PathManager() override;
};

}  // namespace tvk
