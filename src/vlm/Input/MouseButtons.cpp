/*
 * Converts the five mouse buttons from Left to XButton2 to and from their names, ignoring case on
 * lookup, and reads and writes them on streams one word at a time.
 */
#include "vlm/Input/MouseButtons.h"

#include <array>
#include <cctype>
#include <istream>
#include <ostream>

namespace vlm::Mouse {

namespace {

// Names of Left to XButton2, in button order.
constexpr std::array<const char*, 5> kNames = {"Left", "Right", "Middle", "XButton1", "XButton2"};

std::string ToLower(const char* text) {
  std::string lower;
  for (; *text; ++text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*text)));
  return lower;
}

}  // namespace

std::string ToString(Button button) {
  // Buttons outside Left..XButton2 give an empty string; the table index counts from Left.
  if (button >= Left && button <= XButton2) return kNames[button - Left];
  return {};
}

Button ToButton(const char* name) {
  if (!name) return NoButton;
  const std::string lower = ToLower(name);
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (lower == ToLower(kNames[i])) return static_cast<Button>(Left + static_cast<int>(i));
  return NoButton;
}

std::ostream& operator<<(std::ostream& stream, const Button& button) { return stream << ToString(button); }

std::istream& operator>>(std::istream& stream, Button& button) {
  std::string word;
  // A failed read leaves the button unchanged, and an unknown word sets NoButton.
  if (stream >> word) button = ToButton(word.c_str());
  return stream;
}

}  // namespace vlm::Mouse
