#pragma once
#include <string>
#include <vector>

namespace vlm::XMLTools {

// A list of names kept in XML as one text, the names joined by "," without
// blanks (collision masks, for instance).
struct StringList {
  std::vector<std::string> names;

  bool operator==(const StringList&) const = default;

  std::string Join() const {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i > 0) text += ',';
      text += names[i];
    }
    return text;
  }

  // Cuts at every ","; blanks are kept as they are, and the piece after the
  // last comma counts only when it is not empty ("a,b," holds two names).
  static StringList Split(const std::string& text) {
    StringList list;
    std::string::size_type start = 0;
    for (std::string::size_type comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
      list.names.push_back(text.substr(start, comma - start));
    if (start < text.size()) list.names.push_back(text.substr(start));
    return list;
  }
};

}  // namespace vlm::XMLTools
