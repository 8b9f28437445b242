/*
 * Tests PauseSystem, which keeps one count per bit. Every set switches the bit's game part off,
 * and the part comes back on only when the matching unsets bring the count back to zero. The
 * fixture uses the services a ProjectGame registers, plus two bools registered as script-state
 * running flags. Parts lists, for each of the six bits, how to read whether that part runs and how
 * to force it on or off. Each test can then loop over all six parts, covering isolation of bits,
 * nesting, unbalanced unsets, reset, masks outside the six bits, parts switched by other code, and
 * services that are absent.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Core/OCUpdateDrawHandler.h"
#include "Core/PauseSystem.h"
#include "Core/ProjectGame.h"
#include "Core/ScriptedEventSystem.h"
#include "Graphics/SceneManager.h"
#include "Physics/PhysicsManager.h"
#include "Tools/MessageManager.h"
#include "mrl/Services.h"

namespace {

// One part the pause system switches: how to read it and how to force it.
struct Part {
  const char* name;
  // A mask value, as set and unset take it, not a bit index.
  unsigned int bit;
  // Reports whether the part is running.
  std::function<bool()> isOn;
  // Switches the part directly, the way other code might, without going through the counts.
  std::function<void(bool)> force;
};

// The game's own services, with two script-run states' running flags.
class GamePauseSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mGame, a member built before SetUp, has registered the services this fetches.
    mPause = mrl::Services::Get<tvk::PauseSystem>();
    ASSERT_NE(mPause, nullptr);
    // The static list must be cleared in TearDown, because it points at this fixture's members,
    // which die with the fixture.
    tvk::PauseSystem::ScriptStateRunningFlags() = {&mStateA, &mStateB};
    // Start from everything on, as after a level has loaded.
    mPause->reset();
  }
  void TearDown() override { tvk::PauseSystem::ScriptStateRunningFlags().clear(); }

  // Assumes the service is registered, which the ProjectGame member provides.
  static tvk::OCUpdateDrawHandler& Handler() { return *mrl::Services::Get<tvk::OCUpdateDrawHandler>(); }

  std::vector<Part> Parts() {
    return {
        {"objects", tvk::PauseSystem::OBJECTS, [] { return Handler().mEnabled && Handler().mVisible; },
         [](bool on) { Handler().mEnabled = Handler().mVisible = on; }},
        {"physics", tvk::PauseSystem::PHYSICS, [] { return mrl::Services::Get<tvk::PhysicsManager>()->mEnabled; },
         [](bool on) { mrl::Services::Get<tvk::PhysicsManager>()->mEnabled = on; }},
        {"animations", tvk::PauseSystem::ANIMATIONS,
         [] { return mrl::Services::Get<tvk::SceneManager>()->mRunAnimations; },
         [](bool on) { mrl::Services::Get<tvk::SceneManager>()->mRunAnimations = on; }},
        {"messages", tvk::PauseSystem::MESSAGES, [] { return mrl::Services::Get<tvk::MessageManager>()->mEnabled; },
         [](bool on) { mrl::Services::Get<tvk::MessageManager>()->mEnabled = on; }},
        {"scripted events", tvk::PauseSystem::SCRIPTED_EVENTS,
         [] { return mrl::Services::Get<tvk::ScriptedEventSystem>()->mEnabled; },
         [](bool on) { mrl::Services::Get<tvk::ScriptedEventSystem>()->mEnabled = on; }},
        {"script states", tvk::PauseSystem::SCRIPT_STATES, [this] { return mStateA && mStateB; },
         [this](bool on) { mStateA = mStateB = on; }},
    };
  }

  tvk::ProjectGame mGame;
  tvk::PauseSystem* mPause = nullptr;
  bool mStateA = true;
  bool mStateB = true;
};

TEST_F(GamePauseSystemTest, EachBitSwitchesOnlyItsOwnPart) {
  const std::vector<Part> parts = Parts();
  for (const Part& part : parts) {
    SCOPED_TRACE(part.name);
    mPause->set(part.bit);
    // With one bit set, only that bit's part is off and the other five stay on.
    for (const Part& other : parts) EXPECT_EQ(other.isOn(), &other == &part ? false : true) << other.name;
    mPause->unset(part.bit);
    for (const Part& other : parts) EXPECT_TRUE(other.isOn()) << other.name;
  }
}

TEST_F(GamePauseSystemTest, APartComesBackOnlyWhenEverySetHasBeenUnset) {
  for (const Part& part : Parts()) {
    SCOPED_TRACE(part.name);
    mPause->set(part.bit);
    // The count goes to 2, so the first unset brings it to 1 and the part stays off.
    mPause->set(part.bit);
    mPause->unset(part.bit);
    EXPECT_FALSE(part.isOn());
    mPause->unset(part.bit);
    EXPECT_TRUE(part.isOn());
  }
}

TEST_F(GamePauseSystemTest, AnUnsetWithoutASetLeavesTheCountAtZeroAndThePartAsItIs) {
  for (const Part& part : Parts()) {
    SCOPED_TRACE(part.name);
    part.force(false);  // switched off by other code
    // An unset at count 0 leaves the count at 0 and doesn't switch the part back on.
    mPause->unset(part.bit);
    EXPECT_FALSE(part.isOn());
    // One set and one unset now balance: the count did not go below zero.
    mPause->set(part.bit);
    mPause->unset(part.bit);
    EXPECT_TRUE(part.isOn());
  }
  for (int bit = 0; bit < tvk::PauseSystem::sBitCount; ++bit) EXPECT_EQ(mPause->GetCount(bit), 0);
}

TEST_F(GamePauseSystemTest, ResetAfterSettingEveryBitSwitchesEverythingOnAtOnce) {
  // Setting every bit twice gives each a count of 2, and the single reset below clears them all at
  // once.
  mPause->set(tvk::PauseSystem::ALL_SYSTEMS);
  mPause->set(tvk::PauseSystem::ALL_SYSTEMS);
  for (const Part& part : Parts()) EXPECT_FALSE(part.isOn()) << part.name;
  mPause->reset();
  for (const Part& part : Parts()) EXPECT_TRUE(part.isOn()) << part.name;
  for (int bit = 0; bit < tvk::PauseSystem::sBitCount; ++bit) EXPECT_EQ(mPause->GetCount(bit), 0);
}

TEST_F(GamePauseSystemTest, AnEmptyMaskAndBitsAboveTheSixthDoNothing) {
  // 64 is bit 6, the first above the six parts; 0x80000000 is the top bit. Neither touches a part
  // or a count.
  for (unsigned int mask : {0u, 64u, 0x80000000u}) {
    SCOPED_TRACE(mask);
    mPause->set(mask);
    for (const Part& part : Parts()) EXPECT_TRUE(part.isOn()) << part.name;
    mPause->unset(mask);
    for (const Part& part : Parts()) EXPECT_TRUE(part.isOn()) << part.name;
    for (int bit = 0; bit < tvk::PauseSystem::sBitCount; ++bit) EXPECT_EQ(mPause->GetCount(bit), 0);
  }
}

TEST_F(GamePauseSystemTest, ASetSwitchesAPartOffAgainThatOtherCodeSwitchedOn) {
  for (const Part& part : Parts()) {
    SCOPED_TRACE(part.name);
    mPause->set(part.bit);
    // The part is switched on behind the pause system's back. The next set switches it off again
    // and raises the count to 2, so two unsets are needed.
    part.force(true);  // a script sets "enabled" directly
    EXPECT_TRUE(part.isOn());
    mPause->set(part.bit);
    EXPECT_FALSE(part.isOn());
    mPause->unset(part.bit);
    EXPECT_FALSE(part.isOn());
    mPause->unset(part.bit);
    EXPECT_TRUE(part.isOn());
  }
}

TEST_F(GamePauseSystemTest, TheLastUnsetOfTheStatesBitSetsEveryStateRunningEvenOnesStoppedElsewhere) {
  mPause->set(tvk::PauseSystem::SCRIPT_STATES);
  EXPECT_FALSE(mStateA);
  EXPECT_FALSE(mStateB);
  // The last unset sets every registered flag to true, even ones that were stopped elsewhere.
  mPause->unset(tvk::PauseSystem::SCRIPT_STATES);
  EXPECT_TRUE(mStateA);
  EXPECT_TRUE(mStateB);
}

TEST_F(GamePauseSystemTest, TheScriptMaskConstantsSpareWhatTheirNamesSay) {
  mPause->set(tvk::PauseSystem::ALL_EXCEPT_ANIM);
  // ALL_EXCEPT_ANIM leaves only animations running.
  for (const Part& part : Parts()) EXPECT_EQ(part.isOn(), part.bit == tvk::PauseSystem::ANIMATIONS) << part.name;
  mPause->reset();
  mPause->set(tvk::PauseSystem::ALL_EXCEPT_STATES);
  // ALL_EXCEPT_STATES leaves only the script states running.
  for (const Part& part : Parts()) EXPECT_EQ(part.isOn(), part.bit == tvk::PauseSystem::SCRIPT_STATES) << part.name;
}

TEST(GamePauseSystemAlone, PartsWhoseServicesAreAbsentAreSkipped) {
  // Outside the fixture, no game is running, so no part services are registered.
  ASSERT_EQ(mrl::Services::Get<tvk::OCUpdateDrawHandler>(), nullptr);
  tvk::PauseSystem pause;
  pause.set(tvk::PauseSystem::ALL_SYSTEMS);
  // GetCount takes a bit index, from 0 to 5, not a mask. Counts still rise even though no part can
  // be switched.
  EXPECT_EQ(pause.GetCount(0), 1);
  EXPECT_EQ(pause.GetCount(5), 1);
  pause.unset(tvk::PauseSystem::ALL_SYSTEMS);
  pause.reset();
  EXPECT_EQ(pause.GetCount(0), 0);
}

}  // namespace
