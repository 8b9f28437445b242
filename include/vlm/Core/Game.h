#pragma once
#include "mrl/Game.h"
#include "mrl/Types.h"
#include "vlm/Core/GameWindow.h"

namespace vlm {

// The game base class of the shell library: a base-library game that owns
// the game window and the input managers, adds them to its components in
// that order and offers them as the services "GameWindow",
// "KeyboardManager" and "MouseManager".
class Game : public mrl::Game {
 public:
  explicit Game(mrl::String name);
  ~Game() override;

  GameWindow& GetWindow() { return mWindow; }

 private:
  GameWindow mWindow;
  // The keyboard manager and the mouse manager follow the window here, in
  // that order, constructed with the game, added to the components after
  // the window and registered as services after it (removed in reverse).
};

}  // namespace vlm
