#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "vlm/Core/Platform/PlatformMessage.h"
#include "vlm/Core/Platform/PlatformTypes.h"

namespace vlm::platform {

// A top-level desktop window that can carry an OpenGL drawing surface.
//
// The window never calls back into its owner: everything that happens to it
// (input, focus, close requests, drops) is queued as a Message. The owner
// calls PumpEvents() once a frame and then takes its own messages with
// PeekMessage(); messages of other windows stay in their queues.
//
// Geometry follows the desktop convention of an outer rectangle (frame
// included) in screen coordinates; Display::AdjustWindowRect() gives the
// outer rectangle of a wanted client rectangle for a style.
class NativeWindow {
 public:
  struct CreateParams {
    std::string title;            // UTF-8
    uint32_t style = STYLE_VISIBLE | STYLE_CAPTION;
    uint32_t extendedStyle = EXSTYLE_NONE;
    Rect outerRect{0, 0, 640, 480};
  };

  // Creates the window hidden (Show() makes it visible) with an OpenGL
  // surface: compatibility profile 3.3, double-buffered RGBA, 8 stencil
  // bits and 32 depth bits, or 24 when the display has no 32-bit depth.
  // Returns null, after logging why, when there is no display or the
  // desktop refuses the window.
  static std::unique_ptr<NativeWindow> Create(const CreateParams& params);

  ~NativeWindow();
  NativeWindow(const NativeWindow&) = delete;
  NativeWindow& operator=(const NativeWindow&) = delete;

  // Reads the desktop's pending events and queues each as a message of the
  // window it concerns. Cheap when nothing is pending.
  static void PumpEvents();

  // Takes the oldest message of this window; false when none is queued.
  bool PeekMessage(Message& message);
  // Queues a message as if the desktop had sent it (also how tests inject).
  void PostMessage(const Message& message);
  size_t GetPendingMessageCount() const { return mQueue.size(); }

  uint32_t GetId() const { return mId; }

  void SetTitle(const std::string& utf8Title);
  std::string GetTitle() const;

  void SetStyle(uint32_t style);
  uint32_t GetStyle() const { return mStyle; }
  void SetExtendedStyle(uint32_t extendedStyle) { mExtendedStyle = extendedStyle; }
  uint32_t GetExtendedStyle() const { return mExtendedStyle; }

  // Places the window by its outer rectangle. While the display is switched
  // to a fullscreen mode for this window, the mode decides the geometry and
  // the rectangle is ignored. frameChanged makes the desktop redraw the frame
  // after a change of style.
  void SetRect(const Rect& outerRect, bool frameChanged = false);
  // The client area in screen coordinates; false when it is not known.
  bool GetClientRectOnScreen(Rect& rect) const;

  void Show(bool show);
  bool IsShown() const;
  void BringToForeground();

  // After this, the next time the pointer leaves the client area a
  // MouseLeave message is queued, once.
  void TrackMouseLeave() { mTrackingLeave = true; }
  bool IsTrackingMouseLeave() const { return mTrackingLeave; }

  // Dropped files reach the window only while it accepts them.
  void SetAcceptDrops(bool accept) { mAcceptDrops = accept; }
  bool AcceptsDrops() const { return mAcceptDrops; }

  // Confines the pointer to a screen rectangle (within this window's client
  // area), or releases it when the rectangle is null. False on failure.
  bool ClipCursor(const Rect* screenRect);
  // The confinement in force, in screen coordinates; false when none.
  bool GetCursorClip(Rect& screenRect) const;

  // Switches the display to a mode for this window (exclusive fullscreen).
  // Only width, height and bits per pixel are compared with the display's
  // modes; a mode the display does not list is refused (false).
  bool ChangeDisplayMode(uint32_t width, uint32_t height, uint16_t bitsPerPixel);
  // Returns the display to the desktop's own mode and the window to a
  // normal window.
  void RestoreDisplayMode();
  bool IsInDisplayMode() const { return mInDisplayMode; }

  // The depth bits of the drawing surface the window was created with.
  int GetRequestedDepthBits() const { return mDepthBits; }

  // The underlying system window, for the layer's own OpenGL code.
  void* GetSystemWindow() const { return mSystemWindow; }

  // The window with this id, or null.
  static NativeWindow* FromId(uint32_t id);
  // Every window that exists, in no particular order.
  static std::vector<NativeWindow*> GetAll();

 private:
  NativeWindow() = default;
  void ApplyBorder();

  void* mSystemWindow = nullptr;
  uint32_t mId = 0;
  uint32_t mStyle = STYLE_NONE;
  uint32_t mExtendedStyle = EXSTYLE_NONE;
  int mDepthBits = 0;
  bool mTrackingLeave = false;
  bool mAcceptDrops = false;
  bool mInDisplayMode = false;
  bool mDropOpen = false;
  std::vector<std::string> mDroppedNames;
  std::deque<Message> mQueue;

  friend class EventTranslator;
};

}  // namespace vlm::platform
