// The mouse manager driven through the game window's pointer events:
// movement, drags, clicks, held buttons, double clicks, wheel, leaving the
// window and the filter layers.
#include <gtest/gtest.h>

#include <stdexcept>

#include "InputTestSupport.h"
#include "mrl/Assert.h"
#include "mrl/Game.h"
#include "mrl/Services.h"

namespace {

using inputtest::Lines;
using vlm::Mouse::Button;

// Each helper fires the window event the mouse manager listens to, so the manager is driven as a
// window would drive it, and every line it and its layers produce is collected for Take.
class MouseTest : public inputtest::InputTest {
 protected:
  void MoveTo(int x, int y) { Window().OnMouseMove.Fire(x, y); }
  void Press(int x, int y, Button button) { Window().OnMouseDown.Fire(x, y, button); }
  void Release(int x, int y, Button button) { Window().OnMouseUp.Fire(x, y, button); }
};

TEST_F(MouseTest, MovesReportTheirDeltaAndDragEveryHeldButton) {
  MoveTo(10, 20);
  MoveTo(10, 20);  // no change: nothing
  MoveTo(7, 25);
  // The first move reports a delta equal to its own position, so the pointer starts at 0,0. Moving
  // to the same 10,20 again adds no line, and 7,25 then gives the delta -3,5.
  EXPECT_EQ(Take(), (Lines{"M Move 10,20 10,20", "M Move 7,25 -3,5"}));
  EXPECT_EQ(Mouse().GetPosition(), (vlm::MouseManager::Position{7, 25}));

  Press(7, 25, vlm::Mouse::Right);
  Press(7, 25, vlm::Mouse::Left);
  Take();
  MoveTo(9, 24);
  // After the single Move, each held button gets its own Drag with the same delta. They come in
  // ascending button value, Left 1 before Right 2, even though Right was pressed first.
  EXPECT_EQ(Take(), (Lines{"M Move 9,24 2,-1", "M Drag 9,24 2,-1 1", "M Drag 9,24 2,-1 2"}));
  EXPECT_EQ(*Mouse().GetPositionPtr(), Mouse().GetPositionCopy());
}

TEST_F(MouseTest, PressHoldAndReleaseGiveOneClickADownEachFrameAndOneUp) {
  MoveTo(30, 40);
  Take();
  Press(30, 40, vlm::Mouse::Middle);
  Press(30, 40, vlm::Mouse::Middle);  // already held: stays held, clicks again
  EXPECT_TRUE(Mouse().IsButtonDown(vlm::Mouse::Middle));
  Frame();
  MoveTo(31, 41);
  Frame();
  Release(32, 42, vlm::Mouse::Middle);
  Release(32, 42, vlm::Mouse::Middle);  // not held any more: nothing
  Frame();
  // The repeated press gives two Clicks but only one Down per frame. The Up carries the release
  // position 32,42. The third Frame adds no Down because the button is no longer held, and the
  // second release adds nothing.
  EXPECT_EQ(Take(), (Lines{"M Click 30,40 3", "M Click 30,40 3", "M Down 30,40 3", "M Move 31,41 1,1",
                           "M Drag 31,41 1,1 3", "M Down 31,41 3", "M Up 32,42 3"}));
  EXPECT_FALSE(Mouse().IsButtonDown(vlm::Mouse::Middle));
}

TEST_F(MouseTest, ADoubleClickGivesClickUpDoubleClickAndASilentUp) {
  // The second press of a double click arrives as the double click itself.
  Press(7, 8, vlm::Mouse::Left);
  Release(7, 8, vlm::Mouse::Left);
  Window().OnMouseDblClick.Fire(7, 8, vlm::Mouse::Left);
  EXPECT_FALSE(Mouse().IsButtonDown(vlm::Mouse::Left));
  Release(7, 8, vlm::Mouse::Left);
  Frame();
  // The Frame logs no Down because the double click leaves the button up. The release that follows
  // it produces no line.
  EXPECT_EQ(Take(), (Lines{"M Click 7,8 1", "M Up 7,8 1", "M DblClick 7,8 1"}));
}

TEST_F(MouseTest, LeavingWithButtonsHeldReleasesThemAtTheLastPositionInside) {
  MoveTo(50, 60);
  Press(50, 60, vlm::Mouse::XButton2);
  Press(50, 60, vlm::Mouse::Left);
  Take();
  Window().OnMouseLeave.Fire();
  // The Ups come in ascending button value, Left 1 then XButton2 5, both at 50,60, although the
  // presses came in the opposite order.
  EXPECT_EQ(Take(), (Lines{"M Up 50,60 1", "M Up 50,60 5"}));
  Release(900, 900, vlm::Mouse::Left);  // released outside: nothing more
  Frame();
  EXPECT_EQ(Take(), Lines{});
  Window().OnMouseLeave.Fire();
  EXPECT_EQ(Take(), Lines{});
}

TEST_F(MouseTest, WheelNotchesPassThrough) {
  Mouse().GetFilter().Set(vlm::FILTER_GAME, true);
  Window().OnMouseWheel.Fire(-2);
  Window().OnMouseWheel.Fire(1);
  // Negative and positive notches reach the manager and the game layer unchanged, one line each
  // per event.
  EXPECT_EQ(Take(), (Lines{"M Wheel -2", "L0 Wheel -2", "M Wheel 1", "L0 Wheel 1"}));
}

TEST_F(MouseTest, OnlyTheTopmostActiveLayerHearsAndASwitchedOffLayerGetsOneUp) {
  vlm::MouseManager::Filter& filter = Mouse().GetFilter();
  filter.Set(vlm::FILTER_GAME, true);
  filter.Set(vlm::FILTER_UI, true);
  MoveTo(3, 4);
  Press(3, 4, vlm::Mouse::Left);
  MoveTo(5, 4);
  Window().OnMouseDblClick.Fire(5, 4, vlm::Mouse::Right);
  Frame();
  // Each manager line is followed at once by the same line for the UI layer L2, and the game layer
  // L0 hears nothing while UI is on. The Right double click leaves Right unheld, so the Frame
  // gives only Left's Down.
  EXPECT_EQ(Take(), (Lines{"M Move 3,4 3,4", "L2 Move 3,4 3,4", "M Click 3,4 1", "L2 Click 3,4 1",
                           "M Move 5,4 2,0", "L2 Move 5,4 2,0", "M Drag 5,4 2,0 1", "L2 Drag 5,4 2,0 1",
                           "M DblClick 5,4 2", "L2 DblClick 5,4 2", "M Down 5,4 1", "L2 Down 5,4 1"}));

  // The pointer leaves the UI with the button held.
  filter.Set(vlm::FILTER_UI, false);
  Frame();
  // At the first update after UI goes off, the held Left reaches L2 once as an Up at the current
  // position 5,4. The game layer L0 then takes over with a Down in the same frame.
  EXPECT_EQ(Take(), (Lines{"M Down 5,4 1", "L2 Up 5,4 1", "L0 Down 5,4 1"}));
  Frame();
  Release(5, 4, vlm::Mouse::Left);
  // From the next frame on, only the manager and L0 hear the held button and its release.
  EXPECT_EQ(Take(), (Lines{"M Down 5,4 1", "L0 Down 5,4 1", "M Up 5,4 1", "L0 Up 5,4 1"}));

  // A layer switched off with nothing held hears nothing.
  filter.Set(vlm::FILTER_GAME, false);
  Frame();
  // After the release nothing is held, so there is neither a Down for the manager nor an Up for
  // the switched-off game layer.
  EXPECT_EQ(Take(), Lines{});
}

TEST_F(MouseTest, ButtonsOutsideTheRangeAreRejected) {
  // Values 6 and -1 lie outside the held-button set and throw. NoButton and XButton2 are in range
  // and simply read as not held.
  EXPECT_THROW(Mouse().IsButtonDown(static_cast<Button>(6)), std::out_of_range);
  EXPECT_THROW(Mouse().IsButtonDown(static_cast<Button>(-1)), std::out_of_range);
  EXPECT_FALSE(Mouse().IsButtonDown(vlm::Mouse::NoButton));
  EXPECT_FALSE(Mouse().IsButtonDown(vlm::Mouse::XButton2));

  // Out-of-range buttons coming from the window are logged and dropped, and a NoButton press holds
  // nothing. A firing index of -1 shows the window's event is not left mid-fire.
  Press(1, 1, static_cast<Button>(6));
  Press(1, 1, vlm::Mouse::NoButton);
  Release(1, 1, static_cast<Button>(9));
  Frame();
  EXPECT_EQ(Take(), Lines{});
  EXPECT_TRUE(mMessages->Contains("unknown button 6", mrl::LOG_ERROR));
  EXPECT_FALSE(Mouse().IsButtonDown(vlm::Mouse::NoButton));
  EXPECT_EQ(Window().OnMouseDown.GetFiringIndex(), -1);
}

TEST_F(MouseTest, ShutdownLeavesTheWindowsEvents) {
  EXPECT_TRUE(mMessages->Contains("Initialising mouse manager."));
  Mouse().Shutdown();
  EXPECT_TRUE(mMessages->Contains("Shutting down mouse manager."));
  EXPECT_EQ(Window().OnMouseMove.Size(), 0u);
  EXPECT_EQ(Window().OnMouseDown.Size(), 0u);
  EXPECT_EQ(Window().OnMouseUp.Size(), 0u);
  EXPECT_EQ(Window().OnMouseDblClick.Size(), 0u);
  EXPECT_EQ(Window().OnMouseWheel.Size(), 0u);
  EXPECT_EQ(Window().OnMouseLeave.Size(), 0u);
  EXPECT_EQ(Window().OnGainedFocus.Size(), 0u);
  EXPECT_EQ(Window().OnLostFocus.Size(), 1u);  // the keyboard manager's
  MoveTo(1, 1);
  EXPECT_EQ(Take(), Lines{});
  Mouse().Initialise();  // the fixture shuts it down again
}

TEST(MouseWithoutWindow, InitialiseReportsTheMissingWindowAndCursorCallsDoNothing) {
  ASSERT_EQ(mrl::Services::Get<vlm::GameWindow>(), nullptr);
  mrl::Game game("NoWindow");
  vlm::MouseManager mouse(game);
  const int asserts = mrl::GetAssertCount();
  mouse.Initialise();
  // Initialising without a GameWindow service raises exactly one assert and carries on. The clip
  // and lock states are still recorded, while the cursor calls have no window to act on.
  EXPECT_EQ(mrl::GetAssertCount(), asserts + 1);
  mouse.ClipCursor(true);
  EXPECT_TRUE(mouse.GetClipCursor());
  mouse.LockMouse(false);
  EXPECT_TRUE(mouse.IsLocked());
  EXPECT_FALSE(mouse.IsCursorShown());
  mouse.UnlockMouse();
  mouse.SetCursor(nullptr);
  mouse.CenterCursorPosition();
  mouse.Shutdown();
}

}  // namespace
