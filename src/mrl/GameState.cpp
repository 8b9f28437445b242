/*
 * Default, empty lifecycle hooks for game states, which subclasses override.
 */
#include "mrl/GameState.h"

namespace mrl {

GameState::~GameState() = default;

void GameState::Activate() {}

void GameState::Deactivate() {}

void GameState::Resume() {}

void GameState::Pause() {}

}  // namespace mrl
