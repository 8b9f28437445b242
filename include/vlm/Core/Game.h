#pragma once
#include "mrl/Game.h"
#include "mrl/Types.h"
#include "vlm/Core/GameWindow.h"
#include "vlm/Input/KeyboardManager.h"
#include "vlm/Input/MouseManager.h"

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
  KeyboardManager& GetKeyboardManager() { return mKeyboardManager; }
  MouseManager& GetMouseManager() { return mMouseManager; }

 private:
  // Constructed, added and registered in this order; removed and destroyed
  // in reverse, so the managers never outlive the window they listen to.
  GameWindow mWindow;
  KeyboardManager mKeyboardManager;
  MouseManager mMouseManager;
};

}  // namespace vlm
