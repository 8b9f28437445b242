#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mrl/LogManager.h"
#include "vlm/Core/Game.h"
#include "vlm/Input/KeyboardManager.h"
#include "vlm/Input/MouseManager.h"

namespace inputtest {

using Lines = std::vector<std::string>;

// Writes every key event it hears as one line, "<label> <Event> <args>", into
// a log shared by several listeners, so a test compares the whole order of
// events across the manager and its layers at once.
class KeyListener {
 public:
  KeyListener(std::string label, Lines& log) : mLabel(std::move(label)), mLog(log) {}

  // Events: the manager itself or one layer's block; both name their events alike.
  template <typename Events>
  void Listen(Events& events) {
    events.OnKeyDown.template Add<KeyListener, &KeyListener::Down>(this);
    events.OnKeyUp.template Add<KeyListener, &KeyListener::Up>(this);
    events.OnKeyClick.template Add<KeyListener, &KeyListener::Click>(this);
    events.OnKeyChar.template Add<KeyListener, &KeyListener::Char>(this);
  }

  void Down(vlm::Key::Code code, mrl::Uint16 mask) { Write("Down", code, mask); }
  void Up(vlm::Key::Code code, mrl::Uint16 mask) { Write("Up", code, mask); }
  void Click(vlm::Key::Code code, mrl::Uint16 mask) { Write("Click", code, mask); }
  void Char(mrl::Uint32 character) { mLog.push_back(mLabel + " Char " + std::to_string(character)); }

 private:
  void Write(const char* what, vlm::Key::Code code, mrl::Uint16 mask) {
    mLog.push_back(mLabel + " " + what + " " + std::to_string(code) + " " + std::to_string(mask));
  }
  std::string mLabel;
  Lines& mLog;
};

// The same for mouse events.
class MouseListener {
 public:
  MouseListener(std::string label, Lines& log) : mLabel(std::move(label)), mLog(log) {}

  template <typename Events>
  void Listen(Events& events) {
    events.OnMouseMove.template Add<MouseListener, &MouseListener::Move>(this);
    events.OnMouseDrag.template Add<MouseListener, &MouseListener::Drag>(this);
    events.OnMouseDown.template Add<MouseListener, &MouseListener::Down>(this);
    events.OnMouseUp.template Add<MouseListener, &MouseListener::Up>(this);
    events.OnMouseClick.template Add<MouseListener, &MouseListener::Click>(this);
    events.OnMouseDblClick.template Add<MouseListener, &MouseListener::DblClick>(this);
    events.OnMouseWheel.template Add<MouseListener, &MouseListener::Wheel>(this);
  }

  void Move(mrl::Int32 x, mrl::Int32 y, mrl::Int32 dx, mrl::Int32 dy) {
    mLog.push_back(mLabel + " Move " + Point(x, y) + " " + Point(dx, dy));
  }
  void Drag(mrl::Int32 x, mrl::Int32 y, mrl::Int32 dx, mrl::Int32 dy, vlm::Mouse::Button button) {
    mLog.push_back(mLabel + " Drag " + Point(x, y) + " " + Point(dx, dy) + " " + std::to_string(button));
  }
  void Down(mrl::Int32 x, mrl::Int32 y, vlm::Mouse::Button button) { Write("Down", x, y, button); }
  void Up(mrl::Int32 x, mrl::Int32 y, vlm::Mouse::Button button) { Write("Up", x, y, button); }
  void Click(mrl::Int32 x, mrl::Int32 y, vlm::Mouse::Button button) { Write("Click", x, y, button); }
  void DblClick(mrl::Int32 x, mrl::Int32 y, vlm::Mouse::Button button) { Write("DblClick", x, y, button); }
  void Wheel(mrl::Int32 notches) { mLog.push_back(mLabel + " Wheel " + std::to_string(notches)); }

 private:
  static std::string Point(mrl::Int32 x, mrl::Int32 y) { return std::to_string(x) + "," + std::to_string(y); }
  void Write(const char* what, mrl::Int32 x, mrl::Int32 y, vlm::Mouse::Button button) {
    mLog.push_back(mLabel + " " + what + " " + Point(x, y) + " " + std::to_string(button));
  }
  std::string mLabel;
  Lines& mLog;
};

// A shell game whose managers are initialised against its window service
// without opening the native window: tests fire the window's events
// themselves. Each manager's stack has the game's four layers; the manager
// and each layer have a listener labelled "M", "L0" .. "L3".
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The lines logged since the last call.
  Lines Take();
  void Frame();  // one update of both managers

  vlm::GameWindow& Window() { return mGame->GetWindow(); }
  vlm::KeyboardManager& Keyboard() { return mGame->GetKeyboardManager(); }
  vlm::MouseManager& Mouse() { return mGame->GetMouseManager(); }

  Lines mLog;
  mrl::MemoryLogger* mMessages = nullptr;
  std::unique_ptr<vlm::Game> mGame;
  std::vector<std::unique_ptr<KeyListener>> mKeyListeners;
  std::vector<std::unique_ptr<MouseListener>> mMouseListeners;
};

// A shell game with its native window really open (needs a display), for
// what goes through the platform layer: pointer warps, clipping, showing
// and hiding. The window opens windowed at 800 by 600.
class OpenWindowTest : public InputTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  void Pump();  // delivers pending desktop input, as the window's update does

  std::filesystem::path mFolder;
};

}  // namespace inputtest
