#pragma once
#include <iosfwd>
#include <string>

namespace vlm::Mouse {

enum Button : int { NoButton = 0, Left = 1, Right = 2, Middle = 3, XButton1 = 4, XButton2 = 5 };

// "Left", "Right", "Middle", "XButton1", "XButton2"; empty for any other value.
std::string ToString(Button button);
// The button of a name in any case; NoButton for an unknown name or null.
Button ToButton(const char* name);

// Write the name; read one whitespace-delimited word as a name (NoButton
// when unknown).
std::ostream& operator<<(std::ostream& stream, const Button& button);
std::istream& operator>>(std::istream& stream, Button& button);

}  // namespace vlm::Mouse
