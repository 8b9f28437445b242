#pragma once
#include <optional>
#include <vector>

#include "vlm/Core/Platform/PlatformTypes.h"

namespace vlm::platform {

// What a test may put in place of the real display. Each field that holds a
// value replaces the display's own answer.
struct DisplayOverrides {
  std::optional<std::vector<DisplayMode>> modes;
  std::optional<DisplayMode> desktopMode;
  std::optional<Rect> workArea;
  std::optional<SystemMetrics> metrics;
  std::optional<Decoration> captionDecoration;  // frame of a window with a caption
  bool refuseModeChanges = false;               // every display-mode switch fails
};

// The primary display: its modes, its desktop mode and work area, and the
// sizes of window frames on it.
class Display {
 public:
  // Whether a display can be reached at all.
  static bool IsAvailable();

  // The primary display's modes in the display's own order (largest first).
  // Empty without a display.
  static std::vector<DisplayMode> GetModes();
  // The mode of the desktop; false without a display.
  static bool GetDesktopMode(DisplayMode& mode);
  // The desktop without the task bars and panels, in screen coordinates.
  static Rect GetWorkArea();
  static SystemMetrics GetSystemMetrics();
  // What the frame of a window of this style adds around its client area.
  static Decoration GetDecoration(uint32_t style);
  // The outer rectangle of a window of this style with the client rectangle.
  static Rect AdjustWindowRect(const Rect& clientRect, uint32_t style);

  // Test hooks: the overrides stay until cleared.
  static void SetOverrides(const DisplayOverrides& overrides);
  static void ClearOverrides();
  static const DisplayOverrides& GetOverrides();

  // The frame a captioned window really got, learned from the desktop once a
  // window exists (the desktop tells frame sizes only for real windows).
  static void LearnCaptionDecoration(const Decoration& decoration);
};

}  // namespace vlm::platform
