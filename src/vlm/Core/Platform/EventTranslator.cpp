/*
 * Turns SDL events into platform Messages posted to the NativeWindow they concern. Translate drops
 * real pointer and window events while synthetic input is exclusive, finds the target window by id
 * (or the only window, when there is no id) and hands each event type to a helper. Keys become
 * virtual keys with an extended flag, and Backspace, Tab, Return and Escape also post a control
 * character; text input is split into one Character message per UTF-8 code point. Dropped files
 * are gathered on the window between the begin and complete events and then posted as a single
 * DropFiles message.
 */
#include "EventTranslator.h"

#include <cmath>
#include <unordered_map>

#include "vlm/Core/Platform/NativeWindow.h"
#include "vlm/Core/Platform/SyntheticInput.h"

namespace vlm::platform {
namespace {

// A virtual key plus whether it counts as an extended key.
struct KeyInfo {
  VirtualKey key = VirtualKey::Other;
  bool extended = false;
};

// Steps through VirtualKey by number, so each run, such as A to Z, must be consecutive in that
// enum; for example Offset(A, 2) is C.
VirtualKey Offset(VirtualKey first, int offset) {
  return static_cast<VirtualKey>(static_cast<int>(first) + offset);
}

// Keys that the ranges in DescribeKey do not cover; the second field, when present, marks the key
// as extended.
const std::unordered_map<SDL_Keycode, KeyInfo>& NamedKeys() {
  static const std::unordered_map<SDL_Keycode, KeyInfo> keys = {
      {SDLK_ESCAPE, {VirtualKey::Escape}},
      {SDLK_LCTRL, {VirtualKey::Control}},
      {SDLK_RCTRL, {VirtualKey::Control, true}},
      {SDLK_LSHIFT, {VirtualKey::Shift}},
      {SDLK_RSHIFT, {VirtualKey::Shift}},
      {SDLK_LALT, {VirtualKey::Alt}},
      {SDLK_RALT, {VirtualKey::Alt, true}},
      {SDLK_LGUI, {VirtualKey::LeftSystem, true}},
      {SDLK_RGUI, {VirtualKey::RightSystem, true}},
      {SDLK_APPLICATION, {VirtualKey::Applications, true}},
      {SDLK_LEFTBRACKET, {VirtualKey::OpenBracket}},
      {SDLK_RIGHTBRACKET, {VirtualKey::CloseBracket}},
      {SDLK_SEMICOLON, {VirtualKey::Semicolon}},
      {SDLK_COMMA, {VirtualKey::Comma}},
      {SDLK_PERIOD, {VirtualKey::Period}},
      {SDLK_QUOTE, {VirtualKey::Quote}},
      {SDLK_SLASH, {VirtualKey::Slash}},
      {SDLK_BACKSLASH, {VirtualKey::Backslash}},
      {SDLK_BACKQUOTE, {VirtualKey::Backquote}},
      {SDLK_EQUALS, {VirtualKey::Equals}},
      {SDLK_MINUS, {VirtualKey::Minus}},
      {SDLK_SPACE, {VirtualKey::Space}},
      {SDLK_RETURN, {VirtualKey::Return}},
      {SDLK_KP_ENTER, {VirtualKey::Return, true}},
      {SDLK_BACKSPACE, {VirtualKey::Backspace}},
      {SDLK_TAB, {VirtualKey::Tab}},
      {SDLK_PAGEUP, {VirtualKey::PageUp, true}},
      {SDLK_PAGEDOWN, {VirtualKey::PageDown, true}},
      {SDLK_END, {VirtualKey::End, true}},
      {SDLK_HOME, {VirtualKey::Home, true}},
      {SDLK_INSERT, {VirtualKey::Insert, true}},
      {SDLK_DELETE, {VirtualKey::Delete, true}},
      {SDLK_KP_PLUS, {VirtualKey::NumpadAdd}},
      {SDLK_KP_MINUS, {VirtualKey::NumpadSubtract}},
      {SDLK_KP_MULTIPLY, {VirtualKey::NumpadMultiply}},
      {SDLK_KP_DIVIDE, {VirtualKey::NumpadDivide, true}},
      {SDLK_KP_PERIOD, {VirtualKey::NumpadDecimal}},
      {SDLK_LEFT, {VirtualKey::Left, true}},
      {SDLK_RIGHT, {VirtualKey::Right, true}},
      {SDLK_UP, {VirtualKey::Up, true}},
      {SDLK_DOWN, {VirtualKey::Down, true}},
      {SDLK_PAUSE, {VirtualKey::Pause}},
      {SDLK_CAPSLOCK, {VirtualKey::CapsLock}},
      {SDLK_NUMLOCKCLEAR, {VirtualKey::NumLock, true}},
      {SDLK_SCROLLLOCK, {VirtualKey::ScrollLock}},
      {SDLK_PRINTSCREEN, {VirtualKey::PrintScreen, true}},
  };
  return keys;
}

KeyInfo DescribeKey(const SDL_Keysym& keysym) {
  const SDL_Keycode code = keysym.sym;
  // For example SDLK_c - SDLK_a is 2, which gives VirtualKey::A + 2.
  if (code >= SDLK_a && code <= SDLK_z) return {Offset(VirtualKey::A, code - SDLK_a)};
  if (code >= SDLK_0 && code <= SDLK_9) return {Offset(VirtualKey::Digit0, code - SDLK_0)};
  if (code >= SDLK_KP_1 && code <= SDLK_KP_9) return {Offset(VirtualKey::Numpad1, code - SDLK_KP_1)};
  // Keypad 0 is handled on its own because it does not come before keypad 1 in SDL's order.
  if (code == SDLK_KP_0) return {VirtualKey::Numpad0};
  if (code >= SDLK_F1 && code <= SDLK_F12) return {Offset(VirtualKey::F1, code - SDLK_F1)};
  // F1 to F12 and F13 to F24 are separate runs in SDL, so each needs its own range.
  if (code >= SDLK_F13 && code <= SDLK_F24) return {Offset(VirtualKey::F13, code - SDLK_F13)};
  const auto found = NamedKeys().find(code);
  // Unlisted keys become Other and are not extended.
  return found == NamedKeys().end() ? KeyInfo{} : found->second;
}

// Keys that also type a control character, as desktops traditionally send
// them along with the key press.
uint32_t ControlCharacterOf(VirtualKey key) {
  switch (key) {
    // These are the ASCII control codes for the four keys.
    case VirtualKey::Backspace: return 8;
    case VirtualKey::Tab: return 9;
    case VirtualKey::Return: return 13;
    case VirtualKey::Escape: return 27;
    default: return 0;
  }
}

// Decodes one UTF-8 sequence at text, advancing it; malformed bytes decode
// to U+FFFD one at a time.
uint32_t NextCodePoint(const unsigned char*& text) {
  // The lead byte is always consumed, so a bad lead byte costs exactly one byte.
  const unsigned char lead = *text++;
  if (lead < 0x80) return lead;
  int continuation = 0;
  uint32_t codePoint = 0;
  if ((lead & 0xE0) == 0xC0) {
    continuation = 1;
    codePoint = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    continuation = 2;
    codePoint = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    continuation = 3;
    codePoint = lead & 0x07;
  } else {
    return 0xFFFD;
  }
  for (int i = 0; i < continuation; ++i) {
    // Stops at a byte that is not a continuation, including the terminating NUL, without consuming
    // it; for example C3 41 decodes to U+FFFD and then 'A'.
    if ((*text & 0xC0) != 0x80) return 0xFFFD;
    // Example: E2 82 AC builds 2, then 0x82, then 0x20AC.
    codePoint = (codePoint << 6) | (*text++ & 0x3F);
  }
  return codePoint;
}

PointerButton ToPointerButton(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return PointerButton::Left;
    case SDL_BUTTON_RIGHT: return PointerButton::Right;
    case SDL_BUTTON_MIDDLE: return PointerButton::Middle;
    case SDL_BUTTON_X1: return PointerButton::Extra1;
    // Any other button number, including unknown ones, becomes Extra2.
    default: return PointerButton::Extra2;
  }
}

Message MakeMessage(MessageType type) {
  Message message;
  message.type = type;
  return message;
}

// The one window that an event without a window id can only mean.
NativeWindow* WindowOf(Uint32 windowId) {
  // Window id 0 names a window only when exactly one window exists; otherwise the event is
  // dropped.
  if (windowId != 0) return NativeWindow::FromId(windowId);
  const std::vector<NativeWindow*> windows = NativeWindow::GetAll();
  return windows.size() == 1 ? windows.front() : nullptr;
}

// While tests own the input, the desktop's own pointer and window events
// stay out.
bool IsShutOut(const SDL_Event& event) {
  // Only pointer and window events are filtered; keyboard and text events always pass through.
  if (!synthetic::IsExclusive()) return false;
  switch (event.type) {
    case SDL_WINDOWEVENT:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL: return !synthetic::IsSynthetic(&event);
    default: return false;
  }
}

}  // namespace

uint32_t RightShiftScanCode() { return SDL_SCANCODE_RSHIFT; }

void EventTranslator::Translate(const SDL_Event& event) {
  // Shut-out events are dropped before any window lookup.
  if (IsShutOut(event)) return;
  switch (event.type) {
    case SDL_WINDOWEVENT:
      if (NativeWindow* window = WindowOf(event.window.windowID)) TranslateWindowEvent(*window, event.window);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (NativeWindow* window = WindowOf(event.key.windowID)) TranslateKey(*window, event.key);
      break;
    case SDL_TEXTINPUT:
      if (NativeWindow* window = WindowOf(event.text.windowID)) TranslateText(*window, event.text.text);
      break;
    case SDL_MOUSEMOTION:
      if (NativeWindow* window = WindowOf(event.motion.windowID)) {
        Message message = MakeMessage(MessageType::MouseMove);
        message.x = event.motion.x;
        message.y = event.motion.y;
        window->PostMessage(message);
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (NativeWindow* window = WindowOf(event.button.windowID)) TranslateButton(*window, event.button);
      break;
    case SDL_MOUSEWHEEL:
      if (NativeWindow* window = WindowOf(event.wheel.windowID)) TranslateWheel(*window, event.wheel);
      break;
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPCOMPLETE:
      // Passed on even when no window is found, so that the event's file string is still freed.
      TranslateDrop(WindowOf(event.drop.windowID), event.drop);
      break;
    case SDL_QUIT:
      // An interrupt or a request of the session: every window is asked to
      // close, as if the user had closed it.
      for (NativeWindow* window : NativeWindow::GetAll()) window->PostMessage(MakeMessage(MessageType::Close));
      break;
    default:
      break;
  }
}

void EventTranslator::TranslateWindowEvent(NativeWindow& window, const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_MOVED: {
      Message message = MakeMessage(MessageType::Moved);
      // data1 and data2 hold the window's new position.
      message.x = event.data1;
      message.y = event.data2;
      window.PostMessage(message);
      break;
    }
    case SDL_WINDOWEVENT_FOCUS_GAINED: window.PostMessage(MakeMessage(MessageType::SetFocus)); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: window.PostMessage(MakeMessage(MessageType::KillFocus)); break;
    case SDL_WINDOWEVENT_CLOSE: window.PostMessage(MakeMessage(MessageType::Close)); break;
    case SDL_WINDOWEVENT_ENTER: window.PostMessage(MakeMessage(MessageType::SetCursor)); break;
    case SDL_WINDOWEVENT_LEAVE:
      // Kept only if the owner asked for it (see PeekMessage).
      window.PostMessage(MakeMessage(MessageType::MouseLeave));
      break;
    default:
      break;
  }
}

void EventTranslator::TranslateKey(NativeWindow& window, const SDL_KeyboardEvent& event) {
  const KeyInfo info = DescribeKey(event.keysym);
  const bool down = event.type == SDL_KEYDOWN;
  // A key counts as a system key when Alt is held, or when the key is Alt or F10 itself.
  const bool system = (event.keysym.mod & KMOD_ALT) != 0 || info.key == VirtualKey::Alt || info.key == VirtualKey::F10;
  Message message;
  if (system) message.type = down ? MessageType::SystemKeyDown : MessageType::SystemKeyUp;
  else message.type = down ? MessageType::KeyDown : MessageType::KeyUp;
  message.key = info.key;
  message.extended = info.extended;
  // The raw SDL scancode is passed along unchanged.
  message.scanCode = static_cast<uint32_t>(event.keysym.scancode);
  message.repeat = event.repeat != 0;
  window.PostMessage(message);

  const uint32_t control = ControlCharacterOf(info.key);
  // Control characters are posted only on a press and never for system keys; for example Alt+Tab
  // gives no tab character.
  if (down && control != 0 && !system) {
    Message character = MakeMessage(MessageType::Character);
    character.character = control;
    window.PostMessage(character);
  }
}

void EventTranslator::TranslateText(NativeWindow& window, const char* utf8) {
  const unsigned char* text = reinterpret_cast<const unsigned char*>(utf8);
  // Posts one message per code point until the terminating NUL.
  while (*text != 0) {
    Message message = MakeMessage(MessageType::Character);
    message.character = NextCodePoint(text);
    window.PostMessage(message);
  }
}

void EventTranslator::TranslateButton(NativeWindow& window, const SDL_MouseButtonEvent& event) {
  MessageType type = MessageType::ButtonUp;
  if (event.state == SDL_PRESSED) {
    // Every second press of a quick series counts as a double click, and a
    // third starts a new series, as desktop double clicks do.
    type = (event.clicks >= 2 && event.clicks % 2 == 0) ? MessageType::ButtonDoubleClick : MessageType::ButtonDown;
  }
  Message message = MakeMessage(type);
  message.button = ToPointerButton(event.button);
  message.x = event.x;
  message.y = event.y;
  window.PostMessage(message);
}

void EventTranslator::TranslateWheel(NativeWindow& window, const SDL_MouseWheelEvent& event) {
  float notches = event.preciseY;
  // A zero precise value falls back to the whole-notch count.
  if (notches == 0.0f) notches = static_cast<float>(event.y);
  // Flipped wheels are negated, so a positive delta always means the same direction.
  if (event.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
  // Scaled to WHEEL_NOTCH units a notch; a movement too small to round to one unit posts nothing.
  const int32_t delta = static_cast<int32_t>(std::lround(notches * static_cast<float>(WHEEL_NOTCH)));
  if (delta == 0) return;
  Message message = MakeMessage(MessageType::MouseWheel);
  message.wheelDelta = delta;
  window.PostMessage(message);
}

void EventTranslator::TranslateDrop(NativeWindow* window, const SDL_DropEvent& event) {
  if (!window) {
    // The file string belongs to the event and is freed even when the drop is ignored; SDL_free
    // accepts null.
    SDL_free(event.file);
    return;
  }
  switch (event.type) {
    case SDL_DROPBEGIN:
      window->mDropOpen = true;
      // A new drop discards any names left from an unfinished one.
      window->mDroppedNames.clear();
      break;
    case SDL_DROPFILE:
      if (event.file) window->mDroppedNames.emplace_back(event.file);
      if (!window->mDropOpen) PostDrop(*window);  // a drop announced without a beginning
      break;
    case SDL_DROPCOMPLETE:
      PostDrop(*window);
      break;
    default:
      break;
  }
  // Freed whatever the event type; SDL_DROPFILE's name has already been copied into mDroppedNames.
  SDL_free(event.file);
}

void EventTranslator::PostDrop(NativeWindow& window) {
  // Closing the drop here means a later file without a begin event is posted at once.
  window.mDropOpen = false;
  // An empty list, or a window that does not accept drops, discards the names without posting a
  // message.
  if (window.mDroppedNames.empty() || !window.mAcceptDrops) {
    window.mDroppedNames.clear();
    return;
  }
  Message message = MakeMessage(MessageType::DropFiles);
  message.files = std::move(window.mDroppedNames);
  // Put back into a known empty state after the move.
  window.mDroppedNames.clear();
  int globalX = 0, globalY = 0;
  SDL_GetGlobalMouseState(&globalX, &globalY);
  Rect client;
  // Converts the desktop pointer position into client coordinates; if the client rectangle is
  // unknown, x and y keep the Message defaults.
  if (window.GetClientRectOnScreen(client)) {
    message.x = globalX - client.left;
    message.y = globalY - client.top;
  }
  window.PostMessage(message);
}

}  // namespace vlm::platform
