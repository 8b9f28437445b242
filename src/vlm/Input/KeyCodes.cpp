/*
 * Converts key codes to and from text. Letter and digit keys are named by their own lowercase
 * character, and every code from Escape up to but not including Count is named by the table below.
 * Lookup by name ignores case, and the stream operators read and write one whitespace-separated
 * word at a time.
 */
#include "vlm/Input/KeyCodes.h"

#include <array>
#include <cctype>
#include <istream>
#include <ostream>

namespace vlm::Key {

namespace {

constexpr int kFirstNamed = Escape;

// Names of the codes from Escape to Pause, in code order.
constexpr std::array<const char*, Count - kFirstNamed> kNames = {
    "Escape", "LCtrl", "LShift", "LAlt", "LSystem", "RCtrl", "RShift", "RAlt", "RSystem", "Menu",
    "(", ")", ":", ",", ".", "\"", "/", "\\", "~", "=", "-",
    "Space", "Return", "Back", "Tab", "PageUp", "PageDown", "End", "Home", "Insert", "Delete",
    "Add", "Subtract", "Multiply", "Divide", "Left", "Right", "Up", "Down",
    "Numpad0", "Numpad1", "Numpad2", "Numpad3", "Numpad4", "Numpad5", "Numpad6", "Numpad7", "Numpad8", "Numpad9",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "F13", "F14", "F15",
    "Pause"};

bool IsCharacterKey(int value) { return (value >= '0' && value <= '9') || (value >= 'a' && value <= 'z'); }

std::string ToLower(const char* text) {
  std::string lower;
  // The character goes through unsigned char because std::tolower is undefined for negative values
  // other than EOF.
  for (; *text; ++text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*text)));
  return lower;
}

}  // namespace

std::string ToString(Code code) {
  if (IsCharacterKey(code)) return std::string(1, static_cast<char>(code));
  if (code >= kFirstNamed && code < Count) return kNames[code - kFirstNamed];
  return {};
}

Code ToCode(const char* name) {
  if (!name) return NoKey;
  const std::string lower = ToLower(name);
  // A single letter or digit such as "A" is lowered and taken as its own code. One-character names
  // like "(" are not letters or digits, so they fall through to the table search.
  if (lower.size() == 1 && IsCharacterKey(static_cast<unsigned char>(lower[0]))) return static_cast<Code>(lower[0]);
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (lower == ToLower(kNames[i])) return static_cast<Code>(kFirstNamed + static_cast<int>(i));
  return NoKey;
}

std::ostream& operator<<(std::ostream& stream, const Code& code) { return stream << ToString(code); }

std::istream& operator>>(std::istream& stream, Code& code) {
  std::string word;
  // A failed read leaves the code as it was, and an unknown word sets NoKey.
  if (stream >> word) code = ToCode(word.c_str());
  return stream;
}

}  // namespace vlm::Key
