/*
 * Implements the plain sensor's threshold test, its reading and writing in element and file form,
 * and two helpers for sensors that add their own tests. The first helper turns physics category
 * names into a collision mask. The second asks the physics manager's collision handler whether the
 * segment from perceiver to signal is blocked. A sensor with a factory name nests its members in a
 * named "Sensor" child, while the plain sensor writes them into the given element.
 */
#include "AI/Sensor.h"

#include "AI/SenseSignal.h"
#include "ObjectComponents/Perception.h"
#include "ObjectComponents/Physics.h"
#include "Physics/CollisionHandler.h"
#include "Physics/PhysicsManager.h"
#include "mrl/FileInfo.h"
#include "mrl/Object.h"
#include "mrl/Services.h"
#include "vlm/util/XMLTools.h"

namespace tvk {

namespace {
// The plain sensor is made by the registry under "Default", yet GetFactoryName gives null for it,
// so its XML has no element of its own.
const SensorRegistration<Sensor> sRegistration("Default");
}  // namespace

bool Sensor::Detects(const SenseSignal& signal, const OC::Perception&) const {
  return ReachesThreshold(signal, mThreshold);
}

// The test is inclusive: with a threshold of 0.5, an intensity of exactly 0.5 is detected.
bool Sensor::ReachesThreshold(const SenseSignal& signal, float threshold) { return signal.intensity >= threshold; }

void Sensor::Serialise(vlm::xml::Element& element) const {
  const char* name = GetFactoryName();
  if (!name) return WriteMembers(element);
  vlm::xml::Element own = element.AppendElement(kElement);
  own.SetAttribute(vlm::XMLTools::sNameAttribute, name);
  WriteMembers(own);
}

void Sensor::Deserialise(const vlm::xml::Element& element) { ReadMembers(element); }

void Sensor::Serialise(const mrl::FileInfo& file) const {
  vlm::XMLTools::SaveToFile(kFileRoot, file.GetPath(), [this](vlm::xml::Element& root) { Serialise(root); });
}

// The plain sensor reads the root itself; the others the first "Sensor"
// element of their name.
void Sensor::Deserialise(const mrl::FileInfo& file) {
  vlm::XMLTools::LoadFromFile(kFileRoot, file.GetPath(), [this](const vlm::xml::Element& root) {
    const char* name = GetFactoryName();
    if (!name) return Deserialise(root);
    for (vlm::xml::Element child = root.FirstChildElement(kElement); child; child = child.NextSiblingElement(kElement)) {
      // Only the first child with a matching name is read; when none matches, every member keeps
      // its value.
      if (child.GetAttribute(vlm::XMLTools::sNameAttribute) != name) continue;
      Deserialise(child);
      return;
    }
  });
}

void Sensor::WriteMembers(vlm::xml::Element& element) const {
  vlm::XMLTools::SaveValue(vlm::XMLTools::MemberWriter{this, element}, "Threshold", mThreshold);
}

void Sensor::ReadMembers(const vlm::xml::Element& element) {
  vlm::XMLTools::LoadValue(vlm::XMLTools::MemberReader{this, element}, "Threshold", mThreshold);
}

mrl::Uint32 Sensor::ObstructionMaskOf(const std::string& types) {
  const PhysicsManager* physics = mrl::Services::Get<PhysicsManager>();
  // An empty list gives mask 0 without asking physics, so IsLineFree then treats every line as
  // free.
  if (!physics || types.empty()) return 0;
  return physics->GetCollisionBitValueList(types.c_str());
}

bool Sensor::IsLineFree(const SenseSignal& signal, const OC::Perception& perceiver, mrl::Uint32 mask) {
  if (mask == 0) return true;
  const mrl::Vector3<float>* position = perceiver.GetPosition();
  const PhysicsManager* physics = mrl::Services::Get<PhysicsManager>();
  const CollisionHandler* handler = physics ? physics->GetCollisionHandler() : nullptr;
  // Without a position or a collision handler there is nothing to test, so the line counts as
  // free.
  if (!position || !handler) return true;
  const OC::Physics* own = perceiver.mObject->GetComponents().Get<OC::Physics>();
  mrl::Vector3<float> hit, normal;
  // The hit point and normal are not used; the line is free exactly when no collision is reported.
  return !handler->IsLineCollide(*position, signal.position, hit, normal, mask, own ? own->GetBody() : nullptr);
}

}  // namespace tvk
