#pragma once
#include <iosfwd>
#include <string>

namespace vlm::Key {

// Every key the shell library reports. Digits and letters are valued as
// their characters ('0' to '9', 'a' to 'z'); the named keys follow from 256.
// Values between those ranges name no key. The keyboard manager keeps one
// bit per value, so Count bounds every code.
enum Code : int {
  NoKey = 0,
  Num0 = '0', Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  A = 'a', B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Escape = 256,
  LCtrl,
  LShift,
  LAlt,
  LSystem,
  RCtrl,
  RShift,
  RAlt,
  RSystem,
  Menu,
  LBracket,   // "("
  RBracket,   // ")"
  Colon,      // ":"
  Comma,      // ","
  Period,     // "."
  Quote,      // the double quote
  Slash,      // "/"
  BackSlash,  // "\"
  Tilde,      // "~"
  Equal,      // "="
  Dash,       // "-"
  Space,
  Return,
  Back,
  Tab,
  PageUp,
  PageDown,
  End,
  Home,
  Insert,
  Delete,
  Add,
  Subtract,
  Multiply,
  Divide,
  Left,
  Right,
  Up,
  Down,
  Numpad0, Numpad1, Numpad2, Numpad3, Numpad4, Numpad5, Numpad6, Numpad7, Numpad8, Numpad9,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13, F14, F15,
  Pause,
  Count
};

static_assert(Space == 277 && Numpad0 == 295 && F1 == 305 && Pause == 320 && Count == 321);

// The key's name: the character of a digit or letter (lower case), the
// listed name of a named key; empty for a value that names no key.
std::string ToString(Code code);
// The code of a name in any case; NoKey for an unknown name or null.
Code ToCode(const char* name);

// Write the name; read one whitespace-delimited word as a name (NoKey when
// unknown).
std::ostream& operator<<(std::ostream& stream, const Code& code);
std::istream& operator>>(std::istream& stream, Code& code);

}  // namespace vlm::Key
