/*
 * Saves and loads the scene node's one XML member, the dynamic flag, either into a given node or
 * through a whole file whose root element is the component tag. The file overloads hand that root
 * element to the node overloads.
 */
#include "Graphics/SceneNode.h"

#include "mrl/FileInfo.h"
#include "vlm/Xml/Element.h"
#include "vlm/util/XMLObject.h"
#include "vlm/util/XMLTools.h"

namespace tvk {

namespace {
constexpr const char* kIsDynamic = "IsDynamic";
}

void SceneNode::WriteSceneNodeMembers(vlm::xml::Node* node) const {
  vlm::XMLTools::SaveValue(vlm::XMLTools::MemberWriter{this, node ? node->ToElement() : vlm::xml::Element()},
                           kIsDynamic, mIsDynamic);
}

void SceneNode::ReadSceneNodeMembers(const vlm::xml::Node* node) {
  vlm::XMLTools::LoadValue(vlm::XMLTools::MemberReader{this, node ? node->ToElement() : vlm::xml::Element()},
                           kIsDynamic, mIsDynamic);
}

void SceneNode::Serialise(vlm::xml::Node* node) const { WriteSceneNodeMembers(node); }

void SceneNode::Deserialise(const vlm::xml::Node* node) { ReadSceneNodeMembers(node); }

void SceneNode::Serialise(const mrl::FileInfo& file) const {
  // Serialise(&root) is a virtual call, so a derived class's override of the node overload also
  // writes its own members into the file.
  vlm::XMLTools::SaveToFile(vlm::XMLObject::sComponentTagName, file.GetPath(),
                            [this](vlm::xml::Element& root) { Serialise(&root); });
}

void SceneNode::Deserialise(const mrl::FileInfo& file) {
  vlm::XMLTools::LoadFromFile(vlm::XMLObject::sComponentTagName, file.GetPath(),
                              [this](const vlm::xml::Element& root) { Deserialise(&root); });
}

}  // namespace tvk
