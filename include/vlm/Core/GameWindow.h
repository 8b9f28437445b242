#pragma once
#include <memory>
#include <string>
#include <vector>

#include "mrl/Delegate.h"
#include "mrl/FileInfo.h"
#include "mrl/GameComponent.h"
#include "mrl/Types.h"
#include "mrl/UnreadSettingsFile.h"
#include "vlm/Core/GameWindowSettings.h"
#include "vlm/Core/GameWindowSize.h"
#include "vlm/Input/KeyCodes.h"
#include "vlm/Input/MouseButtons.h"

namespace vlm {

class PlatformWindow;
namespace platform {
class NativeWindow;
}

// The game window as the rest of the engine sees it: its settings (kept in
// the settings file between runs), the display modes it may use, its events,
// and thin operations on the native window, which a PlatformWindow back end
// carries out. The window opens in Initialise, delivers its events from
// Update (so every window, key and mouse event fires inside the update
// pass) and closes in Shutdown, saving its settings.
class GameWindow : public mrl::GameComponent {
 public:
  using FileList = std::vector<std::string>;

  // Events, in the order listeners usually care about them.
  DelegateList<mrl::Uint32, mrl::Uint32, mrl::Uint32, mrl::Uint32, mrl::Uint16, float>
      OnResolutionApplied;  // resolution w, h, window w, h, bits per pixel, aspect ratio
  DelegateList<> OnInitialised;
  DelegateList<> OnShuttingDown;  // after the settings are saved
  DelegateList<> OnClose;         // the user asked to close; the window stays
  DelegateList<> OnLostFocus;
  DelegateList<> OnGainedFocus;
  DelegateList<bool, int> OnFullscreenFailed;  // always (true, 1)
  DelegateList<Key::Code> OnKeyDown;           // also on auto-repeat
  DelegateList<Key::Code> OnKeyUp;
  DelegateList<mrl::Uint32> OnKeyChar;         // a typed character's code
  DelegateList<mrl::Int32, mrl::Int32> OnMouseMove;
  DelegateList<mrl::Int32, mrl::Int32, Mouse::Button> OnMouseDblClick;
  DelegateList<mrl::Int32, mrl::Int32, Mouse::Button> OnMouseDown;
  DelegateList<mrl::Int32, mrl::Int32, Mouse::Button> OnMouseUp;
  DelegateList<mrl::Int32> OnMouseWheel;       // whole notches, away from the user positive
  DelegateList<> OnMouseEnter;
  DelegateList<> OnMouseLeave;
  DelegateList<mrl::Int32, mrl::Int32, const FileList*> OnFilesDropped;  // drop point, paths

  // The window the shell game uses: updated before every other component.
  explicit GameWindow(mrl::Game& game);
  // A window with its own settings and the default update order.
  GameWindow(mrl::Game& game, const GameWindowSettings& settings);
  ~GameWindow() override;

  void Update(const mrl::GameTime& gameTime) override;
  void Initialise() override;
  void Shutdown() override;

  // Takes all five fields and applies size and position, title, fullscreen
  // state and style, in that order.
  void SetWindowSettings(const GameWindowSettings& settings);
  void SetTitle(const std::string& title);
  void SetStyle(mrl::Uint32 style);
  void SetFullscreen(bool fullscreen);
  // Before the window exists, stores width and height only. Afterwards, a
  // size the display does not offer is ignored.
  void SetResolution(mrl::Uint32 width, mrl::Uint32 height, mrl::Uint16 bitsPerPixel);
  bool IsValidResolution(mrl::Uint32 width, mrl::Uint32 height) const;
  void CenterPosition();
  void Show(bool show);
  void ShowCursor(bool show);
  // A cursor by resource id, or null for the standard arrow. An id that
  // does not resolve to an existing file is ignored.
  void SetCursor(const char* resourceId);
  void SetCursorPosition(int x, int y);
  void CenterCursorPosition();
  void ClipCursor(bool clip);
  void SetAcceptDragDrop(bool accept);

  // The native window the renderer draws on.
  platform::NativeWindow* GetGameWindowHandle() const;
  PlatformWindow* GetPlatformWindow() const { return mPlatformWindow.get(); }

  const GameWindowSettings& GetSettings() const { return mSettings; }
  const GameWindowSize& GetResolution() const { return mSettings.Resolution; }
  const GameWindowSize& GetWindowDimensions() const { return mSettings.WindowDimensions; }
  const GameWindowSize& GetDesktopResolution() const { return mDesktopResolution; }
  const std::vector<GameWindowSize>& GetAvailableResolutions() const { return mAvailableResolutions; }
  const std::string& GetCursorResource() const { return mCursorResource; }
  bool IsFullscreen() const { return (mSettings.Style & WINDOW_STYLE_FULLSCREEN) != 0; }
  float GetAspectRatio() const { return mSettings.AspectRatio; }

  // The native window style of the style bits: always a visible window with
  // a caption, plus the minimise box and system menu the bits ask for.
  static mrl::Uint32 GetSystemWindowStyle(mrl::Uint32 styleBits);
  // The largest client area a window of the style bits can have on the
  // desktop's work area, frame and margins taken off unless fullscreen.
  static void GetWorkableArea(mrl::Int32& left, mrl::Int32& top, mrl::Int32& right, mrl::Int32& bottom,
                              mrl::Uint32 styleBits);
  static void GetWorkableAreaCenter(mrl::Int32& x, mrl::Int32& y, mrl::Uint32 styleBits);
  // The requested client size, or when it does not fit the workable area,
  // the largest size of the same aspect ratio that does.
  static void GetBestClientWindowDimensions(mrl::Uint32 width, mrl::Uint32 height, mrl::Uint32 styleBits,
                                            mrl::Uint32& bestWidth, mrl::Uint32& bestHeight);
  // The same against a workable area of the given size.
  static void FitClientDimensions(mrl::Uint32 width, mrl::Uint32 height, mrl::Int32 workableWidth,
                                  mrl::Int32 workableHeight, mrl::Uint32& bestWidth, mrl::Uint32& bestHeight);

  // Where the settings live between runs; the game points it at the
  // per-user folder before the window initialises.
  static mrl::FileInfo sSettingsFile;
  // Smaller display modes are not offered (when both are non-zero).
  static mrl::Uint32 sMinimumResolutionX;
  static mrl::Uint32 sMinimumResolutionY;

 private:
  void PopulateResolutions();
  void SetCurrentDesktopResolution();
  void LoadSettings();
  void SaveSettings();
  bool CheckPlatformWindow(int line) const;

  std::unique_ptr<PlatformWindow> mPlatformWindow;
  // A back end shut down by a listener while it was delivering messages:
  // it is deleted once its pump has returned.
  std::unique_ptr<PlatformWindow> mRetiredPlatformWindow;
  bool mPumping = false;
  GameWindowSettings mSettings;
  // A settings file that did not load is kept aside before it is saved over.
  mrl::UnreadSettingsFile mUnreadSettings;
  std::string mCursorResource;
  std::vector<GameWindowSize> mAvailableResolutions;
  GameWindowSize mDesktopResolution;
};

}  // namespace vlm
