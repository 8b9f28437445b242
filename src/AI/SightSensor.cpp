/*
 * Decides whether a perceiver notices a sight signal, testing the cheap conditions first: the
 * intensity threshold, the optional range, the horizontal view cone, then the line of sight
 * against the obstruction mask. Members are saved and loaded through one shared visit list, and
 * loading then derives the mask and the cone cosine.
 */
#include "AI/SightSensor.h"

#include <cmath>

#include "AI/SenseSignal.h"
#include "ObjectComponents/Perception.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/ComponentPattern.h"

namespace tvk {

namespace {

const SensorRegistration<SightSensor> sRegistration("Sight");

// The forward vector of a turned perceiver is a rounded unit vector: a signal
// straight ahead may give a dot product a few ulps under 1.
constexpr float kConeTolerance = 1.0e-6f;

// One list serves both saving and loading, so names and order always match; it is templated so a
// const sensor can be visited too.
template <class Sight, class Visit>
void VisitSightMembers(Sight& sensor, Visit visit) {
  visit("Threshold", sensor.mThreshold);
  visit("TestRange", sensor.mTestRange);
  visit("Range", sensor.mRange);
  visit("HalfAngle", sensor.mHalfAngle);
  visit("ObstructionTypes", sensor.mObstructionTypes);
}

}  // namespace

bool SightSensor::Detects(const SenseSignal& signal, const OC::Perception& perceiver) const {
  const mrl::Vector3<float>* position = perceiver.GetPosition();
  if (!ReachesThreshold(signal, mThreshold) || !position) return false;
  if (mTestRange && !IsInRange(signal, *position)) return false;
  return IsInViewCone(signal, perceiver) && IsLineFree(signal, perceiver, mObstructionMask);
}

bool SightSensor::IsInRange(const SenseSignal& signal, const mrl::Vector3<float>& position) const {
  // Squared distances avoid a root: with Range 5, a signal 3 across and 4 along sits exactly at 25
  // and counts.
  return signal.position.DistanceSquared(position) <= mRange * mRange;
}

bool SightSensor::IsInViewCone(const SenseSignal& signal, const OC::Perception& perceiver) const {
  const OC::Transform* transform = perceiver.GetTransform();
  if (!transform) return false;
  const mrl::Vector3<float>& position = transform->mPosition;
  const mrl::Vector3<float> towards{signal.position.x - position.x, 0.0f, signal.position.z - position.z};
  if (towards.LengthSquared() == 0.0f) return true;
  // With HalfAngle π/4 the cosine is about 0.7071, and a signal at exactly 45° passes thanks to
  // the tolerance.
  return transform->GetForwardVector().Dot(towards.GetNormalised()) >= mCosHalfAngle - kConeTolerance;
}

void SightSensor::WriteMembers(vlm::xml::Element& element) const {
  OC::SaveListedMembers(*this, element, [](const SightSensor& sensor, auto visit) { VisitSightMembers(sensor, visit); });
}

void SightSensor::ReadMembers(const vlm::xml::Element& element) {
  OC::LoadListedMembers(*this, element, [](SightSensor& sensor, auto visit) { VisitSightMembers(sensor, visit); });
  // These run after the load because they depend on the freshly read members; neither derived
  // value is written out.
  mObstructionMask = ObstructionMaskOf(mObstructionTypes);
  mCosHalfAngle = std::cos(mHalfAngle);
}

}  // namespace tvk
