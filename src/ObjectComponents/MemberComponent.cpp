/*
 * Passes a member component's file save and load to the standard component-file routines of its
 * XML base. Construction and destruction add nothing.
 */
#include "ObjectComponents/MemberComponent.h"

namespace tvk::OC {

MemberComponent::MemberComponent(mrl::Object& owner) : vlm::XMLObjectComponent(owner) {}

MemberComponent::~MemberComponent() = default;

void MemberComponent::Serialise(const mrl::FileInfo& file) const { SaveComponentFile(file); }

void MemberComponent::Deserialise(const mrl::FileInfo& file) { LoadComponentFile(file); }

}  // namespace tvk::OC
