#pragma once
#include <locale>
#include <sstream>
#include <string>
#include <type_traits>

namespace vlm::xml {

// Values to and from their XML text, through the standard streams with
// default settings (a float keeps six significant digits and drops trailing
// zeros). The classic locale is used whatever the program's global locale,
// so that files read the same everywhere (a decimal point, no grouping).
template <typename T>
std::string FormatText(const T& value) {
  std::ostringstream stream;
  stream.imbue(std::locale::classic());
  stream << value;
  return stream.str();
}

// False, with the value untouched, when the text does not start with a value
// of the type. A minus sign in front of an unsigned number is refused: the
// stream would otherwise wrap it round to a huge value.
template <typename T>
bool ParseText(const std::string& text, T& value) {
  std::istringstream stream(text);
  stream.imbue(std::locale::classic());
  if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
    stream >> std::ws;
    if (stream.peek() == '-') return false;
  }
  T parsed{};
  if (!(stream >> parsed)) return false;
  value = parsed;
  return true;
}

inline bool ParseText(const std::string& text, std::string& value) {
  value = text;
  return true;
}

}  // namespace vlm::xml
