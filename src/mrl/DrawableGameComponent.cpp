#include "mrl/DrawableGameComponent.h"

#include "mrl/Game.h"

namespace mrl {

DrawableGameComponent::DrawableGameComponent(Game& game) : GameComponent(game) {}

DrawableGameComponent::~DrawableGameComponent() {
  // Leave the draw set while the drawable part still exists.
  if (Game* game = GetGamePointer()) game->RemoveDrawable(this);
}

void DrawableGameComponent::Draw(const GameTime&) {}

}  // namespace mrl
