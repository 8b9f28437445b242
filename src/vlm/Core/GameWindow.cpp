/*
 * Owns the game's desktop window and the settings that describe it. Initialise lists the display
 * modes, reads the desktop mode, loads the settings file (falling back to the desktop mode,
 * fullscreen) and only then creates the platform window from the finished settings. Update pumps
 * that window's messages each frame, and Shutdown saves the settings and releases the window,
 * holding it until pumping ends if Shutdown is reached from inside the pump. Setters always change
 * mSettings and, once a window exists, ask it to apply the change. The static helpers work out the
 * usable screen area, its centre and a client size that fits inside it.
 */
#include "vlm/Core/GameWindow.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "vlm/Core/DesktopPlatformWindow.h"
#include "mrl/Assert.h"
#include "mrl/FileSystem.h"
#include "mrl/LogManager.h"
#include "vlm/Core/Platform/Display.h"
#include "vlm/Core/Platform/PlatformTypes.h"
#include "vlm/util/XMLTools.h"

namespace vlm {

// One file shared by every GameWindow: LoadSettings reads it and SaveSettings writes it.
mrl::FileInfo GameWindow::sSettingsFile("window.cfg");
// Modes narrower or shorter than these minimums are left out of the available list; setting either
// one to 0 turns the limit off for both.
mrl::Uint32 GameWindow::sMinimumResolutionX = 640;
mrl::Uint32 GameWindow::sMinimumResolutionY = 480;

namespace {

constexpr const char* kSourceFile = "GameWindow";
constexpr mrl::Uint16 kMinimumBitsPerPixel = 16;

// side * other / divisor in single precision, rounded to the nearest pixel,
// halves away from zero; 0 for a zero divisor.
mrl::Uint32 ScaleSide(mrl::Int32 side, mrl::Uint32 other, mrl::Uint32 divisor) {
  if (divisor == 0) return 0;
  // Computed in float; for example side 1000, other 1080, divisor 1920 gives 562.5, which rounds
  // to 563.
  const float scaled = static_cast<float>(side) * static_cast<float>(other);
  // A negative side gives a negative result, which is clamped to 0 before the unsigned cast.
  return static_cast<mrl::Uint32>(std::max(0L, std::lround(scaled / static_cast<float>(divisor))));
}

}  // namespace

GameWindow::GameWindow(mrl::Game& game) : mrl::GameComponent(game) {
  mUpdateOrder = std::numeric_limits<mrl::Int32>::min();
}

// Starts from the given settings, but LoadSettings in Initialise may still replace them with the
// file's contents or the desktop mode.
GameWindow::GameWindow(mrl::Game& game, const GameWindowSettings& settings)
    : mrl::GameComponent(game), mSettings(settings) {}

GameWindow::~GameWindow() = default;

// Reports a missing platform window through mrl::Assert with the line number the caller passes,
// and tells the caller whether the window can be used.
bool GameWindow::CheckPlatformWindow(int line) const {
  if (mPlatformWindow) return true;
  mrl::Assert("mPlatformWindow", "Expression is false. Expected true.", kSourceFile, line);
  return false;
}

// The order matters: LoadSettings checks the loaded size against mAvailableResolutions and falls
// back to mDesktopResolution, so both must be filled first.
void GameWindow::Initialise() {
  PopulateResolutions();
  SetCurrentDesktopResolution();
  if (mPlatformWindow) {
    mrl::Assert("mPlatformWindow == NULL", "Platform window has already been created!", kSourceFile, 84);
    mPlatformWindow.reset();  // one native window per game window
  }
  LoadSettings();
  // Created only after the settings are final, because the window is built from mSettings.
  mPlatformWindow = std::make_unique<DesktopPlatformWindow>(*this, mSettings);
  OnInitialised.Fire();
}

void GameWindow::LoadSettings() {
  bool keepSettings = false;
  // Starts a fresh record of any file that could not be read; SaveSettings consults this record
  // before it writes.
  mUnreadSettings.Clear();
  if (sSettingsFile.Exists()) {
    if (XMLTools::LoadFromFile(mSettings, sSettingsFile.GetPath()))
      MRL_LOG(mrl::LOG_INFO) << sSettingsFile.GetName() << " settings file loaded.";
    else
      mUnreadSettings.LoadFailed(sSettingsFile.GetPath());
    // Checked against the modes PopulateResolutions kept, whether or not the read succeeded; if
    // the file is absent, keepSettings stays false.
    keepSettings = IsValidResolution(mSettings.Resolution.Width, mSettings.Resolution.Height);
  }
  // Without a display nothing is known of its modes: keep what was read.
  if (!keepSettings && mDesktopResolution.Width != 0) {
    // First start, or a mode the display no longer offers: the desktop's own
    // mode, fullscreen.
    mSettings.Resolution = mDesktopResolution;
    // Assigns the whole style, so any other style bits read from the file are dropped.
    mSettings.Style = WINDOW_STYLE_FULLSCREEN;
  }
}

void GameWindow::SaveSettings() {
  // When mUnreadSettings answers false the save is skipped, and the file on disk stays as it is.
  if (!mUnreadSettings.KeepAsideBeforeSave(sSettingsFile.GetPath())) return;
  if (XMLTools::SaveToFile(mSettings, sSettingsFile.GetPath()))
    MRL_LOG(mrl::LOG_INFO) << sSettingsFile.GetName() << " settings file saved.";
}

void GameWindow::Shutdown() {
  // Only reports a missing window; the rest of Shutdown still runs, and each step below checks the
  // window itself.
  CheckPlatformWindow(106);
  // A window that never opened has nothing to record, and must not replace
  // the settings of a run that had a display.
  if (mPlatformWindow && mPlatformWindow->GetHandle()) SaveSettings();
  // Listeners run after the settings are saved but while the window still exists.
  OnShuttingDown.Fire();
  // While PumpMessages is running, destroying the window would remove it from under its own
  // message loop, so it is parked here until Update finishes pumping.
  if (mPumping) mRetiredPlatformWindow = std::move(mPlatformWindow);
  else mPlatformWindow.reset();
}

void GameWindow::Update(const mrl::GameTime&) {
  if (!CheckPlatformWindow(117)) return;
  // Marks the span in which Shutdown must defer destroying the window.
  mPumping = true;
  mPlatformWindow->PumpMessages();
  mPumping = false;
  // Frees any window that Shutdown retired during this pump, now that PumpMessages has returned.
  mRetiredPlatformWindow.reset();
}

void GameWindow::SetWindowSettings(const GameWindowSettings& settings) {
  // The settings are stored even without a window, so the assert only reports the problem and a
  // later window creation uses them.
  CheckPlatformWindow(123);
  mSettings = settings;
  if (!mPlatformWindow) return;
  mPlatformWindow->UpdateWindow();
  mPlatformWindow->ApplyTitle();
  mPlatformWindow->ApplyFullscreen();
  mPlatformWindow->ApplyStyle();
}

void GameWindow::SetTitle(const std::string& title) {
  mSettings.Title = title;
  if (mPlatformWindow) mPlatformWindow->ApplyTitle();
}

void GameWindow::SetStyle(mrl::Uint32 style) {
  mSettings.Style = style;
  if (mPlatformWindow) mPlatformWindow->ApplyStyle();
}

void GameWindow::SetFullscreen(bool fullscreen) {
  if (fullscreen) mSettings.Style |= WINDOW_STYLE_FULLSCREEN;
  else mSettings.Style &= ~static_cast<mrl::Uint32>(WINDOW_STYLE_FULLSCREEN);
  if (mPlatformWindow) mPlatformWindow->ApplyFullscreen();
}

void GameWindow::SetResolution(mrl::Uint32 width, mrl::Uint32 height, mrl::Uint16 bitsPerPixel) {
  // Before the window exists, the size is stored unchecked and the bit depth is left unchanged;
  // LoadSettings at Initialise may later replace both.
  if (!mPlatformWindow) {
    mSettings.Resolution.Width = width;
    mSettings.Resolution.Height = height;
    return;
  }
  // A size the display does not offer is ignored silently, leaving both the settings and the
  // window unchanged.
  if (!IsValidResolution(width, height)) return;
  mSettings.Resolution = GameWindowSize{width, height, bitsPerPixel};
  mPlatformWindow->UpdateWindow();
}

// Compares only width and height, so 1920x1080 matches whether the listed mode is 16 or 32 bits
// per pixel.
bool GameWindow::IsValidResolution(mrl::Uint32 width, mrl::Uint32 height) const {
  return std::any_of(mAvailableResolutions.begin(), mAvailableResolutions.end(),
                     [&](const GameWindowSize& mode) { return mode.Width == width && mode.Height == height; });
}

void GameWindow::CenterPosition() {
  // Re-applying the window settings is how the window is placed at the centre.
  if (CheckPlatformWindow(134)) mPlatformWindow->UpdateWindow();
}

void GameWindow::Show(bool show) {
  if (CheckPlatformWindow(181)) mPlatformWindow->Show(show);
}

void GameWindow::ShowCursor(bool show) {
  if (CheckPlatformWindow(187)) mPlatformWindow->ShowCursor(show);
}

void GameWindow::SetCursor(const char* resourceId) {
  // Without a window the request is dropped and is not remembered for later.
  if (!mPlatformWindow) return;
  // Null goes back to the platform's default pointer and forgets the resource id.
  if (!resourceId) {
    mPlatformWindow->SetCursor(nullptr);
    mCursorResource.clear();
    return;
  }
  // The id is hashed to look up a registered resource; an unknown id or a missing file leaves both
  // the current cursor and mCursorResource unchanged.
  const mrl::FileInfo* file = mrl::FileSystem::Instance().GetResource(mrl::Hash(resourceId));
  if (!file || !file->Exists()) return;
  mPlatformWindow->SetCursor(file->c_str());
  mCursorResource = resourceId;
}

void GameWindow::SetCursorPosition(int x, int y) {
  if (mPlatformWindow) mPlatformWindow->SetCursorPosition(x, y);
}

void GameWindow::CenterCursorPosition() {
  // Uses the client size from the settings, halved with integer division; for example 1023x767
  // gives (511, 383).
  SetCursorPosition(static_cast<int>(mSettings.WindowDimensions.Width / 2),
                    static_cast<int>(mSettings.WindowDimensions.Height / 2));
}

void GameWindow::ClipCursor(bool clip) {
  if (mPlatformWindow) mPlatformWindow->ClipCursor(clip);
}

void GameWindow::SetAcceptDragDrop(bool accept) {
  if (mPlatformWindow) mPlatformWindow->SetAcceptDragDrop(accept);
}

platform::NativeWindow* GameWindow::GetGameWindowHandle() const {
  // Gives nullptr, after an assert, when no platform window exists.
  return CheckPlatformWindow(66) ? mPlatformWindow->GetHandle() : nullptr;
}

void GameWindow::PopulateResolutions() {
  mAvailableResolutions.clear();
  // The minimum size applies only when both minimums are non-zero.
  const bool limitSize = sMinimumResolutionX != 0 && sMinimumResolutionY != 0;
  for (const platform::DisplayMode& mode : platform::Display::GetModes()) {
    if (limitSize && (mode.width < sMinimumResolutionX || mode.height < sMinimumResolutionY)) continue;
    // Modes with fewer than 16 bits per pixel are never offered.
    if (mode.bitsPerPixel < kMinimumBitsPerPixel) continue;
    const GameWindowSize size{mode.width, mode.height, mode.bitsPerPixel};
    // Modes that differ only in refresh rate are one resolution.
    if (std::find(mAvailableResolutions.begin(), mAvailableResolutions.end(), size) != mAvailableResolutions.end())
      continue;
    mAvailableResolutions.push_back(size);
  }
}

void GameWindow::SetCurrentDesktopResolution() {
  platform::DisplayMode desktop;
  // On failure mDesktopResolution keeps its earlier value; LoadSettings treats a zero width as
  // meaning no display is known.
  if (platform::Display::GetDesktopMode(desktop))
    mDesktopResolution = GameWindowSize{desktop.width, desktop.height, desktop.bitsPerPixel};
}

// Every style is visible and has a caption; only the minimise box and system menu bits are carried
// over, so the fullscreen bit has no effect here.
mrl::Uint32 GameWindow::GetSystemWindowStyle(mrl::Uint32 styleBits) {
  mrl::Uint32 style = platform::STYLE_VISIBLE | platform::STYLE_CAPTION;
  if (styleBits & WINDOW_STYLE_MINIMISE_BOX) style |= platform::STYLE_MINIMISE_BOX;
  if (styleBits & WINDOW_STYLE_SYSTEM_MENU) style |= platform::STYLE_SYSTEM_MENU;
  return style;
}

// Starts from the display's work area. For windowed styles it then shrinks the area by the sizing
// frame, a small caption and the style's decoration, so that a client area of the resulting size
// fits on screen together with its frame.
void GameWindow::GetWorkableArea(mrl::Int32& left, mrl::Int32& top, mrl::Int32& right, mrl::Int32& bottom,
                                 mrl::Uint32 styleBits) {
  const platform::Rect area = platform::Display::GetWorkArea();
  left = area.left;
  top = area.top;
  right = area.right;
  bottom = area.bottom;
  if (styleBits & WINDOW_STYLE_FULLSCREEN) return;

  const platform::SystemMetrics metrics = platform::Display::GetSystemMetrics();
  left += metrics.sizingFrameWidth;
  right -= metrics.sizingFrameWidth;
  // The top edge gives up a small caption's height, while the bottom edge gives up only a frame's
  // height.
  top += metrics.smallCaptionHeight;
  bottom -= metrics.sizingFrameHeight;
  const platform::Decoration frame = platform::Display::GetDecoration(GetSystemWindowStyle(styleBits));
  left += frame.left;
  top += frame.top;
  right -= frame.right;
  bottom -= frame.bottom;
}

void GameWindow::GetWorkableAreaCenter(mrl::Int32& x, mrl::Int32& y, mrl::Uint32 styleBits) {
  mrl::Int32 left = 0, top = 0, right = 0, bottom = 0;
  GetWorkableArea(left, top, right, bottom, styleBits);
  // The sum is cast to unsigned before halving; for example left 0 and right 1920 give x 960.
  x = static_cast<mrl::Int32>(static_cast<mrl::Uint32>(left + right) / 2u);
  y = static_cast<mrl::Int32>(static_cast<mrl::Uint32>(top + bottom) / 2u);
}

void GameWindow::GetBestClientWindowDimensions(mrl::Uint32 width, mrl::Uint32 height, mrl::Uint32 styleBits,
                                               mrl::Uint32& bestWidth, mrl::Uint32& bestHeight) {
  mrl::Int32 left = 0, top = 0, right = 0, bottom = 0;
  GetWorkableArea(left, top, right, bottom, styleBits);
  // right - left and bottom - top are the room left for the client area inside the frame.
  FitClientDimensions(width, height, right - left, bottom - top, bestWidth, bestHeight);
}

void GameWindow::FitClientDimensions(mrl::Uint32 width, mrl::Uint32 height, mrl::Int32 workableWidth,
                                     mrl::Int32 workableHeight, mrl::Uint32& bestWidth, mrl::Uint32& bestHeight) {
  // Widened to 64 bits so that a request larger than the area gives a negative spare value instead
  // of wrapping around.
  const mrl::Int64 spareWidth = static_cast<mrl::Int64>(workableWidth) - width;
  const mrl::Int64 spareHeight = static_cast<mrl::Int64>(workableHeight) - height;
  if (spareWidth >= 0 && spareHeight >= 0) {
    bestWidth = width;
    bestHeight = height;
    return;
  }
  // The side that overshoots more is fitted; the other keeps the ratio.
  if (spareWidth < spareHeight) {
    // A negative workable size is clamped to 0.
    bestWidth = static_cast<mrl::Uint32>(std::max(0, workableWidth));
    bestHeight = ScaleSide(workableWidth, height, width);
  } else {
    // Ties also come here, fitting the height; for example a 2000x1000 request in a 1900x900 area
    // gives 900 high and 1800 wide.
    bestHeight = static_cast<mrl::Uint32>(std::max(0, workableHeight));
    bestWidth = ScaleSide(workableHeight, width, height);
  }
}

}  // namespace vlm
