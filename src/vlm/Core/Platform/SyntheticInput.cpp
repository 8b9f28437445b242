/*
 * Builds SDL events for tests and pushes them onto SDL's own queue, so they reach windows by the
 * same route as desktop input. Mouse events are marked by a pointer device id of their own and
 * window events by a tag byte, so IsSynthetic can tell them apart. Key, text, drop and quit events
 * carry no mark. Each push stamps the current tick count and is dropped when video cannot start.
 * The exclusive flag is only stored and reported here.
 */
#include "vlm/Core/Platform/SyntheticInput.h"

#include <SDL.h>

#include <cstring>

#include "Video.h"
#include "vlm/Core/Platform/NativeWindow.h"

namespace vlm::platform::synthetic {
namespace {

// Marks of made-up events: a pointer device of our own, and a tag in the
// unused bytes of window events.
constexpr Uint32 kSyntheticPointer = 0x7E57u;
constexpr Uint8 kSyntheticWindowTag = 0x5E;

// A function-local static, shared by SetExclusive and IsExclusive for the whole process.
bool& Exclusive() {
  static bool exclusive = false;
  return exclusive;
}

// Without video the event is dropped silently. The timestamp comes from the same tick clock as the
// desktop's events.
void Push(SDL_Event& event) {
  if (!EnsureVideo()) return;
  event.common.timestamp = SDL_GetTicks();
  SDL_PushEvent(&event);
}

// The tag goes into padding3, a byte SDL leaves unused, so the event's real fields are untouched.
// data1 and data2 are zero unless given, as for Moved.
void PushWindowEvent(const NativeWindow& window, SDL_WindowEventID id, int32_t data1 = 0, int32_t data2 = 0) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = window.GetId();
  event.window.event = static_cast<Uint8>(id);
  event.window.data1 = data1;
  event.window.data2 = data2;
  event.window.padding3 = kSyntheticWindowTag;
  Push(event);
}

// None maps to 0, which is no SDL button.
Uint8 ToSdlButton(PointerButton button) {
  switch (button) {
    case PointerButton::Left: return SDL_BUTTON_LEFT;
    case PointerButton::Right: return SDL_BUTTON_RIGHT;
    case PointerButton::Middle: return SDL_BUTTON_MIDDLE;
    case PointerButton::Extra1: return SDL_BUTTON_X1;
    case PointerButton::Extra2: return SDL_BUTTON_X2;
    case PointerButton::None: break;
  }
  return 0;
}

void PushDropEvent(const NativeWindow& window, Uint32 type, const char* file) {
  SDL_Event event{};
  event.type = type;
  event.drop.windowID = window.GetId();
  event.drop.file = file ? SDL_strdup(file) : nullptr;  // the reader frees it
  Push(event);
}

// The desktop's own lookup misses a few of the names it gives out, so the
// names are also compared one by one.
SDL_Scancode ScancodeFromName(const std::string& name) {
  // The exact lookup runs first. The fallback scans from index 1, skipping the unknown scancode,
  // and compares names without regard to case. Empty names are skipped, so an empty keyName never
  // matches.
  const SDL_Scancode found = SDL_GetScancodeFromName(name.c_str());
  if (found != SDL_SCANCODE_UNKNOWN) return found;
  for (int index = 1; index < SDL_NUM_SCANCODES; ++index) {
    const char* candidate = SDL_GetScancodeName(static_cast<SDL_Scancode>(index));
    if (candidate && *candidate && SDL_strcasecmp(candidate, name.c_str()) == 0) return static_cast<SDL_Scancode>(index);
  }
  return SDL_SCANCODE_UNKNOWN;
}

}  // namespace

// An unknown key name returns false and pushes nothing. Modifiers are always none, so a Shift
// press is not implied for other keys.
bool Key(const NativeWindow& window, const std::string& keyName, bool down, bool repeat) {
  const SDL_Scancode scancode = ScancodeFromName(keyName);
  if (scancode == SDL_SCANCODE_UNKNOWN) return false;
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.windowID = window.GetId();
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.repeat = repeat ? 1 : 0;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
  event.key.keysym.mod = KMOD_NONE;
  Push(event);
  return true;
}

// SDL_strlcpy cuts the text to fit the event's fixed buffer, terminator included.
void Text(const NativeWindow& window, const std::string& utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  event.text.windowID = window.GetId();
  SDL_strlcpy(event.text.text, utf8.c_str(), sizeof(event.text.text));
  Push(event);
}

void MouseMotion(const NativeWindow& window, int32_t x, int32_t y) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.windowID = window.GetId();
  event.motion.which = kSyntheticPointer;
  event.motion.x = x;
  event.motion.y = y;
  Push(event);
}

void MouseButton(const NativeWindow& window, PointerButton button, bool down, int32_t x, int32_t y, uint8_t clicks) {
  SDL_Event event{};
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.windowID = window.GetId();
  event.button.which = kSyntheticPointer;
  event.button.button = ToSdlButton(button);
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.button.clicks = clicks;
  event.button.x = x;
  event.button.y = y;
  Push(event);
}

void MouseWheel(const NativeWindow& window, float notches) {
  SDL_Event event{};
  event.type = SDL_MOUSEWHEEL;
  event.wheel.windowID = window.GetId();
  event.wheel.which = kSyntheticPointer;
  event.wheel.y = static_cast<Sint32>(notches);
  event.wheel.preciseY = notches;
  event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  Push(event);
}

void Focus(const NativeWindow& window, bool gained) {
  PushWindowEvent(window, gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST);
}

void PointerEnter(const NativeWindow& window) { PushWindowEvent(window, SDL_WINDOWEVENT_ENTER); }
void PointerLeave(const NativeWindow& window) { PushWindowEvent(window, SDL_WINDOWEVENT_LEAVE); }
void CloseRequest(const NativeWindow& window) { PushWindowEvent(window, SDL_WINDOWEVENT_CLOSE); }
void Moved(const NativeWindow& window, int32_t x, int32_t y) { PushWindowEvent(window, SDL_WINDOWEVENT_MOVED, x, y); }

// The order is one begin, one file event per name and one complete. An empty list still sends
// begin and complete.
void Drop(const NativeWindow& window, const std::vector<std::string>& names) {
  PushDropEvent(window, SDL_DROPBEGIN, nullptr);
  for (const std::string& name : names) PushDropEvent(window, SDL_DROPFILE, name.c_str());
  PushDropEvent(window, SDL_DROPCOMPLETE, nullptr);
}

void SetExclusive(bool exclusive) { Exclusive() = exclusive; }
bool IsExclusive() { return Exclusive(); }

// Only window and mouse events are checked; every other type reports false, even when it was made
// here.
bool IsSynthetic(const void* systemEvent) {
  const SDL_Event& event = *static_cast<const SDL_Event*>(systemEvent);
  switch (event.type) {
    case SDL_WINDOWEVENT: return event.window.padding3 == kSyntheticWindowTag;
    case SDL_MOUSEMOTION: return event.motion.which == kSyntheticPointer;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return event.button.which == kSyntheticPointer;
    case SDL_MOUSEWHEEL: return event.wheel.which == kSyntheticPointer;
    default: return false;
  }
}

// Quit travels through the queue like the desktop's own request.
void Quit() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  Push(event);
}

}  // namespace vlm::platform::synthetic
