/*
 * A component records the object that owns it; its serialisation hooks and the rename and
 * sibling-removal notifications do nothing unless overridden.
 */
#include "mrl/ObjectComponent.h"

namespace mrl {

ObjectComponent::ObjectComponent(Object& owner) : mObject(&owner) {}

ObjectComponent::~ObjectComponent() = default;

void ObjectComponent::Serialise(const FileInfo&) const {}

void ObjectComponent::Deserialise(const FileInfo&) {}

void ObjectComponent::OnObjectRenamed(const Hash&, const Hash&) {}

void ObjectComponent::OnSiblingRemoved(ObjectComponent&) {}

}  // namespace mrl
