/*
 * Wrappers over the TinyXML element a Node holds. Attributes come back as strings, empty when
 * absent, and text means the first child only when that child is a text node.
 */
#include "vlm/Xml/Element.h"

#include <tinyxml.h>

namespace vlm::xml {

Element::Element(TiXmlElement* element) : Node(element) {}

TiXmlElement* Element::GetElement() const { return Get()->ToElement(); }

bool Element::HasAttribute(const std::string& name) const { return GetElement()->Attribute(name) != nullptr; }

std::string Element::GetAttribute(const std::string& name) const {
  const std::string* value = GetElement()->Attribute(name);
  return value ? *value : std::string();
}

std::vector<Element::Attribute> Element::GetAttributes() const {
  std::vector<Attribute> attributes;
  // Names and values are copied in the element's own order.
  for (const TiXmlAttribute* a = GetElement()->FirstAttribute(); a; a = a->Next())
    attributes.push_back({a->NameTStr(), a->ValueStr()});
  return attributes;
}

void Element::SetAttribute(const std::string& name, const std::string& value) {
  GetElement()->SetAttribute(name, value);
}

bool Element::HasText() const {
  const TiXmlNode* first = GetElement()->FirstChild();
  return first && first->ToText();
}

std::string Element::GetText() const {
  const TiXmlNode* first = GetElement()->FirstChild();
  return first && first->ToText() ? first->ValueStr() : std::string();
}

// When the first child is not text, a new text node is appended after the other children, and
// GetText still returns empty for that element.
void Element::SetText(const std::string& text) {
  TiXmlElement* element = GetElement();
  TiXmlNode* first = element->FirstChild();
  if (first && first->ToText())
    first->SetValue(text);
  else
    element->LinkEndChild(new TiXmlText(text));
}

}  // namespace vlm::xml
