// The keyboard manager driven through the game window's key events: clicks,
// held keys, releases, modifier masks and the filter layers.
#include <gtest/gtest.h>

#include <stdexcept>

#include "InputTestSupport.h"
#include "mrl/Assert.h"
#include "mrl/Game.h"
#include "mrl/Services.h"

namespace {

using inputtest::Lines;
using namespace vlm::Key;

class KeyboardTest : public inputtest::InputTest {
 protected:
  void Press(Code code) { Window().OnKeyDown.Fire(code); }
  void Release(Code code) { Window().OnKeyUp.Fire(code); }
};

TEST_F(KeyboardTest, PressHoldAndReleaseGiveOneClickADownEachFrameAndOneUp) {
  Press(A);
  Press(A);  // auto-repeat
  Press(A);
  EXPECT_TRUE(Keyboard().IsKeyDown(A));
  Frame();
  Press(A);
  Frame();
  Release(A);
  Frame();
  EXPECT_EQ(Take(), (Lines{"M Click 97 0", "M Down 97 0", "M Down 97 0", "M Up 97 0"}));
  EXPECT_FALSE(Keyboard().IsKeyDown(A));
}

TEST_F(KeyboardTest, ModifierMasksFollowTheKeysHeldAtEachEvent) {
  struct Case {
    const char* what;
    std::vector<Code> held;  // pressed in order before the key
    Code key;
    mrl::Uint16 clickMask;
    mrl::Uint16 upMask;  // released with the others still held
  };
  const Case cases[] = {
      {"Ctrl+R", {LCtrl}, R, 4, 4},
      {"right Ctrl alone counts itself", {}, RCtrl, 4, 0},
      {"left Ctrl alone counts itself", {}, LCtrl, 4, 0},
      {"Shift goes up without itself", {}, LShift, 1, 0},
      {"other Shift still held", {RShift}, LShift, 1, 1},
      {"Alt", {}, RAlt, 2, 0},
      {"all three", {LShift, RAlt, RCtrl}, X, 7, 7},
      {"no modifier", {}, Space, 0, 0},
  };
  for (const Case& c : cases) {
    for (Code code : c.held) Press(code);
    Take();
    Press(c.key);
    Release(c.key);
    EXPECT_EQ(Take(), (Lines{"M Click " + std::to_string(c.key) + " " + std::to_string(c.clickMask),
                             "M Up " + std::to_string(c.key) + " " + std::to_string(c.upMask)}))
        << c.what;
    for (Code code : c.held) Release(code);
    Take();
  }
}

TEST_F(KeyboardTest, LostFocusReleasesEveryHeldKeyInAscendingOrderWithItsMask) {
  for (Code code : {RCtrl, Z, LShift, A}) Press(code);
  Take();
  Window().OnLostFocus.Fire();
  // Each key goes up with the mask as it stood while it was still held.
  EXPECT_EQ(Take(), (Lines{"M Up 97 5", "M Up 122 5", "M Up 258 5", "M Up 261 4"}));
  for (Code code : {RCtrl, Z, LShift, A}) EXPECT_FALSE(Keyboard().IsKeyDown(code));
  Frame();
  EXPECT_EQ(Take(), Lines{});
}

TEST_F(KeyboardTest, OnlyTheTopmostActiveLayerHearsAfterTheManager) {
  Keyboard().GetFilter().Set(vlm::FILTER_GAME, true);
  Keyboard().GetFilter().Set(vlm::FILTER_UI, true);
  Press(A);
  Window().OnKeyChar.Fire(97);
  Frame();
  Release(A);
  EXPECT_EQ(Take(), (Lines{"M Click 97 0", "L2 Click 97 0", "M Char 97", "L2 Char 97", "M Down 97 0",
                           "L2 Down 97 0", "M Up 97 0", "L2 Up 97 0"}));

  Keyboard().GetFilter().Set(vlm::FILTER_LOADING, true);
  Press(B);
  Keyboard().GetFilter().Set(vlm::FILTER_LOADING, false);
  Keyboard().GetFilter().Set(vlm::FILTER_UI, false);
  Release(B);
  EXPECT_EQ(Take(), (Lines{"M Click 98 0", "L3 Click 98 0", "M Up 98 0", "L0 Up 98 0"}));
}

TEST_F(KeyboardTest, ALayerSwitchedOffWithKeysHeldHearsThemGoUpOnceAtTheNextUpdate) {
  vlm::KeyboardManager::Filter& filter = Keyboard().GetFilter();
  filter.Set(vlm::FILTER_GAME, true);
  filter.Set(vlm::FILTER_UI, true);
  Press(LShift);
  Press(A);
  Frame();
  Take();

  filter.Set(vlm::FILTER_UI, false);
  Press(B);  // the game layer is the target from the next event on
  EXPECT_EQ(Take(), (Lines{"M Click 98 1", "L0 Click 98 1"}));
  Frame();
  EXPECT_EQ(Take(), (Lines{"M Down 97 1", "L2 Up 97 1", "L0 Down 97 1", "M Down 98 1", "L2 Up 98 1",
                           "L0 Down 98 1", "M Down 258 1", "L2 Up 258 1", "L0 Down 258 1"}));
  Frame();
  EXPECT_EQ(Take(), (Lines{"M Down 97 1", "L0 Down 97 1", "M Down 98 1", "L0 Down 98 1", "M Down 258 1",
                           "L0 Down 258 1"}));

  // Off and on again between two updates: the layer never missed anything.
  filter.Set(vlm::FILTER_GAME, false);
  filter.Set(vlm::FILTER_GAME, true);
  Frame();
  EXPECT_EQ(Take().size(), 6u);
}

TEST_F(KeyboardTest, WithoutAnActiveLayerOnlyTheManagerHears) {
  Press(Escape);
  Frame();
  Release(Escape);
  Window().OnKeyChar.Fire(27);
  EXPECT_EQ(Take(), (Lines{"M Click 256 0", "M Down 256 0", "M Up 256 0", "M Char 27"}));

  // A stack without layers at all behaves alike.
  Keyboard().GetFilter().Resize(0);
  Press(Escape);
  Frame();
  EXPECT_EQ(Take(), (Lines{"M Click 256 0", "M Down 256 0"}));
}

TEST_F(KeyboardTest, AKeyNeverSeenGoingDownStillGoesUp) {
  Keyboard().GetFilter().Set(vlm::FILTER_CUTSCENE, true);
  Release(F5);
  EXPECT_EQ(Take(), (Lines{"M Up 309 0", "L1 Up 309 0"}));
}

// A listener of the manager may switch layers: the layer is chosen after
// the manager's listeners have run, for every event anew.
class LayerSwitcher {
 public:
  explicit LayerSwitcher(vlm::KeyboardManager& keyboard) : mKeyboard(keyboard) {}
  void OnClick(Code, mrl::Uint16) { mKeyboard.GetFilter().Set(vlm::FILTER_UI, true); }
  void DropLayers(Code, mrl::Uint16) { mKeyboard.GetFilter().Resize(0); }

 private:
  vlm::KeyboardManager& mKeyboard;
};

TEST_F(KeyboardTest, TheLayerIsChosenAfterTheManagersListenersForEachEvent) {
  LayerSwitcher switcher(Keyboard());
  Keyboard().GetFilter().Set(vlm::FILTER_GAME, true);
  Keyboard().OnKeyClick.Add<LayerSwitcher, &LayerSwitcher::OnClick>(&switcher);
  Press(Q);
  EXPECT_EQ(Take(), (Lines{"M Click 113 0", "L2 Click 113 0"}));
  Keyboard().OnKeyClick.Remove<LayerSwitcher, &LayerSwitcher::OnClick>(&switcher);

  // A layer listener dropping the whole stack while its own block fires.
  Keyboard().GetFilter().GetEvents(vlm::FILTER_UI)->OnKeyDown.Add<LayerSwitcher, &LayerSwitcher::DropLayers>(
      &switcher);
  Frame();
  EXPECT_EQ(Take(), (Lines{"M Down 113 0", "L2 Down 113 0"}));
  EXPECT_EQ(Keyboard().GetFilter().Size(), 0u);
}

TEST_F(KeyboardTest, CodesOutsideTheKeysAreRejected) {
  EXPECT_THROW(Keyboard().IsKeyDown(static_cast<Code>(Count)), std::out_of_range);
  EXPECT_THROW(Keyboard().IsKeyDown(static_cast<Code>(-1)), std::out_of_range);
  try {
    Keyboard().IsKeyDown(static_cast<Code>(1000));
  } catch (const std::out_of_range& error) {
    EXPECT_STREQ(error.what(), "invalid bitset<N> position");
  }
  EXPECT_FALSE(Keyboard().IsKeyDown(Pause));
  EXPECT_FALSE(Keyboard().IsKeyDown(NoKey));

  // From the window such a code is logged and dropped, not thrown through
  // the window's event.
  Press(static_cast<Code>(Count));
  Release(static_cast<Code>(-5));
  EXPECT_EQ(Take(), Lines{});
  EXPECT_TRUE(mMessages->Contains("unknown key code 321", mrl::LOG_ERROR));
  EXPECT_TRUE(mMessages->Contains("unknown key code -5", mrl::LOG_ERROR));
  EXPECT_EQ(Window().OnKeyDown.GetFiringIndex(), -1);
}

TEST_F(KeyboardTest, ShutdownLeavesTheWindowsEvents) {
  EXPECT_TRUE(mMessages->Contains("Initialising keyboard manager."));
  EXPECT_EQ(Window().OnKeyDown.Size(), 1u);
  EXPECT_EQ(Window().OnLostFocus.Size(), 2u);  // the mouse manager listens too
  Keyboard().Shutdown();
  EXPECT_TRUE(mMessages->Contains("Shutting down keyboard manager."));
  EXPECT_EQ(Window().OnKeyDown.Size(), 0u);
  EXPECT_EQ(Window().OnKeyUp.Size(), 0u);
  EXPECT_EQ(Window().OnKeyChar.Size(), 0u);
  EXPECT_EQ(Window().OnLostFocus.Size(), 1u);
  Press(A);
  EXPECT_EQ(Take(), Lines{});

  // A second shutdown has no window left and does nothing.
  mMessages->Clear();
  Keyboard().Shutdown();
  EXPECT_FALSE(mMessages->Contains("Shutting down keyboard manager."));
  Keyboard().Initialise();  // the fixture shuts it down again
}

TEST(KeyboardWithoutWindow, InitialiseReportsTheMissingWindowAndGoesOn) {
  ASSERT_EQ(mrl::Services::Get<vlm::GameWindow>(), nullptr);
  mrl::Game game("NoWindow");
  vlm::KeyboardManager keyboard(game);
  const int asserts = mrl::GetAssertCount();
  keyboard.Initialise();
  EXPECT_EQ(mrl::GetAssertCount(), asserts + 1);
  keyboard.OnWindowKeyDown(A);
  EXPECT_TRUE(keyboard.IsKeyDown(A));
  keyboard.Update(mrl::GameTime{});
  keyboard.Shutdown();
}

}  // namespace
