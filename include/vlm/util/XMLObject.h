#pragma once
#include <string>

#include "mrl/Object.h"
#include "vlm/util/XMLSerialisable.h"

namespace mrl {
class FileInfo;
}

namespace vlm {

namespace xml {
class Element;
}

// A game object kept in XML: an "Object" element holding one "Component"
// element per component ("type", "initorder" when not 0, "resource" when
// set), whose children are the component's members.
//
// An object or a component may name a resource, its template, whose values
// it inherits. Reading applies the template first and the element's own
// values over it; writing leaves out whatever the template already holds, so
// an object equal to its template is written as an "Object" element with
// only its "resource" attribute. Template chains that return to a template
// already in the chain stop there with a logged error.
//
// Registered in the object registry as "XMLObject"; the object manager
// creates and owns every instance.
class XMLObject : public mrl::Object, public XMLSerialisable {
 public:
  static const char* const sObjectTagName;                    // "Object"
  static const char* const sObjectResourceAttributeName;      // "resource"
  static const char* const sComponentTagName;                 // "Component"
  static const char* const sComponentTypeAttributeName;       // "type"
  static const char* const sComponentResourceAttributeName;   // "resource"
  static const char* const sComponentInitOrderAttributeName;  // "initorder"

  ~XMLObject() override;

  using mrl::Object::Deserialise;
  using mrl::Object::Serialise;
  using XMLSerialisable::Deserialise;
  using XMLSerialisable::Serialise;

  // The object as a file of its own: a document whose first element is
  // "Object", written with depth 1. XML errors are logged at level 8; no
  // file is then written.
  void Serialise(const mrl::FileInfo& file) const override;
  // Reads the file's first "Object" element onto this object. XML errors
  // are logged at level 8; what was read before the error stays.
  void Deserialise(const mrl::FileInfo& file) override;
  void Initialise() override {}
  void Shutdown() override {}

  // Writes into an "Object" element the caller created, with depth 0.
  void Serialise(xml::Node* node) const override;
  // Reads an "Object" element onto this object: its template first, then
  // its components, creating (uninitialised) those the object lacks. An
  // element of a type the registry does not know is skipped. The object's
  // own template (the resource it was made from, read then) is not read
  // again, so each template is read once per object.
  void Deserialise(const xml::Node* node) override;
  // Writes into an "Object" element. Depth 0 is for objects inside level
  // and checkpoint files: the whole template chain is left out and the
  // element names the object's own template. Depth 1 is for an object
  // written as its own resource file: its own template (that file) is
  // skipped, and the chain starts at that template's template.
  void Serialise(xml::Node* node, unsigned int depth) const;

 protected:
  XMLObject();

 private:
  // Removes from the written element every child that the template element
  // holds with the same text; compound children keep only what differs.
  static void RemoveRedundantNodes(xml::Element* written, const xml::Element* templateElement);
  static mrl::Object* CreateXMLObject();

  static const bool sRegistered;
};

}  // namespace vlm
