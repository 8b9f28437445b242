#pragma once
#include "mrl/Hash.h"

namespace mrl {

// A mode of the game (a menu, a level script, a cut scene) run by the game
// state manager, which owns it and tells it when it becomes active, stops
// being active, is paused by a state above it and is resumed.
class GameState {
 public:
  GameState() = default;
  explicit GameState(const Hash& name) : mName(name) {}
  GameState(const GameState&) = delete;
  GameState& operator=(const GameState&) = delete;
  virtual ~GameState();

  virtual void Activate();
  virtual void Deactivate();
  virtual void Resume();
  virtual void Pause();

  const Hash& GetName() const { return mName; }
  void SetName(const Hash& name) { mName = name; }

  // Kept by the manager: true between Activate and Deactivate, and between
  // Pause and Resume.
  bool IsActive() const { return mActive; }
  bool IsPaused() const { return mPaused; }

 private:
  friend class GameStateManager;

  Hash mName;
  bool mActive = false;
  bool mPaused = false;
};

}  // namespace mrl
