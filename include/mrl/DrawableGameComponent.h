#pragma once
#include "mrl/GameComponent.h"
#include "mrl/IDrawable.h"

namespace mrl {

// A game component that is also drawn every frame while visible.
class DrawableGameComponent : public GameComponent, public IDrawable {
 public:
  explicit DrawableGameComponent(Game& game);
  ~DrawableGameComponent() override;

  void Draw(const GameTime& gameTime) override;
};

}  // namespace mrl
