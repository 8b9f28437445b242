/*
 * Gives components without members the shared empty component file for file save and load. Their
 * node forms write and read nothing, so no value of theirs reaches XML.
 */
#include "ObjectComponents/MemberlessComponent.h"

#include "ObjectComponents/ComponentPattern.h"

namespace tvk::OC {

MemberlessComponent::MemberlessComponent(mrl::Object& owner) : vlm::XMLObjectComponent(owner) {}

MemberlessComponent::~MemberlessComponent() = default;

void MemberlessComponent::Serialise(const mrl::FileInfo& file) const { SaveEmptyComponentFile(file); }

void MemberlessComponent::Deserialise(const mrl::FileInfo& file) { LoadEmptyComponentFile(file); }

void MemberlessComponent::Serialise(vlm::xml::Node*) const {}

void MemberlessComponent::Deserialise(const vlm::xml::Node*) {}

}  // namespace tvk::OC
