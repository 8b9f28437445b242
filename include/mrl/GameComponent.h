#pragma once
#include "mrl/IUpdatable.h"

namespace mrl {

class Game;

// The base of every manager and service: an updatable bound to one game.
// Added to the game's component collection, it is initialised by the game,
// updated every frame while enabled and shut down when the game ends.
// Destroying a component takes it out of its game's collection.
class GameComponent : public IUpdatable {
 public:
  explicit GameComponent(Game& game);
  GameComponent(const GameComponent&) = delete;
  GameComponent& operator=(const GameComponent&) = delete;
  ~GameComponent() override;

  void Update(const GameTime& gameTime) override;
  virtual void Initialise();
  virtual void Shutdown();

  Game& GetGame() const { return *mGame; }

 protected:
  // Null once the game has been destroyed before this component.
  Game* GetGamePointer() const { return mGame; }

 private:
  friend class Game;  // detaches its components when it goes first
  Game* mGame;
};

}  // namespace mrl
