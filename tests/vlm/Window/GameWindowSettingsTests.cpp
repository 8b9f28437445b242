// The window's settings file across starts, and the choice of display mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "WindowTestSupport.h"
#include "mrl/Services.h"
#include "vlm/Core/GameWindow.h"
#include "vlm/Core/Platform/Display.h"

using vlm::GameWindow;
using vlm::GameWindowSize;
using vlm::platform::Display;
using vlm::platform::DisplayMode;
using vlm::platform::DisplayOverrides;

namespace {

// Checks how GameWindow reads and writes its settings file and picks a display mode at start. Each
// test writes a settings file or leaves it out, may install a fixed three-mode display through
// UseThreeModeDisplay, then starts the game and reads the chosen style, resolution and window size
// back. Shutdown writes the settings again, so a later start can be checked against what was
// saved. Unreadable, deeply nested or linked files, resolutions the display no longer lists, calls
// made before the native window exists, and the window's registration as a service are also
// covered.
class WindowSettingsTest : public windowtest::WindowTest {
 protected:
  // A display of three modes (1280 by 1024 the desktop), with a work area
  // large enough for each of them.
  void UseThreeModeDisplay() {
    DisplayOverrides overrides;
    overrides.modes = std::vector<DisplayMode>{{1280, 1024, 32, 60}, {1024, 768, 32, 60}, {800, 600, 32, 60}};
    // The desktop mode is the first listed mode, so a fallback resolves to 1280x1024 at 32 bits.
    overrides.desktopMode = DisplayMode{1280, 1024, 32, 60};
    // The work area is larger than every listed mode, so windowed sizes are never scaled down
    // here.
    overrides.workArea = vlm::platform::Rect{0, 0, 1920, 1200};
    Display::SetOverrides(overrides);
  }
};

TEST_F(WindowSettingsTest, FirstStartIsFullscreenAtTheDesktopModeAndIsSavedAtShutdown) {
  // No overrides are installed, so the expectations follow whatever desktop mode the test machine
  // reports.
  DisplayMode desktop;
  ASSERT_TRUE(Display::GetDesktopMode(desktop));
  StartGame();
  const GameWindow& window = mGame->GetWindow();
  EXPECT_TRUE(window.IsFullscreen());
  // Style 4 is the fullscreen style chosen on a first start.
  EXPECT_EQ(window.GetSettings().Style, 4u);
  EXPECT_EQ(window.GetResolution(), (GameWindowSize{desktop.width, desktop.height, desktop.bitsPerPixel}));
  EXPECT_EQ(window.GetWindowDimensions().Width, desktop.width);
  EXPECT_EQ(window.GetWindowDimensions().Height, desktop.height);
  EXPECT_EQ(window.GetSettings().Title, "Tavik");  // the game's name, not the default title
  EXPECT_TRUE(Native().IsInDisplayMode());

  // Shutdown writes the settings as used, and the log confirms the save.
  mGame->Shutdown();
  EXPECT_TRUE(mLog->Contains("window.cfg settings file saved."));
  // The file is compared byte for byte: four-space indentation, title first, then style and
  // resolution, with a trailing newline.
  const std::string expected = "<GameWindowSettings>\n"
                               "    <String name=\"Title\">Tavik</String>\n"
                               "    <Uint32 name=\"Style\">4</Uint32>\n"
                               "    <GameWindowSize name=\"Resolution\">\n"
                               "        <Uint32 name=\"Width\">" + std::to_string(desktop.width) + "</Uint32>\n"
                               "        <Uint32 name=\"Height\">" + std::to_string(desktop.height) + "</Uint32>\n"
                               "        <Uint16 name=\"BitsPerPixel\">" + std::to_string(desktop.bitsPerPixel) +
                               "</Uint16>\n"
                               "    </GameWindowSize>\n"
                               "</GameWindowSettings>\n";
  EXPECT_EQ(ReadSettingsFile(), expected);
}

TEST_F(WindowSettingsTest, SavedSettingsAreReadBackAtTheNextStart) {
  UseThreeModeDisplay();
  // Style 3 comes back as not fullscreen. The stored title is not used, because the title is set
  // from the game's name.
  WriteSettingsFile(
      "<GameWindowSettings><String name=\"Title\">Old title</String><Uint32 name=\"Style\">3</Uint32>"
      "<GameWindowSize name=\"Resolution\"><Uint32 name=\"Width\">1024</Uint32>"
      "<Uint32 name=\"Height\">768</Uint32><Uint16 name=\"BitsPerPixel\">32</Uint16></GameWindowSize>"
      "</GameWindowSettings>");
  StartGame();
  const GameWindow& window = mGame->GetWindow();
  EXPECT_TRUE(mLog->Contains("window.cfg settings file loaded."));
  EXPECT_FALSE(window.IsFullscreen());
  EXPECT_EQ(window.GetSettings().Style, 3u);
  EXPECT_EQ(window.GetResolution(), (GameWindowSize{1024, 768, 32}));
  EXPECT_EQ(window.GetWindowDimensions().Width, 1024u);
  EXPECT_EQ(window.GetWindowDimensions().Height, 768u);
  // 1024 / 768 gives a ratio of about 1.3333.
  EXPECT_FLOAT_EQ(window.GetAspectRatio(), 1024.0f / 768.0f);
  EXPECT_EQ(window.GetSettings().Title, "Tavik");
  vlm::platform::Rect client;
  ASSERT_TRUE(Native().GetClientRectOnScreen(client));
  EXPECT_EQ(client.Width(), 1024);
  EXPECT_EQ(client.Height(), 768);

  // Written back as it was used; a third start reads the same.
  mGame->Shutdown();
  // StopGame and StartGame make a new game that reads the file this shutdown just wrote.
  StopGame();
  StartGame();
  EXPECT_EQ(mGame->GetWindow().GetResolution(), (GameWindowSize{1024, 768, 32}));
  EXPECT_EQ(mGame->GetWindow().GetSettings().Style, 3u);
}

TEST_F(WindowSettingsTest, UnreadableSettingsFileOpensWindowedAtTheDefaultSize) {
  UseThreeModeDisplay();
  // Nested 100,000 levels deep, a file would overflow the parser's stack: it
  // is refused before it is parsed.
  std::string deep = "<GameWindowSettings>";
  for (int i = 0; i < 100000; ++i) deep += "<GameWindowSize name=\"Resolution\">";
  // The four inputs are an empty file, a mismatched closing tag, a wrong root element and the deep
  // nesting. Each falls back to windowed style 2 at 1024x768, 16 bits, not to the desktop mode
  // used when no file exists.
  for (const std::string& text : {std::string(), std::string("<GameWindowSettings><String name=\"Title\">x</Uint32>"),
                                 std::string("<Other/>"), deep}) {
    SCOPED_TRACE(text.substr(0, 80));
    WriteSettingsFile(text);
    StartGame();
    const GameWindow& window = mGame->GetWindow();
    EXPECT_FALSE(window.IsFullscreen());
    EXPECT_EQ(window.GetSettings().Style, 2u);
    EXPECT_EQ(window.GetResolution(), (GameWindowSize{1024, 768, 16}));
    // A file that did not load is not reported as loaded.
    EXPECT_FALSE(mLog->Contains("window.cfg settings file loaded."));
    // Each failure logs an error that names the settings file.
    EXPECT_TRUE(mLog->Contains("window.cfg", mrl::LOG_ERROR));
    if (text == deep) {
      EXPECT_TRUE(mLog->Contains("nested deeper than", mrl::LOG_ERROR));
    }
    StopGame();
    // The log is cleared, so the next case's checks see only its own messages.
    mLog->Clear();
  }
}

TEST_F(WindowSettingsTest, SavingReplacesALinkNamedLikeTheSettingsFileInsteadOfItsTarget) {
  UseThreeModeDisplay();
  const std::filesystem::path victim = mFolder / "precious.txt";
  std::ofstream(victim) << "not a settings file";
  // The settings path is a link to an unrelated file, so saving must not write through it.
  std::filesystem::create_symlink(victim, vlm::GameWindow::sSettingsFile.GetPath());
  StartGame();
  StopGame();

  std::ifstream victimFile(victim);
  // The link's target keeps its original bytes.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victimFile), {}), "not a settings file");
  // The link could not be read as settings, but holds no bytes to keep aside.
  EXPECT_FALSE(std::filesystem::exists(vlm::GameWindow::sSettingsFile.GetPath() + ".unread"));
  // The link is replaced by a regular settings file.
  EXPECT_FALSE(std::filesystem::is_symlink(vlm::GameWindow::sSettingsFile.GetPath()));
  EXPECT_NE(ReadSettingsFile().find("<GameWindowSettings>"), std::string::npos);
  // Masking with perms::all drops any special bits, leaving exactly owner read and write.
  EXPECT_EQ(std::filesystem::status(vlm::GameWindow::sSettingsFile.GetPath()).permissions() &
                std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(WindowSettingsTest, ResolutionTheDisplayNoLongerOffersFallsBackToFullscreenDesktop) {
  UseThreeModeDisplay();
  // 1366x768 is not among the three listed modes, and no depth is given.
  WriteSettingsFile(
      "<GameWindowSettings><Uint32 name=\"Style\">2</Uint32><GameWindowSize name=\"Resolution\">"
      "<Uint32 name=\"Width\">1366</Uint32><Uint32 name=\"Height\">768</Uint32></GameWindowSize>"
      "</GameWindowSettings>");
  StartGame();
  // The fallback is fullscreen at the desktop mode, not windowed at the stored size.
  EXPECT_EQ(mGame->GetWindow().GetSettings().Style, 4u);
  EXPECT_EQ(mGame->GetWindow().GetResolution(), (GameWindowSize{1280, 1024, 32}));
}

TEST_F(WindowSettingsTest, SetResolutionBeforeTheWindowExistsStoresOnlyTheSize) {
  UseThreeModeDisplay();
  // The Game is built but not initialised, so no native window exists yet.
  mGame = std::make_unique<vlm::Game>("Tavik");
  GameWindow& window = mGame->GetWindow();
  window.SetResolution(1366, 768, 8);
  // Before a window exists, the size is stored unchecked, even though 1366x768 is not listed, and
  // depth 8 is raised to 16.
  EXPECT_EQ(window.GetResolution(), (GameWindowSize{1366, 768, 16}));
  // Without a settings file the desktop mode replaces it.
  mGame->Initialise();
  EXPECT_EQ(window.GetResolution(), (GameWindowSize{1280, 1024, 32}));
  EXPECT_EQ(window.GetSettings().Style, 4u);

  // Once the window exists, only offered sizes are taken, with their depth.
  window.SetResolution(1366, 768, 32);
  // 1366x768 is not listed, so the earlier resolution stays.
  EXPECT_EQ(window.GetResolution(), (GameWindowSize{1280, 1024, 32}));
  window.SetResolution(800, 600, 24);
  // The requested 24 bits are kept, although the display lists 800x600 only at 32 bits.
  EXPECT_EQ(window.GetResolution(), (GameWindowSize{800, 600, 24}));
}

TEST_F(WindowSettingsTest, ShellGameRegistersItsWindowAsAServiceWhileItLives) {
  mGame = std::make_unique<vlm::Game>("Tavik");
  // Constructing the game registers its window as the GameWindow service.
  EXPECT_EQ(mrl::Services::Get<GameWindow>(), &mGame->GetWindow());
  // The update order is the lowest value an int32 can hold.
  EXPECT_EQ(mGame->GetWindow().GetUpdateOrder(), INT32_MIN);
  mGame.reset();
  // Destroying the game removes the registration.
  EXPECT_EQ(mrl::Services::Get<GameWindow>(), nullptr);
}

TEST_F(WindowSettingsTest, OperationsWithoutANativeWindowAssertAndDoNothing) {
  mGame = std::make_unique<vlm::Game>("Tavik");
  GameWindow& window = mGame->GetWindow();
  window.Show(true);
  window.CenterPosition();
  EXPECT_EQ(window.GetGameWindowHandle(), nullptr);
  // Show and CenterPosition without a native window log an error naming mPlatformWindow and leave
  // the handle null.
  EXPECT_TRUE(mLog->Contains("mPlatformWindow", mrl::LOG_ERROR));
}

}  // namespace
