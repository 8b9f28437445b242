/*
 * Builds the game with its window, keyboard and mouse components, adds each to the component list
 * and registers it as a service; the destructor undoes both in reverse order, services first.
 */
#include "vlm/Core/Game.h"

#include "mrl/Services.h"

namespace vlm {

Game::Game(mrl::String name)
    : mrl::Game(std::move(name)), mWindow(*this), mKeyboardManager(*this), mMouseManager(*this) {
  GetComponents().Add(&mWindow);
  GetComponents().Add(&mKeyboardManager);
  GetComponents().Add(&mMouseManager);
  mrl::Services::Add<GameWindow>(&mWindow);
  mrl::Services::Add<KeyboardManager>(&mKeyboardManager);
  mrl::Services::Add<MouseManager>(&mMouseManager);
}

Game::~Game() {
  mrl::Services::Remove<MouseManager>();
  mrl::Services::Remove<KeyboardManager>();
  mrl::Services::Remove<GameWindow>();
  GetComponents().Remove(&mMouseManager);
  GetComponents().Remove(&mKeyboardManager);
  GetComponents().Remove(&mWindow);
}

}  // namespace vlm
