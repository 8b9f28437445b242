/*
 * Tests OCUpdateDrawHandler, which holds sets of updatables and drawables and calls them on each
 * Tick once its mEnabled and mVisible are switched on. Four probes in a std::array lie at
 * ascending addresses, so the expected call lists read a, b, c, d. Each probe writes "update
 * <name>" or "draw <name>" into a shared journal and can run a callback during its update. That
 * callback lets tests erase, destroy, insert, disable or shut down in the middle of a pass.
 * Updates come before draws within a frame, and each call list holds just one frame.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Core/OCUpdateDrawHandler.h"
#include "mrl/Game.h"

namespace {

// Records its calls into a shared journal and may act during them.
class Probe : public mrl::IUpdatable, public mrl::IDrawable {
 public:
  void Update(const mrl::GameTime&) override {
    // The journal entry is written before the callback, so a probe that erases others during its
    // update still shows up as called.
    mJournal->push_back("update " + mName);
    if (mOnUpdate) mOnUpdate();
  }
  void Draw(const mrl::GameTime&) override { mJournal->push_back("draw " + mName); }

  std::string mName;
  std::vector<std::string>* mJournal = nullptr;
  std::function<void()> mOnUpdate;
};

// A handler in a running game, and four probes in ascending address order,
// so the order of the calls is known.
class GameUpdateDrawHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mGame = std::make_unique<mrl::Game>("GameUpdateDrawHandlerTest");
    mHandler = std::make_unique<tvk::OCUpdateDrawHandler>(*mGame);
    mGame->GetComponents().Add(mHandler.get());
    mGame->Initialise();
    // Names go by array index, which matches address order.
    const char* names[] = {"a", "b", "c", "d"};
    for (size_t i = 0; i < mProbes.size(); ++i) {
      mProbes[i].mName = names[i];
      mProbes[i].mJournal = &mJournal;
    }
  }
  void TearDown() override {
    mHandler.reset();
    mGame.reset();
  }

  // The handler starts switched off, as the first test shows. Both flags are needed here: mEnabled
  // for updates and mVisible for draws.
  void Enable() { mHandler->mEnabled = mHandler->mVisible = true; }
  // Clearing the journal first makes the result hold only this frame's calls.
  std::vector<std::string> Frame() {
    mJournal.clear();
    mGame->Tick(1.0 / 60.0);
    return mJournal;
  }
  Probe& P(size_t index) { return mProbes[index]; }

  std::unique_ptr<mrl::Game> mGame;
  std::unique_ptr<tvk::OCUpdateDrawHandler> mHandler;
  std::array<Probe, 4> mProbes;
  std::vector<std::string> mJournal;
};

using Calls = std::vector<std::string>;

TEST_F(GameUpdateDrawHandlerTest, UntilSwitchedOnItRunsNothingAndThenRunsEveryoneRegisteredMeanwhile) {
  mHandler->InsertUpdatable(&P(0));
  EXPECT_EQ(Frame(), Calls{});
  mHandler->InsertUpdatable(&P(2));
  mHandler->InsertDrawable(&P(1));
  EXPECT_EQ(Frame(), Calls{});
  Enable();
  // Everything inserted while the handler was off is called once it is on: the updates a and c,
  // then the draw b.
  EXPECT_EQ(Frame(), (Calls{"update a", "update c", "draw b"}));
}

TEST_F(GameUpdateDrawHandlerTest, CallsInAscendingAddressOrderWhateverTheUpdateOrder) {
  Enable();
  P(0).mUpdateOrder = 50;
  P(3).mUpdateOrder = -50;
  // Both the insertion order and mUpdateOrder go against the address order, yet the calls still
  // follow the addresses.
  for (size_t i : {3, 1, 0, 2}) mHandler->InsertUpdatable(&P(i));
  EXPECT_EQ(Frame(), (Calls{"update a", "update b", "update c", "update d"}));
}

TEST_F(GameUpdateDrawHandlerTest, ADisabledUpdatableOrHiddenDrawableStaysRegisteredAndIsSkipped) {
  Enable();
  mHandler->InsertUpdatable(&P(0));
  mHandler->InsertDrawable(&P(1));
  P(0).mEnabled = false;
  P(1).mVisible = false;
  EXPECT_EQ(Frame(), Calls{});
  EXPECT_EQ(Frame(), Calls{});
  P(0).mEnabled = true;
  P(1).mVisible = true;
  EXPECT_EQ(Frame(), (Calls{"update a", "draw b"}));
}

TEST_F(GameUpdateDrawHandlerTest, InsertingTwiceOrErasingAnAbsentEntryChangesNothing) {
  Enable();
  mHandler->InsertUpdatable(&P(0));
  mHandler->InsertUpdatable(&P(0));
  mHandler->EraseUpdatable(&P(1));
  mHandler->EraseDrawable(&P(1));
  // The second insert of the same pointer adds nothing to the set.
  EXPECT_EQ(mHandler->mUpdatables.size(), 1u);
  EXPECT_EQ(Frame(), Calls{"update a"});
}

TEST_F(GameUpdateDrawHandlerTest, AnUpdatableErasedDuringThePassIsNotCalledAfterwards) {
  Enable();
  for (size_t i = 0; i < 4; ++i) mHandler->InsertUpdatable(&P(i));
  // a erases c through the handler, b erases d from the set directly.
  P(0).mOnUpdate = [this] { mHandler->EraseUpdatable(&P(2)); };
  // The pass notices both kinds of erasure: c through EraseUpdatable and d straight from the set.
  // Neither is called, in this frame or the next.
  P(1).mOnUpdate = [this] { mHandler->mUpdatables.erase(&P(3)); };
  EXPECT_EQ(Frame(), (Calls{"update a", "update b"}));
  EXPECT_EQ(Frame(), (Calls{"update a", "update b"}));
}

TEST_F(GameUpdateDrawHandlerTest, AnUpdatableDestroyedDuringThePassIsNotCalled) {
  Enable();
  auto doomed = std::make_unique<Probe>();
  doomed->mName = "doomed";
  doomed->mJournal = &mJournal;
  // Whatever its address, the doomed one is erased by whichever runs first.
  mHandler->InsertUpdatable(doomed.get());
  mHandler->InsertUpdatable(&P(0));
  // Whichever of the two runs first erases the other, and P(0) also destroys doomed. Either way
  // exactly one update reaches the journal.
  P(0).mOnUpdate = [&] {
    if (!doomed) return;
    mHandler->EraseUpdatable(doomed.get());
    doomed.reset();
  };
  doomed->mOnUpdate = [this] { mHandler->EraseUpdatable(&P(0)); };
  const Calls calls = Frame();
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(GameUpdateDrawHandlerTest, OneRegisteredDuringThePassWaitsForTheNextFrame) {
  Enable();
  mHandler->InsertUpdatable(&P(1));
  // One insert comes before b in address order and one after it. Neither is called in the current
  // pass; both are called from the next frame on.
  P(1).mOnUpdate = [this] {
    mHandler->InsertUpdatable(&P(0));
    mHandler->InsertUpdatable(&P(3));
  };
  EXPECT_EQ(Frame(), Calls{"update b"});
  P(1).mOnUpdate = nullptr;
  EXPECT_EQ(Frame(), (Calls{"update a", "update b", "update d"}));
}

TEST_F(GameUpdateDrawHandlerTest, OneDisabledDuringThePassIsStillCalledInThatPass) {
  Enable();
  mHandler->InsertUpdatable(&P(0));
  mHandler->InsertUpdatable(&P(1));
  // Clearing b's enabled flag during the pass doesn't stop b's call in that pass; it only takes
  // effect from the next frame.
  P(0).mOnUpdate = [this] { P(1).mEnabled = false; };
  EXPECT_EQ(Frame(), (Calls{"update a", "update b"}));
  EXPECT_EQ(Frame(), Calls{"update a"});
}

TEST_F(GameUpdateDrawHandlerTest, ShutdownEmptiesBothSetsAndStopsAPassUnderWay) {
  Enable();
  for (size_t i = 0; i < 4; ++i) {
    mHandler->InsertUpdatable(&P(i));
    mHandler->InsertDrawable(&P(i));
  }
  // Shutdown during b's update ends the pass: c and d are not updated, no draws happen, and both
  // sets are empty afterwards.
  P(1).mOnUpdate = [this] { mHandler->Shutdown(); };
  EXPECT_EQ(Frame(), (Calls{"update a", "update b"}));
  EXPECT_TRUE(mHandler->mUpdatables.empty());
  EXPECT_TRUE(mHandler->mDrawables.empty());
}

}  // namespace
