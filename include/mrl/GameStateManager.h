#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "mrl/GameState.h"
#include "mrl/Hash.h"
#include "mrl/IUpdatable.h"

namespace mrl {

// The game states: a stack, whose top state runs while those below it are
// paused, and named persistent states, which run beside the stack. The
// manager owns every state handed to it.
//
// Push, Pop, ClearStack, AddPersistent and RemovePersistent are queued and
// carried out in order by the next Update: a state may ask for them from
// inside its own callbacks. While a game runs (the service "Game"), the
// manager joins its updatables at the lowest update order as soon as there is
// work, so Update runs first thing every frame; without a game, call Update. The "Now"
// forms, PausePersistent and ResumePersistent act at once. A state taken off
// is deactivated at once but deleted only by the next Update (or Clear), so
// a state may remove itself while its own code runs.
class GameStateManager {
 public:
  using StateFactory = GameState* (*)();

  static GameStateManager& Instance();

  GameStateManager(const GameStateManager&) = delete;
  GameStateManager& operator=(const GameStateManager&) = delete;

  // Named state types for Push and AddPersistent by state name; each use
  // builds a new state. The first registration of a name wins.
  bool RegisterState(const Hash& stateName, StateFactory factory);
  template <typename T>
  bool RegisterState(const Hash& stateName) {
    return RegisterState(stateName, []() -> GameState* { return new T(); });
  }

  // Pushing pauses the state on top and activates the new one; popping
  // deactivates the top state and resumes the one below. An unknown state
  // name or a null state is logged and ignored.
  void Push(const Hash& stateName);
  void Push(GameState* state);
  void Pop();
  // Deactivates every state of the stack, top first.
  void ClearStack();

  // A persistent state is activated when added and deactivated when
  // removed. A name already in use is refused: the new state is deleted.
  void AddPersistent(const Hash& name, const Hash& stateName);
  void AddPersistent(const Hash& name, GameState* state);
  void AddPersistentNow(const Hash& name, const Hash& stateName);
  void AddPersistentNow(const Hash& name, GameState* state);
  void RemovePersistent(const Hash& name);
  void RemovePersistentNow(const Hash& name);
  // Pause a running persistent state / resume a paused one; anything else
  // does nothing.
  void PausePersistent(const Hash& name);
  void ResumePersistent(const Hash& name);

  // Carries out the changes queued before this call (those the changes ask
  // for wait for the next one), then deletes the states taken off.
  void Update();
  // Drops the queued changes and takes every state off now, stack top first,
  // then the persistent ones; deletes them all. For the end of the game and
  // tests; not from inside a state.
  void Clear();

  GameState* GetTop() const;
  size_t GetStackSize() const { return mStack.size(); }
  // Counted from the bottom of the stack; null past the top.
  GameState* GetStackState(size_t index) const;
  GameState* GetPersistent(const Hash& name) const;
  size_t GetPersistentCount() const { return mPersistent.size(); }
  size_t GetPendingCount() const { return mPending.size(); }

 private:
  enum class ChangeKind { Push, Pop, ClearStack, AddPersistent, RemovePersistent };
  struct Change {
    ChangeKind kind;
    Hash name;
    std::unique_ptr<GameState> state;
  };
  struct PersistentEntry {
    Hash name;
    std::unique_ptr<GameState> state;
  };

  // Runs Update from the game's update pass.
  class FrameHook : public IUpdatable {
   public:
    void Update(const GameTime& gameTime) override;
  };

  GameStateManager();
  void Queue(Change change);
  // Makes sure the running game, if any, calls Update every frame.
  void EnsureFrameHook();
  GameState* CreateState(const Hash& stateName) const;
  bool IsOwned(const GameState* state) const;
  void Apply(Change& change);
  void PushNow(std::unique_ptr<GameState> state);
  void PopNow();
  void ClearStackNow();
  void AddPersistentNow(const Hash& name, std::unique_ptr<GameState> state);
  std::vector<PersistentEntry>::iterator FindPersistent(const Hash& name);
  std::vector<PersistentEntry>::const_iterator FindPersistent(const Hash& name) const;
  // Deactivates and keeps the state until the next Update.
  void Retire(std::unique_ptr<GameState> state);
  void DeleteRetired();

  std::unordered_map<uint32_t, StateFactory> mFactories;
  std::vector<std::unique_ptr<GameState>> mStack;
  std::vector<PersistentEntry> mPersistent;
  std::deque<Change> mPending;
  std::vector<std::unique_ptr<GameState>> mRetired;
  bool mUpdating = false;
  FrameHook mFrameHook;
};

}  // namespace mrl
