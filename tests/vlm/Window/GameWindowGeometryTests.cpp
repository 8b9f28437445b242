// Display modes offered to the game, the fit of a windowed client area into
// the desktop, fullscreen switching and the pointer's confinement.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>


#include "WindowTestSupport.h"
#include "vlm/Core/DesktopPlatformWindow.h"
#include "vlm/Core/GameWindow.h"
#include "vlm/Core/Platform/Cursor.h"
#include "vlm/Core/Platform/Display.h"
#include "vlm/Core/Platform/SyntheticInput.h"

using vlm::GameWindow;
using vlm::GameWindowSize;
using vlm::platform::Display;
using vlm::platform::DisplayMode;
using vlm::platform::DisplayOverrides;
using vlm::platform::Rect;
using Lines = std::vector<std::string>;

namespace {

// Checks how GameWindow sizes and places the game's window against the display.
// FitClientDimensions and GetWorkableArea are called directly as static functions. The other tests
// first install Display overrides through SetDisplay: a mode list, a work area, system metrics and
// a caption decoration. WriteWindowedSettings can then make a start windowed. After StartGame,
// client size, scaling, refused fullscreen, pointer placement and clipping are read back from the
// native window. Results are read straight after each call, except after a resize, where the test
// pumps messages until the desktop's move reply arrives.
TEST(BestClientDimensions, FitsTheWorkableAreaKeepingTheAspectRatio) {
  // Each case gives a requested client size, the workable area it must fit inside, and the size
  // the fit is expected to produce.
  struct Case {
    mrl::Uint32 width, height;
    mrl::Int32 areaWidth, areaHeight;
    mrl::Uint32 bestWidth, bestHeight;
  };
  const Case cases[] = {
      {1024, 768, 1272, 998, 1024, 768},    // fits
      {1272, 998, 1272, 998, 1272, 998},    // fits exactly
      {1920, 1080, 1272, 998, 1272, 716},   // too wide: 1272 * 1080 / 1920 = 715.5 rounds up
      {1280, 1024, 1272, 998, 1248, 998},   // taller overshoot: 998 * 1280 / 1024 = 1247.5 rounds up
      {1600, 1200, 1272, 998, 1272, 954},   // both over, width more: 1272 * 1200 / 1600 = 954
      {1000, 2000, 1272, 998, 499, 998},    // only the height is over
      {1366, 768, 1366, 768, 1366, 768},
      {1367, 768, 1366, 768, 1366, 767},    // 1366 * 768 / 1367 = 767.44
      {3, 2, 1, 1, 1, 1},                   // 1 * 2 / 3 = 0.67 rounds to 1
      {0, 50, 100, 40, 0, 40},              // no width to scale
  };
  for (const Case& c : cases) {
    // The outputs are reset on every pass, so a call that leaves them unset fails instead of
    // keeping the previous case's numbers.
    mrl::Uint32 width = 0, height = 0;
    // The cases expect the side that overshoots more to be clamped and the other scaled by the
    // same ratio, rounded to nearest. For 1920x1080 in 1272x998, the width ratio 0.6625 is below
    // 998 / 1080 = 0.924, so the width becomes 1272 and the height 715.5 rounds to 716.
    GameWindow::FitClientDimensions(c.width, c.height, c.areaWidth, c.areaHeight, width, height);
    EXPECT_EQ(width, c.bestWidth) << c.width << "x" << c.height << " in " << c.areaWidth << "x" << c.areaHeight;
    EXPECT_EQ(height, c.bestHeight) << c.width << "x" << c.height << " in " << c.areaWidth << "x" << c.areaHeight;
  }
}

// Adds display setup, windowed settings files and access to the desktop back end to the shared
// window-test fixture.
class WindowGeometryTest : public windowtest::WindowTest {
 protected:
  // The workable-area numbers in these tests depend on the fixed metrics and decoration set here.
  void SetDisplay(std::vector<DisplayMode> modes, Rect workArea = Rect{0, 0, 1920, 1200}) {
    DisplayOverrides overrides;
    overrides.modes = std::move(modes);
    // The first listed mode is also the desktop mode, so callers put the desktop resolution first.
    // The list must not be empty, because front() is taken.
    overrides.desktopMode = overrides.modes->front();
    overrides.workArea = workArea;
    // The workable-area test expects 4 off each side, 20 off the top and 5 off the bottom for a
    // windowed style.
    overrides.metrics = vlm::platform::SystemMetrics{4, 5, 20};
    // The workable-area test expects the caption frame to take 3 off the left, 25 off the top and
    // 3 off the right and bottom.
    overrides.captionDecoration = vlm::platform::Decoration{3, 25, 3, 3};
    Display::SetOverrides(overrides);
  }
  // Style 2 is the style the settings tests read back as not fullscreen. The depth is 32 to match
  // the modes SetDisplay lists.
  void WriteWindowedSettings(int width, int height) {
    WriteSettingsFile("<GameWindowSettings><Uint32 name=\"Style\">2</Uint32><GameWindowSize name=\"Resolution\">"
                      "<Uint32 name=\"Width\">" + std::to_string(width) + "</Uint32><Uint32 name=\"Height\">" +
                      std::to_string(height) + "</Uint32><Uint16 name=\"BitsPerPixel\">32</Uint16>"
                      "</GameWindowSize></GameWindowSettings>");
  }
  // The static_cast is unchecked, so this is only valid after StartGame, when the platform window
  // is the desktop implementation.
  vlm::DesktopPlatformWindow& BackEnd() {
    return *static_cast<vlm::DesktopPlatformWindow*>(mGame->GetWindow().GetPlatformWindow());
  }
};

TEST_F(WindowGeometryTest, WorkableAreaLosesMarginsAndFrameUnlessFullscreen) {
  SetDisplay({{1920, 1080, 32, 60}}, Rect{0, 30, 1920, 1080});
  mrl::Int32 left = 0, top = 0, right = 0, bottom = 0;
  GameWindow::GetWorkableArea(left, top, right, bottom, vlm::WINDOW_STYLE_FULLSCREEN);
  EXPECT_EQ((Rect{left, top, right, bottom}), (Rect{0, 30, 1920, 1080}));
  // For a windowed style, each edge of the 0,30 to 1920,1080 work area moves inward by the margin
  // plus the caption frame.
  GameWindow::GetWorkableArea(left, top, right, bottom, vlm::WINDOW_STYLE_MINIMISE_BOX);
  EXPECT_EQ((Rect{left, top, right, bottom}), (Rect{0 + 4 + 3, 30 + 20 + 25, 1920 - 4 - 3, 1080 - 5 - 3}));
  mrl::Int32 x = 0, y = 0;
  GameWindow::GetWorkableAreaCenter(x, y, vlm::WINDOW_STYLE_MINIMISE_BOX);
  EXPECT_EQ(x, 960);
  // The centre is the midpoint of the shrunk area: x is (7 + 1913) / 2 = 960, and y is (75 + 1072)
  // / 2, which truncates to 573.
  EXPECT_EQ(y, (75 + 1072) / 2);
}

// Four behaviours are checked. Refresh-rate duplicates collapse to one size and depth. Listing
// order is kept. The 8-bit mode is always dropped. The minimum removes 1024x700 and 800x600 only
// when both minimums are non-zero.
TEST_F(WindowGeometryTest, DisplayModesAreFilteredAndCollapsed) {
  const std::vector<DisplayMode> modes = {
      {1920, 1080, 32, 75}, {1920, 1080, 32, 60}, {1920, 1080, 16, 60}, {1280, 1024, 32, 60},
      {1024, 768, 32, 60},  {1024, 700, 32, 60},  {800, 600, 32, 60},   {640, 480, 8, 60},
  };
  SetDisplay(modes);
  struct Case {
    mrl::Uint32 minimumX, minimumY;
    std::vector<GameWindowSize> expected;
  };
  const Case cases[] = {
      {1024, 768, {{1920, 1080, 32}, {1920, 1080, 16}, {1280, 1024, 32}, {1024, 768, 32}}},
      {640, 480, {{1920, 1080, 32}, {1920, 1080, 16}, {1280, 1024, 32}, {1024, 768, 32}, {1024, 700, 32},
                  {800, 600, 32}}},
      {0, 768, {{1920, 1080, 32}, {1920, 1080, 16}, {1280, 1024, 32}, {1024, 768, 32}, {1024, 700, 32},
                {800, 600, 32}}},
      {1024, 0, {{1920, 1080, 32}, {1920, 1080, 16}, {1280, 1024, 32}, {1024, 768, 32}, {1024, 700, 32},
                 {800, 600, 32}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.minimumX) + "x" + std::to_string(c.minimumY));
    // These are static members, so each case overwrites them before a fresh game starts.
    GameWindow::sMinimumResolutionX = c.minimumX;
    GameWindow::sMinimumResolutionY = c.minimumY;
    StartGame();
    EXPECT_EQ(mGame->GetWindow().GetAvailableResolutions(), c.expected);
    // 800x600 is accepted unless the 1024x768 minimum removed it from the list.
    EXPECT_EQ(mGame->GetWindow().IsValidResolution(800, 600), c.minimumX != 1024 || c.minimumY != 768);
    // Each case stops its game, so the next case starts again with its own minimums.
    StopGame();
  }
}

// No overrides are set, so the real display is used and only checks that hold for any display are
// made.
TEST_F(WindowGeometryTest, TheRealDisplayOffersItsDesktopMode) {
  StartGame();
  const GameWindow& window = mGame->GetWindow();
  ASSERT_FALSE(window.GetAvailableResolutions().empty());
  EXPECT_TRUE(window.IsValidResolution(window.GetDesktopResolution().Width, window.GetDesktopResolution().Height));
}

TEST_F(WindowGeometryTest, WindowedClientAreaHasTheRequestedSizeCentredInTheWorkArea) {
  SetDisplay({{1920, 1080, 32, 60}, {1366, 768, 32, 60}}, Rect{0, 0, 1920, 1080});
  WriteWindowedSettings(1366, 768);
  StartGame();
  EXPECT_EQ(mGame->GetWindow().GetWindowDimensions().Width, 1366u);
  Rect client;
  // Reads the native window's client rectangle, so the size is checked on the desktop and not only
  // in the game's stored dimensions.
  ASSERT_TRUE(Native().GetClientRectOnScreen(client));
  EXPECT_EQ(client.Width(), 1366);
  EXPECT_EQ(client.Height(), 768);
}

TEST_F(WindowGeometryTest, WindowedRequestLargerThanTheWorkAreaIsScaledDown) {
  // The 1280x800 work area cannot hold the 1920x1080 request.
  SetDisplay({{1920, 1080, 32, 60}, {1280, 1024, 32, 60}}, Rect{0, 0, 1280, 800});
  WriteWindowedSettings(1920, 1080);
  StartGame();
  // Workable: 1280 - 2 * (4 + 3) = 1266 by 800 - 20 - 25 - 5 - 3 = 747.
  const GameWindowSize& dimensions = mGame->GetWindow().GetWindowDimensions();
  // The width limits the fit: 1266 / 1920 = 0.659 is below 747 / 1080 = 0.692.
  EXPECT_EQ(dimensions.Width, 1266u);
  EXPECT_EQ(dimensions.Height, 712u);  // 1266 * 1080 / 1920 = 712.1
  // The requested resolution is kept and the window is scaled. The reported ratio is the window's,
  // 1266 / 712 = 1.77809, not 1920 / 1080 = 1.77778.
  EXPECT_EQ(mEvents.TakeStartingWith("ResolutionApplied"),
            (Lines{"ResolutionApplied 1920x1080 window 1266x712 bpp 32 ratio 1.77809"}));
}

TEST_F(WindowGeometryTest, RefusedFullscreenModeReportsAndKeepsTheWindow) {
  SetDisplay({{1280, 1024, 32, 60}, {1024, 768, 32, 60}});
  WriteWindowedSettings(1024, 768);
  StartGame();
  // Start-up events are discarded, so the next check sees only the fullscreen attempt.
  mEvents.Take();
  // Starting from the active overrides keeps the modes and work area, with mode changes now
  // refused.
  DisplayOverrides refusing = Display::GetOverrides();
  refusing.refuseModeChanges = true;
  Display::SetOverrides(refusing);

  mGame->GetWindow().SetFullscreen(true);
  EXPECT_EQ(mEvents.Take(), (Lines{"FullscreenFailed true 1"}));
  EXPECT_TRUE(mLog->Contains("Failed to change display mode for fullscreen.", mrl::LOG_ERROR));
  // The failed switch leaves the display mode untouched and the window captioned.
  EXPECT_FALSE(Native().IsInDisplayMode());
  EXPECT_TRUE(Native().GetStyle() & vlm::platform::STYLE_CAPTION);
}

TEST_F(WindowGeometryTest, SwitchingBetweenFullscreenAndWindowed) {
  // With no settings file, the first start is fullscreen at the desktop mode, so the test begins
  // in fullscreen.
  StartGame();
  GameWindow& window = mGame->GetWindow();
  const GameWindowSize desktop = window.GetDesktopResolution();
  ASSERT_TRUE(window.IsFullscreen());
  EXPECT_TRUE(Native().GetStyle() & vlm::platform::STYLE_POPUP);
  EXPECT_EQ(Native().GetExtendedStyle(), vlm::platform::EXSTYLE_APPLICATION_WINDOW);
  // Earlier events are dropped, so exactly one ResolutionApplied from leaving fullscreen can be
  // counted.
  mEvents.Take();

  window.SetFullscreen(false);
  EXPECT_FALSE(Native().IsInDisplayMode());
  EXPECT_TRUE(Native().GetStyle() & vlm::platform::STYLE_CAPTION);
  EXPECT_FALSE(Native().GetStyle() & vlm::platform::STYLE_POPUP);
  ASSERT_EQ(mEvents.TakeStartingWith("ResolutionApplied").size(), 1u);
  EXPECT_LE(window.GetWindowDimensions().Width, desktop.Width);

  window.SetFullscreen(true);
  EXPECT_TRUE(Native().IsInDisplayMode());
  // Returning to fullscreen sizes the window to the desktop resolution exactly, not to a fitted
  // size.
  EXPECT_EQ(window.GetWindowDimensions().Width, desktop.Width);
  EXPECT_EQ(window.GetWindowDimensions().Height, desktop.Height);
}

TEST_F(WindowGeometryTest, PointerIsPlacedInsideTheClientAreaAndConfinedToIt) {
  SetDisplay({{1280, 1024, 32, 60}, {640, 480, 32, 60}}, Rect{0, 0, 1280, 1024});
  WriteWindowedSettings(640, 480);
  StartGame();
  GameWindow& window = mGame->GetWindow();
  Rect client;
  ASSERT_TRUE(Native().GetClientRectOnScreen(client));

  struct Case {
    int x, y, screenX, screenY;
  };
  // Game coordinates are clamped to 0 through width - 1 and height - 1, then offset by the client
  // origin. For example, -5,-1 lands on the top-left corner and 5000,100 on the right edge.
  const Case cases[] = {{10, 20, client.left + 10, client.top + 20},
                        {-5, -1, client.left, client.top},
                        {639, 479, client.right - 1, client.bottom - 1},
                        {5000, 100, client.right - 1, client.top + 100},
                        {638, 478, client.left + 638, client.top + 478}};
  for (const Case& c : cases) {
    window.SetCursorPosition(c.x, c.y);  // read at once: other tests share the pointer
    int32_t x = 0, y = 0;
    ASSERT_TRUE(vlm::platform::Cursor::GetPosition(x, y));
    EXPECT_EQ(x, c.screenX) << c.x << "," << c.y;
    EXPECT_EQ(y, c.screenY) << c.x << "," << c.y;
  }

  window.ClipCursor(true);
  Rect clip;
  // Clipping confines the pointer to exactly the client rectangle on screen.
  ASSERT_TRUE(Native().GetCursorClip(clip));
  EXPECT_EQ(clip, client);
  window.ClipCursor(true);  // already clipped: unchanged
  EXPECT_TRUE(BackEnd().IsCursorClipped());
  window.ClipCursor(false);
  // After unclipping, GetCursorClip reports no clip at all.
  EXPECT_FALSE(Native().GetCursorClip(clip));
  EXPECT_FALSE(BackEnd().IsCursorClipped());
}

TEST_F(WindowGeometryTest, ConfinementFollowsTheWindowAfterItMoves) {
  SetDisplay({{1280, 1024, 32, 60}, {640, 480, 32, 60}, {800, 600, 32, 60}}, Rect{0, 0, 1280, 1024});
  WriteWindowedSettings(640, 480);
  StartGame();
  GameWindow& window = mGame->GetWindow();
  // The pointer is clipped before the resize, so the test shows the clip follows the new client
  // area.
  window.ClipCursor(true);
  // The desktop's own move message, which follows the resize, re-clips.
  vlm::platform::synthetic::SetExclusive(false);
  window.SetResolution(800, 600, 32);  // resizes and centres again
  Rect client, clip;
  // The X server answers in its own time, slower on a loaded machine: wait
  // for the move message for up to five seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Both the new width and a clip equal to the client rectangle must be seen before the loop
  // breaks, because the resize and the re-clip can arrive separately.
  while (std::chrono::steady_clock::now() < deadline) {
    Pump();
    if (Native().GetClientRectOnScreen(client) && client.Width() == 800 && Native().GetCursorClip(clip) &&
        clip == client)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // After the deadline, these checks report whatever was last read.
  ASSERT_TRUE(Native().GetCursorClip(clip));
  EXPECT_EQ(client.Width(), 800);
  EXPECT_EQ(clip, client);
}

TEST_F(WindowGeometryTest, CursorShownHiddenAndReplaced) {
  StartGame();
  GameWindow& window = mGame->GetWindow();
  // A new game starts with the pointer shown and the arrow applied.
  EXPECT_TRUE(vlm::platform::Cursor::IsPointerShown());
  EXPECT_EQ(vlm::platform::Cursor::GetApplied(), vlm::platform::Cursor::Arrow());
  window.ShowCursor(false);
  EXPECT_FALSE(vlm::platform::Cursor::IsPointerShown());
  window.ShowCursor(true);
  EXPECT_TRUE(vlm::platform::Cursor::IsPointerShown());

  // Ids the file system does not know change nothing.
  window.SetCursor("CUR_Unknown");
  // The unknown id is not recorded as the cursor resource.
  EXPECT_EQ(window.GetCursorResource(), "");
  EXPECT_EQ(vlm::platform::Cursor::GetApplied(), vlm::platform::Cursor::Arrow());
}

}  // namespace
