// The managers inside a running shell game with its window open: input
// from the desktop reaching them through the window, and the pointer
// operations that go through the window's back end (lock, clip, show,
// hide, cursor replacement) and follow the window's focus.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "InputTestSupport.h"
#include "mrl/FileSystem.h"
#include "mrl/Services.h"
#include "vlm/Core/DesktopPlatformWindow.h"
#include "vlm/Core/Platform/Cursor.h"
#include "vlm/Core/Platform/NativeWindow.h"
#include "vlm/Core/Platform/PlatformMessage.h"

namespace {

using inputtest::Lines;
using vlm::MouseManager;

class InputWindowTest : public inputtest::OpenWindowTest {
 protected:
  vlm::platform::NativeWindow& Native() { return *Window().GetGameWindowHandle(); }
  vlm::DesktopPlatformWindow& BackEnd() {
    // The platform window is taken as the desktop back end without a check.
    return *static_cast<vlm::DesktopPlatformWindow*>(Window().GetPlatformWindow());
  }
  // Where the system pointer is, in client coordinates.
  MouseManager::Position Pointer() {
    vlm::platform::Rect client;
    int32_t x = 0, y = 0;
    EXPECT_TRUE(Native().GetClientRectOnScreen(client));
    EXPECT_TRUE(vlm::platform::Cursor::GetPosition(x, y));
    // Screen position minus the client area's origin. For example, a pointer at (500, 400) with
    // the client area at (100, 50) gives (400, 350).
    return {x - client.left, y - client.top};
  }
  MouseManager::Position Centre() {
    const vlm::GameWindowSize& size = Window().GetWindowDimensions();
    // Integer halves of the window size; for 800 by 600 that is (400, 300).
    return {static_cast<int>(size.Width / 2), static_cast<int>(size.Height / 2)};
  }
  // Fires the window's move delegate directly, bypassing the back end and the desktop.
  void MoveTo(int x, int y) { Window().OnMouseMove.Fire(x, y); }
};

TEST_F(InputWindowTest, TheShellGameOwnsAndRegistersBothManagersAfterTheWindow) {
  EXPECT_EQ(mrl::Services::Get<vlm::KeyboardManager>(), &Keyboard());
  EXPECT_EQ(mrl::Services::Get<vlm::MouseManager>(), &Mouse());
  EXPECT_EQ(mrl::Services::Find(mrl::Hash("KeyboardManager")), &Keyboard());
  EXPECT_EQ(mrl::Services::Find(mrl::Hash("MouseManager")), &Mouse());
  mrl::GameComponentCollection& components = mGame->GetComponents();
  // Components are ordered window, keyboard, mouse, and both managers have update order 0.
  ASSERT_EQ(components.Size(), 3u);
  EXPECT_EQ(components[0], &Window());
  EXPECT_EQ(components[1], &Keyboard());
  EXPECT_EQ(components[2], &Mouse());
  EXPECT_EQ(Keyboard().GetUpdateOrder(), 0);
  EXPECT_EQ(Mouse().GetUpdateOrder(), 0);

  // Shutting down and resetting here leaves mGame null, so the fixture's TearDown skips its own
  // shutdown. The shutdown must remove all three services.
  mGame->Shutdown();
  mGame.reset();
  EXPECT_EQ(mrl::Services::Get<vlm::KeyboardManager>(), nullptr);
  EXPECT_EQ(mrl::Services::Get<vlm::MouseManager>(), nullptr);
  EXPECT_EQ(mrl::Services::Get<vlm::GameWindow>(), nullptr);
}

// Desktop messages go straight into the back end, as its pump hands them
// on: real events of other windows on the same display cannot slip in.
TEST_F(InputWindowTest, DesktopKeysReachTheManagerThroughTheWindow) {
  using vlm::platform::MessageType;
  using vlm::platform::VirtualKey;
  const auto send = [&](MessageType type, VirtualKey key, bool repeat = false) {
    vlm::platform::Message message;
    message.type = type;
    message.key = key;
    message.repeat = repeat;
    BackEnd().HandleMessage(message);
  };
  // Only FILTER_GAME is on, and it appears as L0; the other layers hear nothing.
  Keyboard().GetFilter().Set(vlm::FILTER_GAME, true);
  send(MessageType::KeyDown, VirtualKey::Control);
  send(MessageType::KeyDown, VirtualKey::R);
  // A key press produces its Click lines at once, the manager's line before the layer's.
  EXPECT_EQ(Take(), (Lines{"M Click 257 4", "L0 Click 257 4", "M Click 114 4", "L0 Click 114 4"}));
  send(MessageType::KeyDown, VirtualKey::R, true);  // auto-repeat
  Frame();
  // The repeat message adds no line of its own; Frame reports Down for each key still held.
  EXPECT_EQ(Take(), (Lines{"M Down 114 4", "L0 Down 114 4", "M Down 257 4", "L0 Down 257 4"}));

  // Focus moves to another window with both keys held.
  vlm::platform::Message focus;
  focus.type = MessageType::KillFocus;
  BackEnd().HandleMessage(focus);
  // Losing focus releases every held key with Up lines, and the manager no longer reports them as
  // down.
  EXPECT_EQ(Take(), (Lines{"M Up 114 4", "L0 Up 114 4", "M Up 257 4", "L0 Up 257 4"}));
  EXPECT_FALSE(Keyboard().IsKeyDown(vlm::Key::LCtrl));
}

TEST_F(InputWindowTest, DesktopPointerInputReachesTheManagerThroughTheWindow) {
  using vlm::platform::MessageType;
  using vlm::platform::PointerButton;
  const auto send = [&](MessageType type, int x, int y, PointerButton button = PointerButton::None) {
    vlm::platform::Message message;
    message.type = type;
    message.x = x;
    message.y = y;
    message.button = button;
    BackEnd().HandleMessage(message);
  };
  MoveTo(1, 1);  // wherever the desktop's pointer was when the window opened
  // Sets a known start at (1, 1) and discards its lines, so the first delta below is 9,9.
  Take();
  send(MessageType::MouseMove, 10, 10);
  send(MessageType::ButtonDown, 10, 10, PointerButton::Left);
  send(MessageType::ButtonUp, 10, 10, PointerButton::Left);
  send(MessageType::ButtonDoubleClick, 10, 10, PointerButton::Left);
  send(MessageType::ButtonUp, 10, 10, PointerButton::Left);
  send(MessageType::ButtonDown, 10, 10, PointerButton::Right);
  send(MessageType::MouseMove, 14, 13);
  send(MessageType::MouseLeave, 0, 0);
  send(MessageType::ButtonUp, 14, 13, PointerButton::Right);
  // A press logs Click and a release logs Up. The release right after the double click logs
  // nothing. Moving with the right button held logs Move and then Drag with the same delta.
  // MouseLeave adds nothing. Only M lines appear because no mouse layer is switched on.
  EXPECT_EQ(Take(), (Lines{"M Move 10,10 9,9", "M Click 10,10 1", "M Up 10,10 1", "M DblClick 10,10 1",
                           "M Click 10,10 2", "M Move 14,13 4,3", "M Drag 14,13 4,3 2", "M Up 14,13 2"}));
}

TEST_F(InputWindowTest, ALockedPointerReportsTheMoveAndIsPulledBackSilently) {
  MoveTo(100, 120);
  Take();
  // Locking centres both the system pointer and the manager's position and hides the cursor. The
  // position from before, (100, 120), is restored on unlock.
  Mouse().LockMouse(false);
  EXPECT_TRUE(Mouse().IsLocked());
  EXPECT_EQ(Mouse().GetPosition(), Centre());
  EXPECT_EQ(Pointer(), Centre());
  EXPECT_FALSE(BackEnd().IsCursorShown());

  const MouseManager::Position centre = Centre();
  MoveTo(centre.x + 5, centre.y - 3);
  // While locked, a move is reported with its delta from the centre, (+5, -3) here; then the
  // pointer is pulled back and the tracked position reset to the centre.
  EXPECT_EQ(Take(), (Lines{"M Move " + std::to_string(centre.x + 5) + "," + std::to_string(centre.y - 3) + " 5,-3"}));
  EXPECT_EQ(Pointer(), centre);
  EXPECT_EQ(Mouse().GetPosition(), centre);
  MoveTo(centre.x, centre.y);  // the move the pull-back causes
  EXPECT_EQ(Take(), Lines{});
  MoveTo(centre.x - 2, centre.y);  // the next real move counts from the centre
  EXPECT_EQ(Take(), (Lines{"M Move " + std::to_string(centre.x - 2) + "," + std::to_string(centre.y) + " -2,0"}));
  // The move after a pull-back is taken as its arrival wherever it lands,
  // and the moves after it count from there.
  MoveTo(centre.x + 1, centre.y);
  EXPECT_EQ(Take(), Lines{});
  // The arrival move logs nothing but sets the tracked position to where it landed, so the next
  // delta is counted from centre.x + 1.
  EXPECT_EQ(Mouse().GetPosition(), (MouseManager::Position{centre.x + 1, centre.y}));
  MoveTo(centre.x + 4, centre.y);
  EXPECT_EQ(Take(), (Lines{"M Move " + std::to_string(centre.x + 4) + "," + std::to_string(centre.y) + " 3,0"}));
  MoveTo(centre.x, centre.y);
  Mouse().LockMouse(true);  // already locked: nothing changes
  EXPECT_FALSE(BackEnd().IsCursorShown());

  Mouse().UnlockMouse();
  EXPECT_FALSE(Mouse().IsLocked());
  EXPECT_TRUE(BackEnd().IsCursorShown());
  EXPECT_TRUE(Mouse().IsCursorShown());
  // Unlocking restores the position saved when the lock began and moves the system pointer back
  // there.
  EXPECT_EQ(Mouse().GetPosition(), (MouseManager::Position{100, 120}));
  EXPECT_EQ(Pointer(), (MouseManager::Position{100, 120}));
  MoveTo(100, 120);  // the pointer arriving back: nothing
  MoveTo(101, 120);
  EXPECT_EQ(Take(), (Lines{"M Move 101,120 1,0"}));
}

TEST_F(InputWindowTest, WithoutFocusALockedPointerMovesFreelyAndIsShown) {
  Mouse().LockMouse(false);
  // Without focus, the back end shows the system cursor, while the manager keeps its own hidden
  // state.
  Window().OnLostFocus.Fire();
  EXPECT_TRUE(BackEnd().IsCursorShown());
  EXPECT_FALSE(Mouse().IsCursorShown());  // hidden again when the focus returns
  EXPECT_FALSE(Mouse().HasFocus());

  Mouse().SetCursorPosition(20, 30);
  MoveTo(20, 30);
  MoveTo(25, 30);
  const MouseManager::Position centre = Centre();
  // The first delta counts from the centre, where the lock left the position. For 800 by 600 that
  // is 20 - 400 = -380 and 30 - 300 = -270.
  EXPECT_EQ(Take(), (Lines{"M Move 20,30 " + std::to_string(20 - centre.x) + "," + std::to_string(30 - centre.y),
                           "M Move 25,30 5,0"}));
  EXPECT_EQ(Pointer(), (MouseManager::Position{20, 30}));  // not pulled back
  EXPECT_EQ(Mouse().GetPosition(), (MouseManager::Position{25, 30}));

  Window().OnGainedFocus.Fire();
  EXPECT_TRUE(Mouse().HasFocus());
  // Regaining focus while locked re-centres the pointer and hides it again.
  EXPECT_EQ(Pointer(), centre);
  EXPECT_FALSE(BackEnd().IsCursorShown());
}

TEST_F(InputWindowTest, ShowingHidingAndClippingFollowTheFocus) {
  Mouse().HideCursor();
  EXPECT_FALSE(BackEnd().IsCursorShown());
  Mouse().ClipCursor(true);
  EXPECT_TRUE(Mouse().GetClipCursor());
  EXPECT_TRUE(BackEnd().IsCursorClipped());

  Window().OnLostFocus.Fire();
  EXPECT_TRUE(BackEnd().IsCursorShown());
  // The back end drops the clip without focus, but the manager keeps the request and reapplies it
  // when focus returns.
  EXPECT_FALSE(BackEnd().IsCursorClipped());
  EXPECT_TRUE(Mouse().GetClipCursor());
  Window().OnGainedFocus.Fire();
  EXPECT_FALSE(BackEnd().IsCursorShown());
  EXPECT_TRUE(BackEnd().IsCursorClipped());

  Mouse().ShowCursor();
  Mouse().ClipCursor(false);
  EXPECT_TRUE(BackEnd().IsCursorShown());
  EXPECT_FALSE(BackEnd().IsCursorClipped());
  Window().OnLostFocus.Fire();
  Window().OnGainedFocus.Fire();
  // With the cursor shown and unclipped, a focus cycle changes neither.
  EXPECT_TRUE(BackEnd().IsCursorShown());
  EXPECT_FALSE(BackEnd().IsCursorClipped());
}

TEST_F(InputWindowTest, CursorPositionAndShapeGoThroughTheWindow) {
  MoveTo(1, 1);
  Mouse().SetCursorPosition(40, 50);
  EXPECT_EQ(Pointer(), (MouseManager::Position{40, 50}));
  // SetCursorPosition moves only the system pointer; the tracked position is updated by the next
  // move event.
  EXPECT_EQ(Mouse().GetPosition(), (MouseManager::Position{1, 1}));  // follows with the next move
  Mouse().CenterCursorPosition();
  EXPECT_EQ(Pointer(), Centre());

  // A 2 by 2 bitmap as the cursor image.
  const std::string image = (mFolder / "pointer.bmp").string();
  {
    const unsigned char bitmap[] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0,
                                    0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0};
    // The image is written into the fixture's temporary folder, so TearDown deletes it.
    std::ofstream(image, std::ios::binary).write(reinterpret_cast<const char*>(bitmap), sizeof bitmap);
  }
  // SetCursor resolves the cursor by this hashed resource name through FileSystem.
  mrl::FileSystem::Instance().AddResource(mrl::Hash("CUR_InputTestPointer"), image);
  Mouse().SetCursor("CUR_InputTestPointer");
  EXPECT_EQ(Window().GetCursorResource(), "CUR_InputTestPointer");
  Mouse().SetCursor("CUR_NotAResource");
  // An unknown resource name leaves the current cursor in place.
  EXPECT_EQ(Window().GetCursorResource(), "CUR_InputTestPointer");
  Mouse().SetCursor(nullptr);
  // A null name clears the cursor resource to an empty string.
  EXPECT_EQ(Window().GetCursorResource(), "");
}

}  // namespace
