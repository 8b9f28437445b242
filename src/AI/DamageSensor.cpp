/*
 * Registers the damage sensor under "Damage", detects signals by threshold and line of sight, and
 * reads and writes members through one shared list.
 */
#include "AI/DamageSensor.h"

#include "ObjectComponents/ComponentPattern.h"

namespace tvk {

namespace {
const SensorRegistration<DamageSensor> sRegistration("Damage");

// Damage may be const or not, so the same list drives both saving and loading.
template <class Damage, class Visit>
void VisitDamageMembers(Damage& sensor, Visit visit) {
  visit("Threshold", sensor.mThreshold);
  visit("ObstructionTypes", sensor.mObstructionTypes);
}

}  // namespace

bool DamageSensor::Detects(const SenseSignal& signal, const OC::Perception& perceiver) const {
  return ReachesThreshold(signal, mThreshold) && IsLineFree(signal, perceiver, mObstructionMask);
}

void DamageSensor::WriteMembers(vlm::xml::Element& element) const {
  OC::SaveListedMembers(*this, element, [](const DamageSensor& sensor, auto visit) { VisitDamageMembers(sensor, visit); });
}

void DamageSensor::ReadMembers(const vlm::xml::Element& element) {
  OC::LoadListedMembers(*this, element, [](DamageSensor& sensor, auto visit) { VisitDamageMembers(sensor, visit); });
  // The mask is rebuilt after every read, so a changed ObstructionTypes applies to the next test.
  mObstructionMask = ObstructionMaskOf(mObstructionTypes);
}

}  // namespace tvk
