#pragma once
#include <string>
#include <vector>

#include "vlm/Xml/Node.h"
#include "vlm/Xml/TextConversion.h"

class TiXmlElement;

namespace vlm::xml {

// A handle on an element: its attributes, in document order, and its text
// (the first child when that child is a text node).
class Element : public Node {
 public:
  struct Attribute {
    std::string name;
    std::string value;
    bool operator==(const Attribute&) const = default;
  };

  Element() = default;

  bool HasAttribute(const std::string& name) const;
  // The attribute's text; empty when the element has no such attribute.
  std::string GetAttribute(const std::string& name) const;
  // Converts the attribute's text (ParseText). False, with the value
  // untouched, when the attribute is missing or its text does not parse.
  template <typename T>
  bool GetAttribute(const std::string& name, T& value) const;
  std::vector<Attribute> GetAttributes() const;

  void SetAttribute(const std::string& name, const std::string& value);
  void SetAttribute(const std::string& name, const char* value) { SetAttribute(name, std::string(value)); }
  // Formats the value (FormatText).
  template <typename T>
  void SetAttribute(const std::string& name, const T& value);

  bool HasText() const;
  // The text of the first child when it is a text node; empty otherwise.
  std::string GetText() const;
  // Replaces the element's text, or appends a text child when it has none.
  void SetText(const std::string& text);

 private:
  friend class Node;
  explicit Element(TiXmlElement* element);
  TiXmlElement* GetElement() const;
};

template <typename T>
bool Element::GetAttribute(const std::string& name, T& value) const {
  return HasAttribute(name) && ParseText(GetAttribute(name), value);
}

template <typename T>
void Element::SetAttribute(const std::string& name, const T& value) {
  SetAttribute(name, FormatText(value));
}

}  // namespace vlm::xml
