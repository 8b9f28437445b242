#pragma once
#include <memory>
#include <string>
#include <unordered_map>

#include "mrl/Types.h"
#include "vlm/Core/PlatformWindow.h"
#include "vlm/Core/Platform/PlatformMessage.h"
#include "vlm/Core/Platform/PlatformTypes.h"
#include "vlm/Input/KeyCodes.h"
#include "vlm/Input/MouseButtons.h"

namespace vlm {

namespace platform {
class Cursor;
}

// The game window's back end on the desktop platform layer: one native
// window, its fullscreen switching, sizing and centring, the cursor cache,
// pointer clipping and placement, and the translation of the window's
// messages into the game window's events.
class DesktopPlatformWindow : public PlatformWindow {
 public:
  // Creates and shows the native window from the settings, replacing the
  // settings' title with the game's name, then applies fullscreen or size
  // and position (which fires OnResolutionApplied).
  DesktopPlatformWindow(GameWindow& gameWindow, GameWindowSettings& settings);
  ~DesktopPlatformWindow() override;

  platform::NativeWindow* GetHandle() const override { return mWindow.get(); }
  void UpdateWindow() override;
  void ApplyTitle() override;
  void ApplyStyle() override;
  void ApplyFullscreen() override;
  void Show(bool show) override;
  void ShowCursor(bool show) override;
  void SetCursor(const char* cursorPath) override;
  void SetCursorPosition(int x, int y) override;
  void ClipCursor(bool clip) override;
  void PumpMessages() override;
  void SetAcceptDragDrop(bool accept) override;

  // Hands one message to the game window's events, as the pump does.
  void HandleMessage(const platform::Message& message);

  // The key code of a key message; NoKey for keys the game does not name.
  static Key::Code TranslateKey(const platform::Message& message);
  // The game's button of a platform button.
  static Mouse::Button TranslateButton(platform::PointerButton button);

  bool IsCursorShown() const { return mCursorShown; }
  bool IsCursorClipped() const { return mClipped; }
  bool IsTrackingMouse() const { return mTracking; }
  platform::Cursor* GetCurrentCursor() const { return mCursor; }
  size_t GetCachedCursorCount() const { return mCursorCache.size(); }

  // The number of back ends alive in the process.
  static int GetLiveCount();

 private:
  platform::Rect ComputeWindowedRect();
  void ApplyCursor();
  void DropFiles(const platform::Message& message);

  std::unique_ptr<platform::NativeWindow> mWindow;
  platform::Cursor* mCursor = nullptr;
  bool mCursorShown = true;
  bool mTracking = false;
  bool mClipped = false;
  bool mReclipPending = false;
  std::unordered_map<mrl::Uint32, std::unique_ptr<platform::Cursor>> mCursorCache;
};

}  // namespace vlm
