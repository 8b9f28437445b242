/*
 * Components attach to their game when built and, when destroyed, leave its component collection
 * and update list before detaching; the hooks default to nothing.
 */
#include "mrl/GameComponent.h"

#include "mrl/Game.h"

namespace mrl {

GameComponent::GameComponent(Game& game) : mGame(&game) { game.Attach(this); }

GameComponent::~GameComponent() {
  if (!mGame) return;
  mGame->GetComponents().Remove(this);
  mGame->RemoveUpdatable(this);
  mGame->Detach(this);
}

void GameComponent::Update(const GameTime&) {}
void GameComponent::Initialise() {}
void GameComponent::Shutdown() {}

}  // namespace mrl
