/*
 * Saves and loads one component as a file whose root is a "Component" element, with the
 * component's own Serialise and Deserialise filling or reading that root.
 */
#include "vlm/util/XMLObjectComponent.h"

#include "mrl/FileInfo.h"
#include "vlm/Xml/Element.h"
#include "vlm/util/XMLObject.h"
#include "vlm/util/XMLTools.h"

namespace vlm {

XMLObjectComponent::XMLObjectComponent(mrl::Object& owner) : mrl::ObjectComponent(owner) {}

XMLObjectComponent::~XMLObjectComponent() = default;

bool XMLObjectComponent::SaveComponentFile(const mrl::FileInfo& file) const {
  return XMLTools::SaveToFile(XMLObject::sComponentTagName, file.GetPath(),
                              [this](xml::Element& root) { Serialise(&root); });
}

// False when the document raises an xml::Exception, which XMLTools logs.
bool XMLObjectComponent::LoadComponentFile(const mrl::FileInfo& file) {
  return XMLTools::LoadFromFile(XMLObject::sComponentTagName, file.GetPath(),
                                [this](const xml::Element& root) { Deserialise(&root); });
}

}  // namespace vlm
