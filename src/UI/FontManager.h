#pragma once
#include "mrl/GameComponent.h"

namespace tvk {

// The font faces of the UI. It has nothing to do per frame, so it is built
// with its enabled flag clear and the game loop never updates it.
// A shell for now: its behaviour arrives with the UI subsystem.
class FontManager : public mrl::GameComponent {
 public:
  explicit FontManager(mrl::Game& game);
  ~FontManager() override;

  // The scale applied to every font size.
  float mScale = 1.0f;
};

}  // namespace tvk
