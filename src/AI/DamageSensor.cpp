#include "AI/DamageSensor.h"

#include "vlm/util/XMLTools.h"

namespace tvk {

namespace {
const SensorRegistration<DamageSensor> sRegistration("Damage");
}  // namespace

bool DamageSensor::Detects(const SenseSignal& signal, const OC::Perception& perceiver) const {
  return ReachesThreshold(signal, mThreshold) && IsLineFree(signal, perceiver, mObstructionMask);
}

void DamageSensor::WriteMembers(vlm::xml::Element& element) const {
  using vlm::XMLTools::SaveValue;
  SaveValue(SaveValue(vlm::XMLTools::MemberWriter{this, element}, "Threshold", mThreshold), "ObstructionTypes",
            mObstructionTypes);
}

void DamageSensor::ReadMembers(const vlm::xml::Element& element) {
  using vlm::XMLTools::LoadValue;
  LoadValue(LoadValue(vlm::XMLTools::MemberReader{this, element}, "Threshold", mThreshold), "ObstructionTypes",
            mObstructionTypes);
  mObstructionMask = ObstructionMaskOf(mObstructionTypes);
}

}  // namespace tvk
