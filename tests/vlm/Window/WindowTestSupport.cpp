/*
 * Gives window tests a fixture and an event recorder. SetUp points the window's settings file into
 * a fresh temporary folder, fixes the minimum resolution, clears display overrides, makes
 * synthetic input exclusive and adds a memory logger; TearDown stops any game and then undoes each
 * of these. StartGame builds a game, attaches the recorder before Initialise and pumps the window.
 * The recorder turns each window event into one text line, which Take and TakeStartingWith hand
 * over and clear. Because the recorder keeps a raw pointer to the window, StopGame detaches it
 * before the game is destroyed.
 */
#include "WindowTestSupport.h"

#include <fstream>
#include <sstream>

#include <unistd.h>

#include "vlm/Core/Platform/SyntheticInput.h"

namespace windowtest {

// Registers one member handler per window event with this object as receiver, and keeps the window
// so Detach can remove the same handlers later.
void EventRecorder::Attach(vlm::GameWindow& window) {
  mWindow = &window;
  window.OnResolutionApplied.Add<EventRecorder, &EventRecorder::ResolutionApplied>(this);
  window.OnInitialised.Add<EventRecorder, &EventRecorder::Initialised>(this);
  window.OnShuttingDown.Add<EventRecorder, &EventRecorder::ShuttingDown>(this);
  window.OnClose.Add<EventRecorder, &EventRecorder::Close>(this);
  window.OnLostFocus.Add<EventRecorder, &EventRecorder::LostFocus>(this);
  window.OnGainedFocus.Add<EventRecorder, &EventRecorder::GainedFocus>(this);
  window.OnFullscreenFailed.Add<EventRecorder, &EventRecorder::FullscreenFailed>(this);
  window.OnKeyDown.Add<EventRecorder, &EventRecorder::KeyDown>(this);
  window.OnKeyUp.Add<EventRecorder, &EventRecorder::KeyUp>(this);
  window.OnKeyChar.Add<EventRecorder, &EventRecorder::KeyChar>(this);
  window.OnMouseMove.Add<EventRecorder, &EventRecorder::MouseMove>(this);
  window.OnMouseDblClick.Add<EventRecorder, &EventRecorder::MouseDblClick>(this);
  window.OnMouseDown.Add<EventRecorder, &EventRecorder::MouseDown>(this);
  window.OnMouseUp.Add<EventRecorder, &EventRecorder::MouseUp>(this);
  window.OnMouseWheel.Add<EventRecorder, &EventRecorder::MouseWheel>(this);
  window.OnMouseEnter.Add<EventRecorder, &EventRecorder::MouseEnter>(this);
  window.OnMouseLeave.Add<EventRecorder, &EventRecorder::MouseLeave>(this);
  window.OnFilesDropped.Add<EventRecorder, &EventRecorder::FilesDropped>(this);
}

// Removes the handlers Attach added, in the same list; when not attached it returns at once, so
// StopGame can call it whatever state the test is in.
void EventRecorder::Detach() {
  if (!mWindow) return;
  vlm::GameWindow& window = *mWindow;
  window.OnResolutionApplied.Remove<EventRecorder, &EventRecorder::ResolutionApplied>(this);
  window.OnInitialised.Remove<EventRecorder, &EventRecorder::Initialised>(this);
  window.OnShuttingDown.Remove<EventRecorder, &EventRecorder::ShuttingDown>(this);
  window.OnClose.Remove<EventRecorder, &EventRecorder::Close>(this);
  window.OnLostFocus.Remove<EventRecorder, &EventRecorder::LostFocus>(this);
  window.OnGainedFocus.Remove<EventRecorder, &EventRecorder::GainedFocus>(this);
  window.OnFullscreenFailed.Remove<EventRecorder, &EventRecorder::FullscreenFailed>(this);
  window.OnKeyDown.Remove<EventRecorder, &EventRecorder::KeyDown>(this);
  window.OnKeyUp.Remove<EventRecorder, &EventRecorder::KeyUp>(this);
  window.OnKeyChar.Remove<EventRecorder, &EventRecorder::KeyChar>(this);
  window.OnMouseMove.Remove<EventRecorder, &EventRecorder::MouseMove>(this);
  window.OnMouseDblClick.Remove<EventRecorder, &EventRecorder::MouseDblClick>(this);
  window.OnMouseDown.Remove<EventRecorder, &EventRecorder::MouseDown>(this);
  window.OnMouseUp.Remove<EventRecorder, &EventRecorder::MouseUp>(this);
  window.OnMouseWheel.Remove<EventRecorder, &EventRecorder::MouseWheel>(this);
  window.OnMouseEnter.Remove<EventRecorder, &EventRecorder::MouseEnter>(this);
  window.OnMouseLeave.Remove<EventRecorder, &EventRecorder::MouseLeave>(this);
  window.OnFilesDropped.Remove<EventRecorder, &EventRecorder::FilesDropped>(this);
  // Cleared so a second Detach does nothing.
  mWindow = nullptr;
}

// The swap hands every recorded line to the caller and leaves mLines empty, so each line is
// returned by one Take only.
std::vector<std::string> EventRecorder::Take() {
  std::vector<std::string> lines;
  lines.swap(mLines);
  return lines;
}

// Takes all lines, so lines that do not match are discarded too; rfind(prefix, 0) can only match
// at position 0, which makes it a prefix test: with "Move", "Move 3,4" is kept and "Down 3,4 1" is
// dropped.
std::vector<std::string> EventRecorder::TakeStartingWith(const std::string& prefix) {
  std::vector<std::string> matching;
  for (const std::string& line : Take())
    if (line.rfind(prefix, 0) == 0) matching.push_back(line);
  return matching;
}

// Gives for example "ResolutionApplied 1920x1080 window 800x600 bpp 32 ratio 1.5".
void EventRecorder::ResolutionApplied(mrl::Uint32 w, mrl::Uint32 h, mrl::Uint32 ww, mrl::Uint32 wh, mrl::Uint16 bpp,
                                      float ratio) {
  std::ostringstream line;
  line << "ResolutionApplied " << w << "x" << h << " window " << ww << "x" << wh << " bpp " << bpp << " ratio "
       << ratio;
  mLines.push_back(line.str());
}

// Gives for example "FullscreenFailed true 3".
void EventRecorder::FullscreenFailed(bool flag, int number) {
  mLines.push_back(std::string("FullscreenFailed ") + (flag ? "true " : "false ") + std::to_string(number));
}

void EventRecorder::MouseMove(mrl::Int32 x, mrl::Int32 y) {
  mLines.push_back("Move " + std::to_string(x) + "," + std::to_string(y));
}

// Shared by the three button events; the button goes through std::to_string, so it prints as a
// number, e.g. "Down 10,20 1".
void EventRecorder::Button(const char* what, mrl::Int32 x, mrl::Int32 y, vlm::Mouse::Button button) {
  mLines.push_back(std::string(what) + " " + std::to_string(x) + "," + std::to_string(y) + " " +
                   std::to_string(button));
}

void EventRecorder::FilesDropped(mrl::Int32 x, mrl::Int32 y, const vlm::GameWindow::FileList* files) {
  // A null list is stored as an empty one, so LastDrop never keeps files from an earlier drop; the
  // line carries the count, e.g. "Drop 5,6 2".
  mLastDrop = files ? *files : vlm::GameWindow::FileList{};
  mLines.push_back("Drop " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(mLastDrop.size()));
}

void WindowTest::SetUp() {
  char pattern[] = "/tmp/vlm_window_XXXXXX";
  // mkdtemp replaces the Xs in place; on failure the assert returns from SetUp before any static
  // is changed.
  ASSERT_NE(mkdtemp(pattern), nullptr);
  mFolder = pattern;
  // Every game the test builds reads and writes its settings in this folder, which TearDown
  // deletes.
  vlm::GameWindow::sSettingsFile = mrl::FileInfo((mFolder / "window.cfg").string());
  vlm::GameWindow::sMinimumResolutionX = 640;
  vlm::GameWindow::sMinimumResolutionY = 480;
  vlm::platform::Display::ClearOverrides();
  vlm::platform::synthetic::SetExclusive(true);
  auto logger = std::make_unique<mrl::MemoryLogger>();
  // The raw pointer is valid only while the log manager holds the logger; TearDown removes it by
  // the same name.
  mLog = logger.get();
  mrl::LogManager::Instance().AddLogger("window-test", std::move(logger));
}

void WindowTest::TearDown() {
  // Runs first so the game shuts down and detaches while the logger and overrides are still in
  // place.
  StopGame();
  mrl::LogManager::Instance().RemoveLogger("window-test");
  vlm::platform::Display::ClearOverrides();
  vlm::platform::synthetic::SetExclusive(false);
  std::filesystem::remove_all(mFolder);
}

void WindowTest::StartGame() {
  mGame = std::make_unique<vlm::Game>("Tavik");
  // Attached before Initialise so the events fired while the window opens are recorded.
  mEvents.Attach(mGame->GetWindow());
  mGame->Initialise();
  ASSERT_NE(mGame->GetWindow().GetGameWindowHandle(), nullptr);
  Pump();
}

void WindowTest::StopGame() {
  if (!mGame) return;
  // Shutdown is called only while a platform window exists.
  if (mGame->GetWindow().GetPlatformWindow()) mGame->Shutdown();
  mEvents.Detach();
  mGame.reset();
}

void WindowTest::Pump() {
  // The desktop delivers asynchronously: give it a moment, then take all.
  for (int round = 0; round < 3 && mGame->GetWindow().GetPlatformWindow(); ++round) {
    // Three rounds of a 10 ms sleep and an Update; the loop stops as soon as the platform window
    // is gone, so Update never runs without one.
    usleep(10000);
    mGame->GetWindow().Update(mrl::GameTime{});
  }
}

void WindowTest::WriteSettingsFile(const std::string& text) {
  // Uses the path SetUp stored, so the text lands in the file the game reads.
  std::ofstream file(vlm::GameWindow::sSettingsFile.GetPath());
  file << text;
}

std::string WindowTest::ReadSettingsFile() const {
  std::ifstream file(vlm::GameWindow::sSettingsFile.GetPath());
  std::stringstream text;
  // A missing file inserts nothing, leaving the returned string empty.
  text << file.rdbuf();
  return text.str();
}

// Dereferences without a check: valid only between a StartGame whose assert passed and StopGame.
vlm::platform::NativeWindow& WindowTest::Native() { return *mGame->GetWindow().GetGameWindowHandle(); }

}  // namespace windowtest
