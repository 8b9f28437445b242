/*
 * This sets up the fixture for the object tests. The two test components map their members to
 * named XML values, and Compact flattens an element into a single comparable line. Before each
 * test, ObjectTest registers the fixture XML files as hashed resources, sends logging to an
 * in-memory logger and makes a scratch folder; afterwards it undoes all three. Create, Read and
 * Write run objects through the object manager and an in-memory XML document, so tests feed text
 * in and compare text out.
 */
#include "ObjectTestSupport.h"

#include <stdlib.h>

#include <memory>

#include "mrl/FileSystem.h"
#include "mrl/ObjectManager.h"
#include "mrl/ObjectRegistry.h"
#include "vlm/Xml/Document.h"
#include "vlm/util/XMLTools.h"

// Registration lets an XML Component element with type="Lamp" or type="Mover" create these
// classes.
MRL_REGISTER_COMPONENT(objtest::Lamp);
MRL_REGISTER_COMPONENT(objtest::Mover);

namespace objtest {

namespace fs = std::filesystem;
using namespace vlm::XMLTools;

void Lamp::Serialise(vlm::xml::Node* node) const {
  const MemberWriter writer{this, node->ToElement()};
  // Each SaveValue returns the writer so the calls can nest. The innermost call runs first, so
  // Range, Tint and Label are written in that order.
  SaveValue(SaveValue(SaveValue(writer, "Range", mRange), "Tint", mTint), "Label", mLabel);
}

void Lamp::Deserialise(const vlm::xml::Node* node) {
  const MemberReader reader{this, node->ToElement()};
  // The reads nest the same way and run in the same order as the writes, Range, Tint, Label.
  LoadValue(LoadValue(LoadValue(reader, "Range", mRange), "Tint", mTint), "Label", mLabel);
}

void Mover::Serialise(vlm::xml::Node* node) const {
  const MemberWriter writer{this, node->ToElement()};
  SaveValue(SaveValue(writer, "Speed", mSpeed), "Offset", mOffset);
}

void Mover::Deserialise(const vlm::xml::Node* node) {
  const MemberReader reader{this, node->ToElement()};
  LoadValue(LoadValue(reader, "Speed", mSpeed), "Offset", mOffset);
}

std::string Compact(const vlm::xml::Element& element) {
  std::string text = "<" + element.Value();
  for (const vlm::xml::Element::Attribute& attribute : element.GetAttributes())
    text += " " + attribute.name + "=\"" + attribute.value + "\"";
  text += ">";
  // Only element and text children are kept, and text is appended as it stands.
  for (vlm::xml::Node child = element.FirstChild(); child; child = child.NextSibling()) {
    if (child.GetType() == vlm::xml::NodeType::Element)
      text += Compact(child.ToElement());
    else if (child.GetType() == vlm::xml::NodeType::Text)
      text += child.Value();
  }
  return text + "</" + element.Value() + ">";
}

void ObjectTest::SetUp() {
  mrl::FileSystem& files = mrl::FileSystem::Instance();
  files.ClearResources();
  // Ids are hashed exactly as the tests hash resource attributes, so resource="OBJ_Lamp" finds
  // objects/lamp.xml under the fixtures folder.
  const std::string fixtures = std::string(TVK_FIXTURES_DIR) + "/resources/";
  const std::pair<const char*, const char*> resources[] = {
      {"OBJ_LampBase", "objects/lamp_base.xml"},     {"OBJ_Lamp", "objects/lamp.xml"},
      {"OBJ_OnePointZero", "objects/one_point_zero.xml"}, {"OBJ_Self", "objects/self.xml"},
      {"OBJ_CycleA", "objects/cycle_a.xml"},         {"OBJ_CycleB", "objects/cycle_b.xml"},
      {"OBJ_Malformed", "objects/malformed.xml"},    {"OBJ_NoObject", "objects/no_object.xml"},
      {"CMP_Lamp", "components/lamp_component.xml"}, {"CMP_Mover", "components/mover_component.xml"},
  };
  // An ASSERT failure returns from SetUp at once, so the logger and temp folder are never set up
  // after a missing file.
  for (const auto& [id, path] : resources) ASSERT_TRUE(files.AddResource(mrl::Hash(id), fixtures + path));

  mrl::LogManager::Instance().AddLogger("ObjectTest", std::make_unique<mrl::MemoryLogger>());
  // The cast holds because the logger just added under this name is a MemoryLogger.
  mLog = static_cast<mrl::MemoryLogger*>(mrl::LogManager::Instance().GetLogger("ObjectTest"));

  std::string pattern = (fs::temp_directory_path() / "vlm_objects_XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in place, so the string's own buffer is passed and then
  // kept as the folder path.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  mTempFolder = pattern;
}

void ObjectTest::TearDown() {
  mrl::ObjectManager::Instance().DestroyAll();
  mrl::LogManager::Instance().RemoveLogger("ObjectTest");
  mrl::FileSystem::Instance().ClearResources();
  std::error_code error;
  // The error_code overload keeps a failed removal from throwing out of TearDown.
  fs::remove_all(mTempFolder, error);
}

vlm::XMLObject* ObjectTest::Create(const std::string& name, const std::string& resource) {
  mrl::Object* object =
      mrl::ObjectManager::Instance().CreateUninitialised<vlm::XMLObject>(mrl::Hash(name), mrl::Hash(resource));
  // dynamic_cast gives null if the manager returned nothing or another type, which the tests catch
  // with ASSERT_NE.
  return dynamic_cast<vlm::XMLObject*>(object);
}

void ObjectTest::Read(vlm::XMLObject& object, const std::string& text) {
  vlm::xml::Document document;
  document.Parse(text);
  // Only the first root element is read onto the object.
  const vlm::xml::Element root = document.FirstChildElement();
  object.Deserialise(&root);
}

std::string ObjectTest::Write(const vlm::XMLObject& object, unsigned int depth) {
  vlm::xml::Document document;
  // The root takes XMLObject's own tag name, so Write produces the element form that Read accepts.
  vlm::xml::Element root = document.AppendElement(vlm::XMLObject::sObjectTagName);
  object.Serialise(&root, depth);
  return Compact(root);
}

}  // namespace objtest
