#include "vlm/Core/Game.h"

#include "mrl/Services.h"

namespace vlm {

Game::Game(mrl::String name) : mrl::Game(std::move(name)), mWindow(*this) {
  GetComponents().Add(&mWindow);
  mrl::Services::Add<GameWindow>(&mWindow);
}

Game::~Game() {
  mrl::Services::Remove<GameWindow>();
  GetComponents().Remove(&mWindow);
}

}  // namespace vlm
