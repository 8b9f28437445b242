// Desktop input, made up through the platform layer, reaching the game
// window's events with their arguments.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "WindowTestSupport.h"
#include "vlm/Core/DesktopPlatformWindow.h"
#include "vlm/Core/Platform/PlatformMessage.h"
#include "vlm/Core/Platform/SyntheticInput.h"

namespace synthetic = vlm::platform::synthetic;
using vlm::platform::PointerButton;
using Lines = std::vector<std::string>;

namespace {

// Starts the game before each test and takes the events raised during start, so each test sees
// only the events of its own input.
class WindowEventTest : public windowtest::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    StartGame();
    mEvents.Take();
  }
};

TEST_F(WindowEventTest, KeysArriveWithTheirTranslatedCodes) {
  struct Case {
    const char* keyName;
    int code;
  };
  // Letters and digits translate to lower-case ASCII codes, so "A" is 97 and "0" is 48. The other
  // keys take codes from 256 up, with Return and Keypad Enter sharing 278.
  const Case cases[] = {
      {"A", 97},           {"Z", 122},          {"0", 48},          {"9", 57},           {"Keypad 0", 295},
      {"Keypad 9", 304},   {"F1", 305},         {"F15", 319},       {"Escape", 256},     {"Left Ctrl", 257},
      {"Right Ctrl", 261}, {"Left Shift", 258}, {"Right Shift", 262}, {"Left Alt", 259}, {"Right Alt", 263},
      {"Left GUI", 260},   {"Right GUI", 264},  {"[", 266},        {"]", 267},
      {";", 268},          {",", 269},          {".", 270},         {"'", 271},          {"/", 272},
      {"\\", 273},         {"`", 274},          {"=", 275},         {"-", 276},          {"Space", 277},
      {"Return", 278},     {"Keypad Enter", 278}, {"Backspace", 279}, {"Tab", 280},      {"PageUp", 281},
      {"PageDown", 282},   {"End", 283},        {"Home", 284},      {"Insert", 285},     {"Delete", 286},
      {"Keypad +", 287},   {"Keypad -", 288},   {"Keypad *", 289},  {"Keypad /", 290},   {"Left", 291},
      {"Right", 292},      {"Up", 293},         {"Down", 294},      {"Pause", 320},
  };
  for (const Case& key : cases) {
    SCOPED_TRACE(key.keyName);
    // Press and release are queued on the native window; nothing is delivered until Pump.
    ASSERT_TRUE(synthetic::Key(Native(), key.keyName, true));
    ASSERT_TRUE(synthetic::Key(Native(), key.keyName, false));
    Pump();
    const std::string code = std::to_string(key.code);
    // Exactly one down and one up with the same code, and no other Key event.
    EXPECT_EQ(mEvents.TakeStartingWith("Key"), (Lines{"KeyDown " + code, "KeyUp " + code}));
  }
}

// Calls TranslateKey directly on built messages, with no window. Control and Alt are told left
// from right by the extended flag, but Shift only by its scan code, so an extended Shift without
// the right-shift scan code is still left (258).
TEST(DesktopKeyTranslation, SidedModifiersAreToldByFlagAndScanCode) {
  using vlm::platform::VirtualKey;
  struct Case {
    VirtualKey key;
    bool extended;
    uint32_t scanCode;
    int code;
  };
  const uint32_t rightShift = vlm::platform::RightShiftScanCode();
  const Case cases[] = {
      {VirtualKey::Control, false, 0, 257}, {VirtualKey::Control, true, 0, 261},
      {VirtualKey::Alt, false, 0, 259},     {VirtualKey::Alt, true, 0, 263},
      {VirtualKey::Shift, false, rightShift + 1, 258}, {VirtualKey::Shift, true, rightShift + 1, 258},
      {VirtualKey::Shift, false, rightShift, 262},     {VirtualKey::Applications, true, 0, 265},
      {VirtualKey::F16, false, 0, 0},       {VirtualKey::Other, false, 0, 0},
  };
  // Applications gives 265. F16 and Other give 0, and F16 is also among the keys that fire nothing
  // in the window test below.
  for (const Case& c : cases) {
    vlm::platform::Message message;
    message.type = vlm::platform::MessageType::KeyDown;
    message.key = c.key;
    message.extended = c.extended;
    message.scanCode = c.scanCode;
    EXPECT_EQ(vlm::DesktopPlatformWindow::TranslateKey(message), c.code) << static_cast<int>(c.key);
  }
}

TEST_F(WindowEventTest, KeysWithoutAGameCodeFireNothing) {
  // All five are queued before a single Pump; none has a game code, so no Key event may come out.
  for (const char* name : {"F16", "CapsLock", "Numlock", "PrintScreen", "Keypad ."}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(synthetic::Key(Native(), name, true));
    ASSERT_TRUE(synthetic::Key(Native(), name, false));
  }
  Pump();
  EXPECT_EQ(mEvents.TakeStartingWith("Key"), Lines{});
}

TEST_F(WindowEventTest, HeldKeyRepeatsItsDownAndGoesUpOnce) {
  synthetic::Key(Native(), "W", true);
  // The fourth argument marks a repeat: each repeat fires another KeyDown with no KeyUp in
  // between.
  synthetic::Key(Native(), "W", true, true);
  synthetic::Key(Native(), "W", true, true);
  synthetic::Key(Native(), "W", false);
  Pump();
  EXPECT_EQ(mEvents.TakeStartingWith("Key"), (Lines{"KeyDown 119", "KeyDown 119", "KeyDown 119", "KeyUp 119"}));
}

TEST_F(WindowEventTest, CharactersIncludeTheControlCharactersOfTheirKeys) {
  // The A key adds no character beyond the text "a". Backspace, Tab, Return and Escape give their
  // control characters 8, 9, 13 and 27 from the key press alone.
  synthetic::Key(Native(), "A", true);
  synthetic::Text(Native(), "a");
  synthetic::Key(Native(), "A", false);
  for (const char* key : {"Backspace", "Tab", "Return", "Escape"}) {
    synthetic::Key(Native(), key, true);
    synthetic::Key(Native(), key, false);
  }
  synthetic::Text(Native(), "\xC3\xA9\xE2\x82\xAC");  // two characters: e acute, euro sign
  Pump();
  EXPECT_EQ(mEvents.TakeStartingWith("Char"), (Lines{"Char 97", "Char 8", "Char 9", "Char 13", "Char 27",
                                                     "Char 233", "Char 8364"}));
}

TEST_F(WindowEventTest, PointerEntersOnItsFirstMoveAndLeavesOnce) {
  // The first move of an untracked pointer fires Enter before Move; after Leave, the next move
  // enters again.
  synthetic::MouseMotion(Native(), 10, 20);
  synthetic::MouseMotion(Native(), 11, 22);
  synthetic::PointerLeave(Native());
  synthetic::PointerLeave(Native());  // not tracked any more: nothing
  synthetic::MouseMotion(Native(), 5, 6);
  Pump();
  EXPECT_EQ(mEvents.Take(), (Lines{"Enter", "Move 10,20", "Move 11,22", "Leave", "Enter", "Move 5,6"}));
}

TEST_F(WindowEventTest, ButtonsAndDoubleClicksCarryPositionAndButton) {
  synthetic::MouseMotion(Native(), 1, 1);
  const std::pair<PointerButton, int> buttons[] = {{PointerButton::Left, 1}, {PointerButton::Right, 2},
                                                   {PointerButton::Middle, 3}, {PointerButton::Extra1, 4},
                                                   {PointerButton::Extra2, 5}};
  // The buttons map to codes 1 to 5. Down carries the press position and Up the release position,
  // which here differ by one pixel.
  for (const auto& [button, code] : buttons) {
    synthetic::MouseButton(Native(), button, true, 30, 40, 1);
    synthetic::MouseButton(Native(), button, false, 31, 41, 1);
  }
  // A double click: the second press of the series arrives as the double
  // click, a third as a plain press again.
  synthetic::MouseButton(Native(), PointerButton::Left, true, 7, 8, 1);
  synthetic::MouseButton(Native(), PointerButton::Left, false, 7, 8, 1);
  // The last argument counts clicks: a count of 2 turns the press into DblClick, and a count of 3
  // turns it back into Down.
  synthetic::MouseButton(Native(), PointerButton::Left, true, 7, 8, 2);
  synthetic::MouseButton(Native(), PointerButton::Left, false, 7, 8, 2);
  synthetic::MouseButton(Native(), PointerButton::Left, true, 7, 8, 3);
  Pump();
  Lines clicks;
  // Take also returns Enter and Move lines, so only button lines are kept.
  for (const std::string& line : mEvents.Take())
    if (line.rfind("Down", 0) == 0 || line.rfind("Up", 0) == 0 || line.rfind("DblClick", 0) == 0) clicks.push_back(line);
  EXPECT_EQ(clicks, (Lines{"Down 30,40 1", "Up 31,41 1", "Down 30,40 2", "Up 31,41 2", "Down 30,40 3", "Up 31,41 3",
                           "Down 30,40 4", "Up 31,41 4", "Down 30,40 5", "Up 31,41 5", "Down 7,8 1", "Up 7,8 1",
                           "DblClick 7,8 1", "Up 7,8 1", "Down 7,8 1"}));
}

TEST_F(WindowEventTest, WheelTurnsAreWholeNotchesTowardZero) {
  // Fractional notches drop toward zero: 0.5 and -0.5 give 0, and 1.5 gives 1.
  for (float notches : {1.0f, -1.0f, 3.0f, 0.5f, -0.5f, 1.5f}) synthetic::MouseWheel(Native(), notches);
  Pump();
  EXPECT_EQ(mEvents.TakeStartingWith("Wheel"), (Lines{"Wheel 1", "Wheel -1", "Wheel 3", "Wheel 0", "Wheel 0", "Wheel 1"}));

  // Deltas as the platform reports them, in 120ths of a notch.
  auto* backEnd = static_cast<vlm::DesktopPlatformWindow*>(mGame->GetWindow().GetPlatformWindow());
  for (int delta : {60, -60, 119, 120, -120, 240, -359}) {
    vlm::platform::Message message;
    message.type = vlm::platform::MessageType::MouseWheel;
    message.wheelDelta = delta;
    // These events fire at once, without Pump. The delta is divided by 120 toward zero, so 119
    // gives 0, 240 gives 2 and -359 gives -2.
    backEnd->HandleMessage(message);
  }
  EXPECT_EQ(mEvents.TakeStartingWith("Wheel"),
            (Lines{"Wheel 0", "Wheel 0", "Wheel 0", "Wheel 1", "Wheel -1", "Wheel 2", "Wheel -2"}));
}

TEST_F(WindowEventTest, FocusAndCloseRequestsFireAndTheWindowStaysOpen) {
  synthetic::Focus(Native(), false);
  synthetic::Focus(Native(), true);
  // Close is only a request: the event fires, but the handle remains and the window stays shown.
  synthetic::CloseRequest(Native());
  Pump();
  EXPECT_EQ(mEvents.Take(), (Lines{"LostFocus", "GainedFocus", "Close"}));
  ASSERT_NE(mGame->GetWindow().GetGameWindowHandle(), nullptr);
  EXPECT_TRUE(Native().IsShown());

  // The request to end the application reaches the window as a close.
  synthetic::Quit();
  Pump();
  EXPECT_EQ(mEvents.Take(), (Lines{"Close"}));
}

// Closes the game window from inside its own close event.
struct ShutdownOnClose {
  vlm::Game* game = nullptr;
  void OnClose() { game->Shutdown(); }
};

TEST_F(WindowEventTest, ShuttingTheWindowDownFromItsOwnEventStopsDelivery) {
  // closer lives on the stack, so it is removed from OnClose before the test ends.
  ShutdownOnClose closer{mGame.get()};
  mGame->GetWindow().OnClose.Add<ShutdownOnClose, &ShutdownOnClose::OnClose>(&closer);
  synthetic::CloseRequest(Native());
  // This key is queued after the close request. The close handler shuts the game down, so the key
  // is never delivered and only ShuttingDown follows Close.
  synthetic::Key(Native(), "A", true);
  Pump();
  EXPECT_EQ(mEvents.Take(), (Lines{"Close", "ShuttingDown"}));
  // After shutdown the game window holds no platform window.
  EXPECT_EQ(mGame->GetWindow().GetPlatformWindow(), nullptr);
  mGame->GetWindow().OnClose.Remove<ShutdownOnClose, &ShutdownOnClose::OnClose>(&closer);
}

TEST_F(WindowEventTest, DroppedFilesAndFoldersAreListedInDropOrder) {
  const std::filesystem::path folder = mFolder / "drop";
  std::filesystem::create_directories(folder / "sub");
  // b.txt is created before a.txt, so the expected order shows that the listing sorts by name.
  for (const auto& name : {folder / "b.txt", folder / "a.txt", folder / "sub" / "c.txt", mFolder / "single.txt"})
    std::ofstream(name) << "x";

  // Nothing arrives until the window accepts drops.
  synthetic::Drop(Native(), {(mFolder / "single.txt").string()});
  Pump();
  EXPECT_EQ(mEvents.TakeStartingWith("Drop"), Lines{});

  mGame->GetWindow().SetAcceptDragDrop(true);
  // One drop of a file and a folder raises one Drop event. LastDrop lists the file first, then the
  // folder's files by name, including the contents of its sub-folder.
  synthetic::Drop(Native(), {(mFolder / "single.txt").string(), folder.string()});
  Pump();
  ASSERT_EQ(mEvents.TakeStartingWith("Drop").size(), 1u);
  const std::string base = folder.string() + "/";
  EXPECT_EQ(mEvents.LastDrop(), (Lines{(mFolder / "single.txt").string(), base + "a.txt", base + "b.txt",
                                       base + "sub/c.txt"}));
}

TEST_F(WindowEventTest, DropPointIsThePointerInClientCoordinates) {
  mGame->GetWindow().SetAcceptDragDrop(true);
  // Other tests may move the one pointer of the display: drop at once.
  mGame->GetWindow().SetCursorPosition(12, 34);
  // A path that does not exist is still passed through as dropped.
  synthetic::Drop(Native(), {"/nonexistent/file.txt"});
  // Update on the window delivers the queued drop here in place of Pump, and the point is the
  // cursor position set above.
  mGame->GetWindow().Update(mrl::GameTime{});
  EXPECT_EQ(mEvents.TakeStartingWith("Drop"), (Lines{"Drop 12,34 1"}));
  EXPECT_EQ(mEvents.LastDrop(), (Lines{"/nonexistent/file.txt"}));
}

TEST_F(WindowEventTest, MessagesOfAnotherWindowStayInItsQueue) {
  vlm::platform::NativeWindow::CreateParams params;
  params.title = "Other";
  // A second native window whose messages must not reach the game window.
  std::unique_ptr<vlm::platform::NativeWindow> other = vlm::platform::NativeWindow::Create(params);
  ASSERT_NE(other, nullptr);
  synthetic::Key(*other, "B", true);
  synthetic::Key(Native(), "C", true);
  Pump();
  // Pump drains only the game window's queue: C arrives as 99, and B does not arrive.
  EXPECT_EQ(mEvents.TakeStartingWith("Key"), (Lines{"KeyDown 99"}));
  vlm::platform::Message message;
  bool sawB = false;
  while (other->PeekMessage(message)) sawB = sawB || message.key == vlm::platform::VirtualKey::B;
  EXPECT_TRUE(sawB);
}

}  // namespace
