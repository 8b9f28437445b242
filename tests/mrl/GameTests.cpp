/*
 * Drives mrl::Game through Run, Tick and RunOneFrame, using components that append every call to a
 * shared trace vector. From these traces the cases check the order of initialise, update, draw and
 * shutdown, the sorting by update and draw order with ties kept in addition order, and what
 * happens when components are added, removed or destroyed during the update pass. Further cases
 * cover time scaling, the game registering itself as a service, the component collection's
 * handling of null, duplicate and absent entries, a component outliving its game, and Stopwatch
 * and TimeSpan.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mrl/DrawableGameComponent.h"
#include "mrl/Game.h"
#include "mrl/GameComponent.h"
#include "mrl/Services.h"
#include "mrl/Stopwatch.h"

namespace {

using Trace = std::vector<std::string>;

// A component that writes every call into a shared trace, and can run an
// action from inside its update.
class Recorder : public mrl::DrawableGameComponent {
 public:
  // The orders are written straight into the inherited fields, which the game reads on each frame.
  Recorder(mrl::Game& game, Trace& trace, std::string name, int updateOrder, int drawOrder = 0)
      : DrawableGameComponent(game), mTrace(trace), mName(std::move(name)) {
    mUpdateOrder = updateOrder;
    mDrawOrder = drawOrder;
  }
  void Initialise() override { mTrace.push_back("init " + mName); }
  void Shutdown() override { mTrace.push_back("shutdown " + mName); }
  // The action runs after the trace entry, so anything it changes appears after this component's
  // own update.
  void Update(const mrl::GameTime& time) override {
    mTrace.push_back("update " + mName);
    mLastUpdateTime = time.GetTotalSeconds();
    if (onUpdate) onUpdate();
  }
  void Draw(const mrl::GameTime& time) override {
    mTrace.push_back("draw " + mName);
    mLastDrawTime = time.GetTotalSeconds();
  }

  std::function<void()> onUpdate;
  // -1 until the first call, so comparing the two times shows that both update and draw ran.
  double mLastUpdateTime = -1.0;
  double mLastDrawTime = -1.0;

 private:
  // Held by reference, so the trace must outlive the component.
  Trace& mTrace;
  std::string mName;
};

// An updatable-only component.
class Ticker : public mrl::GameComponent {
 public:
  Ticker(mrl::Game& game, Trace& trace, std::string name, int order)
      : GameComponent(game), mTrace(trace), mName(std::move(name)) {
    mUpdateOrder = order;
  }
  void Initialise() override { mTrace.push_back("init " + mName); }
  void Shutdown() override { mTrace.push_back("shutdown " + mName); }
  void Update(const mrl::GameTime&) override { mTrace.push_back("update " + mName); }

 private:
  Trace& mTrace;
  std::string mName;
};

// A plain updatable outside the component collection.
struct FrameCounter : mrl::IUpdatable {
  // Receives the frame count after the increment, so the first frame passes 1.
  std::function<void(int)> onFrame;
  int frames = 0;
  void Update(const mrl::GameTime&) override {
    ++frames;
    if (onFrame) onFrame(frames);
  }
};

// Counts the game's own frame hooks.
class CountingGame : public mrl::Game {
 public:
  CountingGame() : Game("Test game") {}
  void BeginRun() override { ++beginRuns; }
  void EndRun() override { ++endRuns; }
  void BeginDraw() override { ++beginDraws; }
  void EndDraw() override { ++endDraws; }
  int beginRuns = 0, endRuns = 0, beginDraws = 0, endDraws = 0;
};

// The expected trace shows initialise in addition order and update sorted by update order (-1, 5,
// then D and E at 10, with the disabled 2 left out). Draw follows draw order, E (-4) before D (3),
// and shutdown runs in reverse addition order.
TEST(Game, RunInitialisesUpdatesInOrderDrawsInOrderAndShutsDownOnceAfterExit) {
  CountingGame game;
  Trace trace;
  Ticker five(game, trace, "5", 5), minusOne(game, trace, "-1", -1), two(game, trace, "2", 2);
  // A disabled component is still initialised and shut down but never updated.
  two.mEnabled = false;
  Recorder drawnSecond(game, trace, "D", 10, 3), drawnFirst(game, trace, "E", 10, -4);
  drawnFirst.mVisible = true;
  for (mrl::GameComponent* c : std::initializer_list<mrl::GameComponent*>{&five, &minusOne, &two, &drawnSecond, &drawnFirst})
    game.GetComponents().Add(c);
  FrameCounter exitOnSecondFrame;
  // Order 100 puts the counter after every component in the update pass.
  exitOnSecondFrame.mUpdateOrder = 100;
  exitOnSecondFrame.onFrame = [&](int frame) {
    // Exit is called during frame 2's update, yet the trace holds all of that frame's draws, so
    // the loop stops only once the frame ends.
    if (frame == 2) game.Exit();
  };
  game.AddUpdatable(&exitOnSecondFrame);

  game.Run();

  const Trace init{"init 5", "init -1", "init 2", "init D", "init E"};
  const Trace frame{"update -1", "update 5", "update D", "update E", "draw E", "draw D"};
  const Trace shutdown{"shutdown E", "shutdown D", "shutdown 2", "shutdown -1", "shutdown 5"};
  Trace expected = init;
  expected.insert(expected.end(), frame.begin(), frame.end());
  expected.insert(expected.end(), frame.begin(), frame.end());
  expected.insert(expected.end(), shutdown.begin(), shutdown.end());
  EXPECT_EQ(trace, expected);
  EXPECT_EQ(exitOnSecondFrame.frames, 2);
  EXPECT_EQ(game.beginRuns, 1);
  EXPECT_EQ(game.endRuns, 1);
  EXPECT_EQ(game.beginDraws, 2);
  EXPECT_EQ(game.endDraws, 2);
  // Update and draw of a frame see the same time.
  EXPECT_EQ(drawnFirst.mLastUpdateTime, drawnFirst.mLastDrawTime);

  // The trace length stays the same, so the components are not shut down a second time.
  game.Shutdown();  // a second shutdown does nothing
  EXPECT_EQ(trace.size(), expected.size());
}

TEST(Game, EqualOrdersKeepAdditionOrderAndOrdersWrittenDirectlyTakeEffect) {
  mrl::Game game("Orders");
  Trace trace;
  Ticker a(game, trace, "a", 1), b(game, trace, "b", 0), c(game, trace, "c", 1);
  game.GetComponents().Add(&a);
  game.GetComponents().Add(&b);
  game.GetComponents().Add(&c);
  // a and c share order 1 and keep addition order behind b (order 0), which gives b, a, c.
  game.Tick(0.01);
  EXPECT_EQ(trace, (Trace{"update b", "update a", "update c"}));

  trace.clear();
  // The new orders are used on the next tick without any re-adding: c (-3) goes first, then a and
  // b tie at 1, with a first because it was added first.
  c.mUpdateOrder = -3;
  b.mUpdateOrder = 1;  // now equal to a, which was added first
  game.Tick(0.01);
  EXPECT_EQ(trace, (Trace{"update c", "update a", "update b"}));
}

TEST(Game, RemovingDuringTheUpdatePassSkipsTheRemovedAndAddedWaitsForNextFrame) {
  mrl::Game game("Changes");
  Trace trace;
  Recorder first(game, trace, "first", 0, 0);
  Recorder removedSelf(game, trace, "self", 1, 1);
  Recorder removedByFirst(game, trace, "other", 2, 2);
  auto destroyedByFirst = std::make_unique<Recorder>(game, trace, "destroyed", 3, 3);
  Recorder late(game, trace, "late", -5, -5);
  for (mrl::GameComponent* c : std::initializer_list<mrl::GameComponent*>{&first, &removedSelf, &removedByFirst, destroyedByFirst.get()})
    game.GetComponents().Add(c);
  // During first's update, other is removed, destroyed is deleted and late is added. The trace
  // shows neither other nor destroyed is updated or drawn, and late waits for the next frame's
  // update but is drawn in this same frame.
  first.onUpdate = [&] {
    game.GetComponents().Remove(&removedByFirst);
    destroyedByFirst.reset();
    game.GetComponents().Add(&late);
  };
  // A component removing itself from inside its own update gets no draw afterwards in that frame.
  removedSelf.onUpdate = [&] { game.GetComponents().Remove(&removedSelf); };

  game.Tick(0.01);
  EXPECT_EQ(trace, (Trace{"update first", "update self", "draw late", "draw first"}));

  trace.clear();
  first.onUpdate = nullptr;
  game.Tick(0.01);
  EXPECT_EQ(trace, (Trace{"update late", "update first", "draw late", "draw first"}));
}

TEST(Game, RemovingADrawableDuringTheUpdatePassKeepsItFromBeingDrawn) {
  mrl::Game game("Drawables");
  Trace trace;
  Recorder hider(game, trace, "hider", 0, 0);
  Recorder hidden(game, trace, "hidden", 0, 1);
  game.GetComponents().Add(&hider);
  // Entered only in the drawable list, so it can be drawn but never updated.
  game.AddDrawable(&hidden);  // drawn, not updated
  hider.onUpdate = [&] { game.RemoveDrawable(&hidden); };
  game.Tick(0.01);
  EXPECT_EQ(trace, (Trace{"update hider", "draw hider"}));
}

TEST(Game, TimeScaleScalesFrameAndTotalSeconds) {
  mrl::Game game("Time");
  FrameCounter counter;
  game.AddUpdatable(&counter);
  // Scale 2 doubles each tick: 0.25 and 0.5 become 0.5 and 1.0, so the last elapsed time is 1.0
  // and the total is 1.5.
  game.mUpdateTimeScale = 2.0f;
  game.Tick(0.25);
  game.Tick(0.5);
  EXPECT_DOUBLE_EQ(game.GetGameTime().GetElapsedSeconds(), 1.0);
  EXPECT_DOUBLE_EQ(game.GetGameTime().GetTotalSeconds(), 1.5);
  EXPECT_DOUBLE_EQ(game.GetTotalGameTime(), 1.5);
  // At scale 0 the total stays at 1.5, yet updatables are still called, so the frame count reaches
  // 3.
  game.SetUpdateTimeScale(0.0f);
  game.Tick(0.5);
  EXPECT_DOUBLE_EQ(game.GetTotalGameTime(), 1.5);
  EXPECT_EQ(counter.frames, 3);

  game.SetUpdateTimeScale(1.0f);
  // RunOneFrame takes its time from the clock, so only lower bounds are checked.
  game.RunOneFrame();
  game.RunOneFrame();
  EXPECT_GE(game.GetGameTime().GetElapsedSeconds(), 0.0);
  EXPECT_GE(game.GetTotalGameTime(), 1.5);
  EXPECT_EQ(counter.frames, 5);
}

TEST(Game, RegistersItselfAsTheGameServiceAndKeepsItsName) {
  {
    mrl::Game game("Tavik");
    EXPECT_EQ(mrl::Services::Get<mrl::Game>(), &game);
    EXPECT_EQ(game.GetName(), "Tavik");
  }
  // Destroying the game removes its service entry.
  EXPECT_EQ(mrl::Services::Get<mrl::Game>(), nullptr);
}

TEST(GameComponentCollection, IgnoresNullDuplicatesAndAbsentComponentsAndCanInitialiseAtOnce) {
  mrl::Game game("Collection");
  Trace trace;
  Ticker a(game, trace, "a", 0), b(game, trace, "b", 0);
  // Null, a second add of a, and removing b while it is absent each leave the collection
  // unchanged, so its size stays 1.
  game.GetComponents().Add(nullptr);
  game.GetComponents().Add(&a);
  game.GetComponents().Add(&a);
  game.GetComponents().Remove(&b);
  EXPECT_EQ(game.GetComponents().Size(), 1u);
  game.Initialise();
  // The second argument initialises b at once, because the game was already initialised.
  game.GetComponents().Add(&b, true);
  EXPECT_EQ(trace, (Trace{"init a", "init b"}));
  game.Tick(0.01);
  EXPECT_EQ(trace, (Trace{"init a", "init b", "update a", "update b"}));
  // Once a is removed it is no longer shut down, so the last entry is b's and the trace ends at
  // five entries.
  game.GetComponents().Remove(&a);
  EXPECT_FALSE(game.GetComponents().Contains(&a));
  game.Shutdown();
  EXPECT_EQ(trace.back(), "shutdown b");
  EXPECT_EQ(trace.size(), 5u);
}

TEST(GameComponent, OutlivingItsGameIsSafe) {
  Trace trace;
  std::unique_ptr<Recorder> survivor;
  {
    mrl::Game game("Short");
    survivor = std::make_unique<Recorder>(game, trace, "survivor", 0);
    game.GetComponents().Add(survivor.get());
  }
  // The component is destroyed after its game. The case passes as long as this returns.
  survivor.reset();  // must not reach the destroyed game
  SUCCEED();
}

TEST(Stopwatch, AccumulatesWhileRunningAndClearsOnReset) {
  mrl::Stopwatch watch;
  EXPECT_EQ(watch.GetElapsed().GetSeconds(), 0.0);
  watch.Start();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  watch.Stop();
  // Elapsed time is frozen while the watch is stopped, resumes from that value on Start, and
  // returns to 0 on Reset. Restart then sets the watch running again.
  const mrl::TimeSpan stopped = watch.GetElapsed();
  EXPECT_GE(stopped.GetMilliseconds(), 5.0);
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(watch.GetElapsed(), stopped);  // stopped: no time passes
  watch.Start();
  EXPECT_GE(watch.GetElapsed(), stopped);  // resumes from the stopped time
  watch.Reset();
  EXPECT_FALSE(watch.IsRunning());
  EXPECT_EQ(watch.GetElapsed().GetSeconds(), 0.0);
  watch.Restart();
  EXPECT_TRUE(watch.IsRunning());
}

TEST(TimeSpan, ConvertsBetweenSecondsAndMilliseconds) {
  // 1.5 s is 1500 ms, 250 ms is 0.25 s, and adding 1.0 s to 0.5 s gives 1.5 s.
  EXPECT_DOUBLE_EQ(mrl::TimeSpan(1.5).GetMilliseconds(), 1500.0);
  EXPECT_DOUBLE_EQ(mrl::TimeSpan::FromMilliseconds(250).GetSeconds(), 0.25);
  EXPECT_DOUBLE_EQ((mrl::TimeSpan(1.0) + mrl::TimeSpan(0.5)).GetSeconds(), 1.5);
}

}  // namespace
