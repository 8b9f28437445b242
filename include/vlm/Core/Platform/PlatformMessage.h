#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "vlm/Core/Platform/PlatformTypes.h"

namespace vlm::platform {

// What happened to a window. Every input or window change the layer reports
// reaches the window's owner as one of these, through its message queue.
enum class MessageType : uint8_t {
  None,
  Moved,              // the window's position changed
  SetFocus,           // the window gained the keyboard focus
  KillFocus,          // the window lost the keyboard focus
  Close,              // the user asked to close the window; it stays open
  SetCursor,          // the pointer needs its shape (over the client area or not)
  KeyDown,            // a key went down, or repeats while held
  KeyUp,
  SystemKeyDown,      // the same, with Alt held or for F10
  SystemKeyUp,
  Character,          // a character was typed; 8, 9, 13 and 27 come from their keys
  MouseMove,
  ButtonDown,
  ButtonUp,
  ButtonDoubleClick,  // replaces the down of a second press in quick succession
  MouseWheel,
  MouseLeave,         // the pointer left the client area, once per TrackMouseLeave
  DropFiles,          // names dropped on a window that accepts drops
};

// Keys as the layout names them (the letter on a key, not its place on the
// board), with the sided modifiers folded into one key each: which side was
// pressed is told by the extended flag and the scan code.
enum class VirtualKey : uint16_t {
  None = 0,
  Digit0 = '0', Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  A = 'A', B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Numpad0 = 0x100, Numpad1, Numpad2, Numpad3, Numpad4, Numpad5, Numpad6, Numpad7, Numpad8, Numpad9,
  NumpadAdd, NumpadSubtract, NumpadMultiply, NumpadDivide, NumpadDecimal,
  F1 = 0x120, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13, F14, F15, F16, F17, F18, F19, F20, F21, F22, F23, F24,
  Escape = 0x140, Control, Shift, Alt, LeftSystem, RightSystem, Applications,
  OpenBracket, CloseBracket, Semicolon, Comma, Period, Quote, Slash, Backslash, Backquote, Equals, Minus,
  Space, Return, Backspace, Tab,
  PageUp, PageDown, End, Home, Insert, Delete,
  Left, Right, Up, Down,
  Pause, CapsLock, NumLock, ScrollLock, PrintScreen,
  Other = 0x1ff,  // a key the layer knows no name for
};

// One message. Only the fields of its type are meaningful.
struct Message {
  MessageType type = MessageType::None;

  // Keys: the key, the board's scan code (compare with RightShiftScanCode()),
  // whether it is the extended (right-hand or navigation-block) variant, and
  // whether it repeats because it is held.
  VirtualKey key = VirtualKey::None;
  uint32_t scanCode = 0;
  bool extended = false;
  bool repeat = false;

  // Characters: one Unicode code point.
  uint32_t character = 0;

  // Pointer: client coordinates (may be negative while a button holds the
  // pointer captured outside the client area); also the drop point.
  int32_t x = 0;
  int32_t y = 0;
  PointerButton button = PointerButton::None;

  // Wheel: the signed turn, 120 per notch, positive away from the user.
  int32_t wheelDelta = 0;

  // SetCursor: whether the pointer is over the client area.
  bool overClient = true;

  // DropFiles: the dropped names in the order of the drop.
  std::vector<std::string> files;
};

// One notch of the wheel in wheelDelta units.
constexpr int32_t WHEEL_NOTCH = 120;

}  // namespace vlm::platform

namespace vlm::platform {

// The scan code of the right-hand Shift key, which tells it from the left one.
uint32_t RightShiftScanCode();

}  // namespace vlm::platform
