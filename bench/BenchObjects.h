#pragma once
// What the scene benchmarks share: an initialised object made from the text
// of an "Object" element, as a level file holds it, and the text of a
// "Vector3" member for it.
#include <string>

#include "mrl/ObjectManager.h"
#include "vlm/Xml/Document.h"
#include "vlm/Xml/Element.h"
#include "vlm/util/XMLObject.h"

namespace bench {

inline std::string Vector3Member(const char* name, float x, float y, float z) {
  return std::string("<Vector3 name=\"") + name + "\"><Float32 name=\"X\">" + std::to_string(x) +
         "</Float32><Float32 name=\"Y\">" + std::to_string(y) + "</Float32><Float32 name=\"Z\">" + std::to_string(z) +
         "</Float32></Vector3>";
}

inline mrl::Object* CreateObject(const std::string& name, const std::string& objectXml) {
  mrl::ObjectManager& objects = mrl::ObjectManager::Instance();
  mrl::Object* object = objects.CreateUninitialised<vlm::XMLObject>(mrl::Hash(name));
  vlm::xml::Document document;
  document.Parse(objectXml);
  const vlm::xml::Element element = document.RequireFirstChildElement("Object");
  dynamic_cast<vlm::XMLObject&>(*object).Deserialise(&element);
  objects.InitialiseObject(object);
  return object;
}

}  // namespace bench
