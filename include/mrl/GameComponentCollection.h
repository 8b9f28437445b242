#pragma once
#include <cstddef>
#include <vector>

namespace mrl {

class Game;
class GameComponent;
class IDrawable;

// The components of a game in order of addition. Adding a component also
// puts it into the game's update set (and draw set when it is drawable);
// removing takes it out of both. The collection never owns its components.
class GameComponentCollection {
 public:
  explicit GameComponentCollection(Game& game) : mGame(game) {}
  GameComponentCollection(const GameComponentCollection&) = delete;
  GameComponentCollection& operator=(const GameComponentCollection&) = delete;

  // Components present when the game initialises are initialised then, in
  // order of addition. One added later is initialised at once when
  // initialiseNow is set, else its owner initialises it. A null or already
  // present component is ignored.
  void Add(GameComponent* component, bool initialiseNow = false);
  // A component that is not in the collection is ignored.
  void Remove(GameComponent* component);

  bool Contains(const GameComponent* component) const;
  size_t Size() const { return mEntries.size(); }
  GameComponent* operator[](size_t index) const { return mEntries[index].component; }

 private:
  friend class Game;

  struct Entry {
    GameComponent* component;
    // Found when added: by the time a component's base destructor removes
    // it, its drawable part no longer exists to be looked up.
    IDrawable* drawable;
    bool initialised;
  };

  Entry* Find(const GameComponent* component);
  std::vector<GameComponent*> Snapshot() const;
  void InitialiseEntry(GameComponent* component);

  Game& mGame;
  std::vector<Entry> mEntries;
};

}  // namespace mrl
