#pragma once

namespace vlm {

class GameWindow;
struct GameWindowSettings;
namespace platform {
class NativeWindow;
}

// The native side of the game window: creates the desktop window from the
// game window's settings, keeps it in step with them, and turns the
// desktop's messages into the game window's events.
class PlatformWindow {
 public:
  PlatformWindow(GameWindow& gameWindow, GameWindowSettings& settings)
      : mGameWindow(gameWindow), mSettings(settings) {}
  PlatformWindow(const PlatformWindow&) = delete;
  PlatformWindow& operator=(const PlatformWindow&) = delete;

  // The native window; null when the desktop refused to create one.
  virtual platform::NativeWindow* GetHandle() const = 0;
  virtual ~PlatformWindow() = default;
  // Size and position from the settings (fullscreen or centred).
  virtual void UpdateWindow() = 0;
  virtual void ApplyTitle() = 0;
  virtual void ApplyStyle() = 0;
  virtual void ApplyFullscreen() = 0;
  virtual void Show(bool show) = 0;
  virtual void ShowCursor(bool show) = 0;
  // A cursor file, or null for the standard arrow.
  virtual void SetCursor(const char* cursorPath) = 0;
  // Client coordinates, kept inside the client area.
  virtual void SetCursorPosition(int x, int y) = 0;
  virtual void ClipCursor(bool clip) = 0;
  // Delivers the window's pending messages as events.
  virtual void PumpMessages() = 0;
  virtual void SetAcceptDragDrop(bool accept) = 0;

 protected:
  GameWindow& mGameWindow;
  GameWindowSettings& mSettings;
};

}  // namespace vlm
