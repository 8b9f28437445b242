#pragma once

namespace vlm {

namespace xml {
class Node;
}

// Something that writes its members into an XML element and reads them back
// from one. The element is created (or found) by the caller; the members
// become its children, normally as typed members (XMLTools).
class XMLSerialisable {
 public:
  XMLSerialisable() = default;
  XMLSerialisable(const XMLSerialisable&) = default;
  XMLSerialisable& operator=(const XMLSerialisable&) = default;
  virtual ~XMLSerialisable() = default;

  // Appends the members to the given element.
  virtual void Serialise(xml::Node* node) const = 0;
  // Reads the members from the given element; members it does not hold keep
  // their values.
  virtual void Deserialise(const xml::Node* node) = 0;
};

}  // namespace vlm
