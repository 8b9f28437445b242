/*
 * Implements the input fixtures. Each test gets a fresh vlm::Game and a MemoryLogger for its log
 * messages. A listener sits on each manager and on each of its filter layers, all writing into
 * mLog, which Take drains. InputTest initialises only the keyboard and mouse managers.
 * OpenWindowTest writes a window settings file into a temporary folder, points GameWindow at it
 * and initialises the whole game, which opens the native window. Each TearDown shuts down and
 * destroys the game, drops the logger and, for OpenWindowTest, restores the settings path and
 * deletes the folder.
 */
#include "InputTestSupport.h"

#include <fstream>

#include <unistd.h>

#include "vlm/Core/Platform/Display.h"

namespace inputtest {

namespace {

template <typename Listener, typename Manager>
void ListenToAll(Manager& manager, Lines& log, std::vector<std::unique_ptr<Listener>>& listeners) {
  // The stack is resized before listening: GetEvents returns null for a layer outside the stack,
  // and the dereference below would crash.
  manager.GetFilter().Resize(vlm::kFilterLayerCount);
  listeners.push_back(std::make_unique<Listener>("M", log));
  listeners.back()->Listen(manager);
  for (int layer = 0; layer < static_cast<int>(vlm::kFilterLayerCount); ++layer) {
    listeners.push_back(std::make_unique<Listener>("L" + std::to_string(layer), log));
    listeners.back()->Listen(*manager.GetFilter().GetEvents(layer));
  }
}

}  // namespace

void InputTest::SetUp() {
  auto logger = std::make_unique<mrl::MemoryLogger>();
  mMessages = logger.get();
  mrl::LogManager::Instance().AddLogger("input-test", std::move(logger));
  mGame = std::make_unique<vlm::Game>("Tavik");
  ListenToAll(Keyboard(), mLog, mKeyListeners);
  ListenToAll(Mouse(), mLog, mMouseListeners);
  Keyboard().Initialise();
  Mouse().Initialise();
}

void InputTest::TearDown() {
  if (mGame) {
    // Shuts the managers down in the reverse of their initialisation order.
    Mouse().Shutdown();
    Keyboard().Shutdown();
    mGame.reset();
  }
  mrl::LogManager::Instance().RemoveLogger("input-test");
}

Lines InputTest::Take() {
  Lines lines;
  // The swap leaves mLog empty, so each Take returns only the lines logged since the previous
  // call.
  lines.swap(mLog);
  return lines;
}

void InputTest::Frame() {
  // Updates the keyboard before the mouse, each with a default GameTime.
  Keyboard().Update(mrl::GameTime{});
  Mouse().Update(mrl::GameTime{});
}

void OpenWindowTest::SetUp() {
  char pattern[] = "/tmp/vlm_input_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  mFolder = pattern;
  vlm::GameWindow::sSettingsFile = mrl::FileInfo((mFolder / "window.cfg").string());
  vlm::platform::Display::ClearOverrides();
  // The settings are written after the path is redirected and the display overrides are cleared,
  // and before Initialise reads them, so the window opens windowed at 800 by 600.
  std::ofstream(vlm::GameWindow::sSettingsFile.GetPath())
      << "<GameWindowSettings><Uint32 name=\"Style\">2</Uint32><GameWindowSize name=\"Resolution\">"
         "<Uint32 name=\"Width\">800</Uint32><Uint32 name=\"Height\">600</Uint32>"
         "<Uint16 name=\"BitsPerPixel\">24</Uint16></GameWindowSize></GameWindowSettings>";

  auto logger = std::make_unique<mrl::MemoryLogger>();
  mMessages = logger.get();
  mrl::LogManager::Instance().AddLogger("input-test", std::move(logger));
  mGame = std::make_unique<vlm::Game>("Tavik");
  ListenToAll(Keyboard(), mLog, mKeyListeners);
  ListenToAll(Mouse(), mLog, mMouseListeners);
  mGame->Initialise();  // window first, then the managers
  ASSERT_NE(Window().GetGameWindowHandle(), nullptr);
  // Pumping and then discarding the lines drops the events caused by opening the window, so each
  // test starts from an empty log.
  Pump();
  Take();
}

void OpenWindowTest::TearDown() {
  if (mGame) {
    // A test that has already shut down and reset mGame skips this block entirely.
    if (Window().GetPlatformWindow()) mGame->Shutdown();
    mGame.reset();
  }
  mrl::LogManager::Instance().RemoveLogger("input-test");
  // Restores the default settings path so later fixtures do not read from the deleted folder.
  vlm::GameWindow::sSettingsFile = mrl::FileInfo("window.cfg");
  std::filesystem::remove_all(mFolder);
}

void OpenWindowTest::Pump() {
  // The desktop delivers asynchronously: give it a moment, then take all.
  for (int round = 0; round < 3; ++round) {
    // Three rounds of a 10 ms wait, about 30 ms in all, each followed by a window update that
    // hands pending input on.
    usleep(10000);
    Window().Update(mrl::GameTime{});
  }
}

}  // namespace inputtest
