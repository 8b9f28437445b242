#pragma once
// A game with its services (not initialised: no window) in a scratch
// folder, and helpers that build objects from XML text and run scripts on
// them.
#include <gtest/gtest.h>

#include <string>

#include "../Tools/ScriptManager/ScriptManagerFixture.h"
#include "Graphics/GraphicsManager.h"
#include "mrl/ObjectManager.h"
#include "mrl/Vector3.h"
#include "vlm/Core/GameWindowSettings.h"
#include "vlm/Xml/Document.h"
#include "vlm/Xml/Element.h"
#include "vlm/util/XMLObject.h"

namespace tvk::test {

// An uninitialised object read from the text of an "Object" element.
inline mrl::Object* ReadObject(const std::string& name, const std::string& objectXml) {
  mrl::Object* object = mrl::ObjectManager::Instance().CreateUninitialised<vlm::XMLObject>(mrl::Hash(name));
  if (!object) return nullptr;
  vlm::xml::Document document;
  document.Parse(objectXml);
  const vlm::xml::Element element = document.RequireFirstChildElement("Object");
  dynamic_cast<vlm::XMLObject&>(*object).Deserialise(&element);
  return object;
}

// A typed "Vector3" member of the name, as object files hold it.
inline std::string VectorXml(const char* name, const mrl::Vector3f& v) {
  return std::string("<Vector3 name=\"") + name + "\"><Float32 name=\"X\">" + std::to_string(v.x) +
         "</Float32><Float32 name=\"Y\">" + std::to_string(v.y) + "</Float32><Float32 name=\"Z\">" +
         std::to_string(v.z) + "</Float32></Vector3>";
}

class ComponentFixture : public ScriptManagerFixture {
 protected:
  void SetUp() override {
    ScriptManagerFixture::SetUp();
    // The cameras read the window's aspect ratio through the graphics manager.
    mWindowSettings.AspectRatio = 2.0f;
    mrl::Services::Get<GraphicsManager>()->mWindowSettings = &mWindowSettings;
  }
  void TearDown() override {
    for (const char* slot : {"_obj", "_cmp", "_other", "_result"}) bind::Table::Root(VM()).DeleteSlot(slot);
    mrl::ObjectManager::Instance().DestroyAll();
    ScriptManagerFixture::TearDown();
  }

  // An uninitialised object read from the text of an "Object" element.
  static mrl::Object* Read(const std::string& name, const std::string& objectXml) { return ReadObject(name, objectXml); }

  // The same, initialised.
  static mrl::Object* Make(const std::string& name, const std::string& objectXml = "<Object/>") {
    mrl::Object* object = Read(name, objectXml);
    if (object) mrl::ObjectManager::Instance().InitialiseObject(object);
    return object;
  }

  // The object as the text of an "Object" element.
  static std::string Written(const mrl::Object& object) {
    vlm::xml::Document document;
    vlm::xml::Element root = document.AppendElement("Object");
    dynamic_cast<const vlm::XMLObject&>(object).Serialise(&root);
    return document.ToString();
  }

  // Hands the object to scripts as the root slot "_obj".
  static void Expose(mrl::Object* object, const char* slot = "_obj") {
    bind::Table::Root(VM()).SetValue(slot, object);
  }

  vlm::GameWindowSettings mWindowSettings;
};

}  // namespace tvk::test
