#pragma once
// What the scene benchmarks share: an initialised object made from the text
// of an "Object" element, as a level file holds it.
#include <string>

#include "mrl/ObjectManager.h"
#include "vlm/Xml/Document.h"
#include "vlm/Xml/Element.h"
#include "vlm/util/XMLObject.h"

namespace bench {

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
