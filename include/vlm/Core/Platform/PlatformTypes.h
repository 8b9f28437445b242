#pragma once
#include <cstdint>

// Plain value types of the platform layer. Nothing here names the system
// library underneath, so any part of the engine may include it.
namespace vlm::platform {

// A rectangle in pixels, right and bottom exclusive. Screen rectangles are in
// desktop coordinates, client rectangles relative to a window's client area.
struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

// How much a window's frame adds around its client area on each side.
struct Decoration {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool operator==(const Decoration&) const = default;
};

// One mode of a display. The refresh rate is informative only: callers that
// switch modes name width, height and bits per pixel.
struct DisplayMode {
  uint32_t width = 0;
  uint32_t height = 0;
  uint16_t bitsPerPixel = 0;
  int32_t refreshRate = 0;
  bool operator==(const DisplayMode&) const = default;
};

// Sizes of the desktop's standard window parts, used to keep a framed window
// comfortably inside the work area.
struct SystemMetrics {
  int32_t sizingFrameWidth = 4;
  int32_t sizingFrameHeight = 4;
  int32_t smallCaptionHeight = 22;
  bool operator==(const SystemMetrics&) const = default;
};

// The style of a native window, as bits. A window with a caption gets the
// desktop's frame; a pop-up has none. The minimise box and system menu are
// kept as asked even where the desktop offers no separate switch for them.
enum WindowStyle : uint32_t {
  STYLE_NONE = 0,
  STYLE_VISIBLE = 1u << 0,
  STYLE_CAPTION = 1u << 1,
  STYLE_SYSTEM_MENU = 1u << 2,
  STYLE_MINIMISE_BOX = 1u << 3,
  STYLE_POPUP = 1u << 4,
  STYLE_CLIP_SIBLINGS = 1u << 5,
  STYLE_CLIP_CHILDREN = 1u << 6,
};

// Extended style bits; only the one the game window uses.
enum WindowExtendedStyle : uint32_t {
  EXSTYLE_NONE = 0,
  EXSTYLE_APPLICATION_WINDOW = 1u << 0,
};

// Mouse buttons as the platform reports them.
enum class PointerButton : uint8_t { None = 0, Left, Right, Middle, Extra1, Extra2 };

}  // namespace vlm::platform
