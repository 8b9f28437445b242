#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mrl/LogManager.h"
#include "vlm/Core/Game.h"
#include "vlm/Core/GameWindow.h"
#include "vlm/Core/Platform/Display.h"
#include "vlm/Core/Platform/NativeWindow.h"

namespace windowtest {

// Writes every event of a game window as one line of text, so that a test
// compares a whole sequence at once.
class EventRecorder {
 public:
  void Attach(vlm::GameWindow& window);
  void Detach();
  std::vector<std::string> Take();
  // The recorded lines that begin with the prefix.
  std::vector<std::string> TakeStartingWith(const std::string& prefix);
  const std::vector<std::string>& Lines() const { return mLines; }
  const vlm::GameWindow::FileList& LastDrop() const { return mLastDrop; }

 private:
  void ResolutionApplied(mrl::Uint32 w, mrl::Uint32 h, mrl::Uint32 ww, mrl::Uint32 wh, mrl::Uint16 bpp, float ratio);
  void Initialised() { mLines.push_back("Initialised"); }
  void ShuttingDown() { mLines.push_back("ShuttingDown"); }
  void Close() { mLines.push_back("Close"); }
  void LostFocus() { mLines.push_back("LostFocus"); }
  void GainedFocus() { mLines.push_back("GainedFocus"); }
  void FullscreenFailed(bool flag, int number);
  void KeyDown(vlm::Key::Code code) { mLines.push_back("KeyDown " + std::to_string(code)); }
  void KeyUp(vlm::Key::Code code) { mLines.push_back("KeyUp " + std::to_string(code)); }
  void KeyChar(mrl::Uint32 character) { mLines.push_back("Char " + std::to_string(character)); }
  void MouseMove(mrl::Int32 x, mrl::Int32 y);
  void MouseDblClick(mrl::Int32 x, mrl::Int32 y, vlm::Mouse::Button button) { Button("DblClick", x, y, button); }
  void MouseDown(mrl::Int32 x, mrl::Int32 y, vlm::Mouse::Button button) { Button("Down", x, y, button); }
  void MouseUp(mrl::Int32 x, mrl::Int32 y, vlm::Mouse::Button button) { Button("Up", x, y, button); }
  void MouseWheel(mrl::Int32 notches) { mLines.push_back("Wheel " + std::to_string(notches)); }
  void MouseEnter() { mLines.push_back("Enter"); }
  void MouseLeave() { mLines.push_back("Leave"); }
  void FilesDropped(mrl::Int32 x, mrl::Int32 y, const vlm::GameWindow::FileList* files);
  void Button(const char* what, mrl::Int32 x, mrl::Int32 y, vlm::Mouse::Button button);

  vlm::GameWindow* mWindow = nullptr;
  std::vector<std::string> mLines;
  vlm::GameWindow::FileList mLastDrop;
};

// A temporary folder for settings files, a memory log, a clean display
// override and the window's default statics for each test.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A shell game with its window initialised; the events that opening the
  // window causes are pumped and dropped.
  void StartGame();
  void StopGame();
  // Delivers whatever is pending, as the game's update does.
  void Pump();
  void WriteSettingsFile(const std::string& text);
  std::string ReadSettingsFile() const;
  vlm::platform::NativeWindow& Native();

  std::filesystem::path mFolder;
  mrl::MemoryLogger* mLog = nullptr;
  std::unique_ptr<vlm::Game> mGame;
  EventRecorder mEvents;
};

}  // namespace windowtest
