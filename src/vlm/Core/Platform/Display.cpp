/*
 * Answers questions about the primary display from SDL: its modes, its desktop mode, its usable
 * area and the size of a window's frame. Any value set through SetOverrides is returned in place
 * of the SDL query, field by field, and such queries do not touch video at all. The frame size
 * comes from an override or from the decoration last passed to LearnCaptionDecoration, and
 * AdjustWindowRect uses it to grow a client rectangle into a full window rectangle.
 */
#include "vlm/Core/Platform/Display.h"

#include <SDL.h>

#include "Video.h"

namespace vlm::platform {
namespace {

// The display index that every query here uses.
constexpr int PRIMARY_DISPLAY = 0;

DisplayOverrides& Overrides() {
  static DisplayOverrides overrides;
  return overrides;
}

// Until a framed window exists the desktop cannot tell its frame; until then
// no frame is assumed, which at worst lets a first window overlap a panel.
Decoration& LearnedCaptionDecoration() {
  static Decoration decoration;
  return decoration;
}

DisplayMode ToDisplayMode(const SDL_DisplayMode& mode) {
  DisplayMode result;
  result.width = static_cast<uint32_t>(mode.w);
  result.height = static_cast<uint32_t>(mode.h);
  result.bitsPerPixel = static_cast<uint16_t>(SDL_BITSPERPIXEL(mode.format));
  // Formats of 24 bits of colour in 32-bit pixels are what a desktop calls
  // "32 bits per pixel".
  if (SDL_BYTESPERPIXEL(mode.format) == 4) result.bitsPerPixel = 32;
  result.refreshRate = mode.refresh_rate;
  return result;
}

}  // namespace

bool Display::IsAvailable() { return EnsureVideo(); }

std::vector<DisplayMode> Display::GetModes() {
  // An override is returned without starting video.
  if (Overrides().modes) return *Overrides().modes;
  std::vector<DisplayMode> modes;
  if (!EnsureVideo()) return modes;
  const int count = SDL_GetNumDisplayModes(PRIMARY_DISPLAY);
  for (int index = 0; index < count; ++index) {
    SDL_DisplayMode mode;
    // Modes that SDL fails to report are skipped, not added as empty entries.
    if (SDL_GetDisplayMode(PRIMARY_DISPLAY, index, &mode) == 0) modes.push_back(ToDisplayMode(mode));
  }
  return modes;
}

bool Display::GetDesktopMode(DisplayMode& mode) {
  if (Overrides().desktopMode) {
    mode = *Overrides().desktopMode;
    return true;
  }
  if (!EnsureVideo()) return false;
  SDL_DisplayMode desktop;
  if (SDL_GetDesktopDisplayMode(PRIMARY_DISPLAY, &desktop) != 0) return false;
  mode = ToDisplayMode(desktop);
  return true;
}

Rect Display::GetWorkArea() {
  if (Overrides().workArea) return *Overrides().workArea;
  SDL_Rect bounds{0, 0, 0, 0};
  // Falls back to the full bounds when the usable bounds fail; without video the rectangle stays
  // zero-sized at the origin.
  if (EnsureVideo() && SDL_GetDisplayUsableBounds(PRIMARY_DISPLAY, &bounds) != 0) {
    SDL_GetDisplayBounds(PRIMARY_DISPLAY, &bounds);
  }
  // Converts position and size into edges; for example {0, 0, 1920, 1040} gives right 1920 and
  // bottom 1040.
  return Rect{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
}

SystemMetrics Display::GetSystemMetrics() {
  if (Overrides().metrics) return *Overrides().metrics;
  // Without an override the metrics are a default-constructed SystemMetrics, not values read from
  // the desktop.
  return SystemMetrics{};
}

Decoration Display::GetDecoration(uint32_t style) {
  // Popup styles and styles without a caption have no frame.
  if ((style & STYLE_POPUP) != 0 || (style & STYLE_CAPTION) == 0) return Decoration{};
  if (Overrides().captionDecoration) return *Overrides().captionDecoration;
  return LearnedCaptionDecoration();
}

Rect Display::AdjustWindowRect(const Rect& clientRect, uint32_t style) {
  const Decoration frame = GetDecoration(style);
  // Grows the client rectangle outward by the frame on each side.
  return Rect{clientRect.left - frame.left, clientRect.top - frame.top, clientRect.right + frame.right,
              clientRect.bottom + frame.bottom};
}

void Display::SetOverrides(const DisplayOverrides& overrides) { Overrides() = overrides; }
void Display::ClearOverrides() { Overrides() = DisplayOverrides{}; }
const DisplayOverrides& Display::GetOverrides() { return Overrides(); }

// Stores the decoration that GetDecoration returns for captioned styles when no override is set.
void Display::LearnCaptionDecoration(const Decoration& decoration) { LearnedCaptionDecoration() = decoration; }

}  // namespace vlm::platform
