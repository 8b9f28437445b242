#pragma once
#include "mrl/GameComponent.h"

namespace tvk {

// The behaviour trees loaded from the behaviour-tree scripts, by name.
// A shell for now: its behaviour arrives with the AI subsystem.
class BTLibrary : public mrl::GameComponent {
 public:
  explicit BTLibrary(mrl::Game& game);
  ~BTLibrary() override;
};

}  // namespace tvk
