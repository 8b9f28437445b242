/*
 * Sets a speed or acceleration scale on the mover's steering actuator in a single update, reaching
 * the actuator through the object's Steering component.
 */
#include "AI/PatrolScaleMovement.h"

#include <algorithm>

#include "AI/Actuator.h"
#include "AI/PatrolMover.h"
#include "ObjectComponents/Steering.h"
#include "mrl/Object.h"

namespace tvk {

namespace {

Actuator* ActuatorOf(PatrolMover& mover) {
  const OC::Steering* steering = mover.GetMoverObject().GetComponents().Get<OC::Steering>();
  // Returns null both when the Steering is missing and when it has no actuator.
  return steering ? steering->GetActuator() : nullptr;
}

}  // namespace

bool PatrolScaleMovement::CanDrive(PatrolMover& mover) {
  if (!mover.GetMoverObject().GetComponents().Get<OC::Steering>()) return ReportMissing(mover, "Steering");
  if (!ActuatorOf(mover)) return ReportMissing(mover, "steering actuator");
  return true;
}

// An actuator gone since the start changes nothing.
mrl::Uint32 PatrolScaleMovement::Update(double, PatrolMover& mover) {
  Actuator* actuator = ActuatorOf(mover);
  if (!actuator) return kDone;
  const bool byName = ScaleType == kScaleByName;
  // ScaleVal 1.5 is applied as 1.0 and -0.2 as 0.0; the value is not used when the scale is taken
  // by name.
  const float value = std::clamp(ScaleVal, 0.0f, 1.0f);
  if (ScaleAttribute == kScaleSpeed) {
    if (byName)
      actuator->SetSpeedScaleByName(ScaleName);
    else
      actuator->mSpeedScale = value;
  } else if (ScaleAttribute == kScaleAccel) {
    if (byName)
      actuator->SetAccelScaleByName(ScaleName);
    else
      actuator->mAccelScale = value;
  }
  // Every path ends the step after one update.
  return kDone;
}

}  // namespace tvk
