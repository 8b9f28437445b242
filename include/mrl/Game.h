#pragma once
#include <cstdint>
#include <vector>

#include "mrl/GameComponentCollection.h"
#include "mrl/GameTime.h"
#include "mrl/IDrawable.h"
#include "mrl/IUpdatable.h"
#include "mrl/Stopwatch.h"
#include "mrl/Types.h"

namespace mrl {

// The main loop. Run initialises every component, then each frame runs one
// update pass over every enabled updatable in ascending update order and one
// draw pass over every visible drawable in ascending draw order, both with
// the same GameTime, until Exit is called; then every component is shut down
// once. Equal orders keep the order of addition.
//
// Updatables and drawables may be added and removed during a pass: one
// removed is not called again, one added is called from the next frame on.
// The game registers itself as the service "Game" while it exists.
//
// Overrides of Initialise, Update, Draw and Shutdown call the base version,
// which does the work described above.
class Game {
 public:
  explicit Game(String name);
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;
  virtual ~Game();

  virtual void Initialise();
  virtual void Update(const GameTime& gameTime);  // the update pass
  virtual void Shutdown();
  virtual void BeginRun();
  virtual void EndRun();
  virtual void BeginDraw();
  virtual void Draw(const GameTime& gameTime);  // the draw pass
  virtual void EndDraw();

  // Initialise, BeginRun, frames until Exit, EndRun, Shutdown.
  void Run();
  // Ends the loop after the current frame.
  void Exit() { mExitRequested = true; }
  bool IsExiting() const { return mExitRequested; }

  // One frame timed by the steady clock since the previous one.
  void RunOneFrame();
  // One frame of the given real seconds (scaled by the update time scale):
  // Update, then BeginDraw, Draw, EndDraw.
  void Tick(double realSeconds);

  void AddUpdatable(IUpdatable* updatable);  // null or present: ignored
  void RemoveUpdatable(IUpdatable* updatable);
  void AddDrawable(IDrawable* drawable);
  void RemoveDrawable(IDrawable* drawable);

  GameComponentCollection& GetComponents() { return mComponents; }
  const String& GetName() const { return mName; }
  const GameTime& GetGameTime() const { return mGameTime; }
  double GetTotalGameTime() const { return mTotalGameTime; }
  float GetUpdateTimeScale() const { return mUpdateTimeScale; }
  void SetUpdateTimeScale(float scale) { mUpdateTimeScale = scale; }
  bool IsInitialised() const { return mInitialised; }

  // Factor from real to game seconds; scripts write it directly.
  float mUpdateTimeScale = 1.0f;

 private:
  // An entry of a pass list. Removal clears the item and the list is
  // compacted when no pass runs, so a pass can go on over its entries.
  template <typename T>
  struct PassEntry {
    T* item;
    uint64_t sequence;  // order of addition, to keep equal orders stable
  };
  template <typename T>
  using PassList = std::vector<PassEntry<T>>;

  template <typename T>
  void AddToPass(PassList<T>& list, T* item);
  template <typename T>
  void RemoveFromPass(PassList<T>& list, T* item);
  template <typename T>
  void Compact(PassList<T>& list);

  template <typename T, typename OrderOf, typename Call>
  void RunPass(PassList<T>& list, OrderOf orderOf, Call call);

  friend class GameComponent;  // components announce their life to the game
  void Attach(GameComponent* component);
  void Detach(GameComponent* component);

  String mName;
  std::vector<GameComponent*> mAttached;  // every live component built with this game
  GameComponentCollection mComponents;
  PassList<IUpdatable> mUpdatables;
  PassList<IDrawable> mDrawables;
  uint64_t mNextSequence = 0;
  int mPassDepth = 0;  // passes running; lists are compacted only at 0

  GameTime mGameTime;
  double mTotalGameTime = 0.0;
  Stopwatch mFrameClock;
  bool mExitRequested = false;
  bool mInitialised = false;
  bool mShutDown = false;
};

}  // namespace mrl
