#include "AI/PatrolFace.h"

#include "AI/PatrolMover.h"
#include "AI/PatrolWaypoint.h"
#include "ObjectComponents/Steering.h"
#include "mrl/Matrix4.h"
#include "mrl/Object.h"
#include "vlm/util/XMLTools.h"

namespace tvk {

namespace {

// How far from the waypoint the facing point lies.
constexpr float kFacingDistance = 0.5f;

OC::Steering* SteeringOf(PatrolMover& mover) { return mover.GetMoverObject().GetComponents().Get<OC::Steering>(); }

}  // namespace

PatrolFace::PatrolFace(PatrolWaypoint* waypoint) : PatrolEvent(waypoint) { DeriveFacingPoint(); }

std::unique_ptr<PatrolEvent> PatrolFace::Clone() const { return std::unique_ptr<PatrolEvent>(new PatrolFace(*this)); }

void PatrolFace::SetWaypoint(PatrolWaypoint* waypoint) {
  PatrolEvent::SetWaypoint(waypoint);
  DeriveFacingPoint();
}

mrl::Vector3f PatrolFace::WaypointPosition() const { return GetWaypoint() ? GetWaypoint()->Position : mrl::Vector3f(); }

void PatrolFace::DeriveFacingPoint() {
  const mrl::Vector3f ahead = mrl::Matrix4::RotationY(RotAngle).TransformDirection({0.0f, 0.0f, 1.0f});
  Position = WaypointPosition() + ahead * kFacingDistance;
}

bool PatrolFace::CanDrive(PatrolMover& mover) {
  const OC::Steering* steering = SteeringOf(mover);
  if (!steering) return ReportMissing(mover, "Steering");
  if (!steering->GetActuator()) return ReportMissing(mover, "steering actuator");
  return true;
}

bool PatrolFace::Begin(PatrolMover& mover) {
  DeriveFacingPoint();
  OC::Steering& steering = *SteeringOf(mover);
  steering.ClearGoal();
  steering.GetGoal().SetOrientation(Position - WaypointPosition());
  return true;
}

// A Steering that left the object meanwhile ends the step.
mrl::Uint32 PatrolFace::Update(double, PatrolMover& mover) {
  OC::Steering* steering = SteeringOf(mover);
  return !steering || steering->AtGoal() ? kDone : kRunning;
}

void PatrolFace::Stop(PatrolMover& mover) {
  if (OC::Steering* steering = SteeringOf(mover)) steering->GetGoal().ClearOrientation();
}

void PatrolFace::WriteMembers(vlm::xml::Element& element) const {
  using vlm::XMLTools::SaveValue;
  SaveValue(SaveValue(vlm::XMLTools::MemberWriter{this, element}, "RotAngle", RotAngle), "Position", Position,
            "Vector3f");
}

void PatrolFace::ReadMembers(const vlm::xml::Element& element) {
  using vlm::XMLTools::LoadValue;
  LoadValue(LoadValue(vlm::XMLTools::MemberReader{this, element}, "RotAngle", RotAngle), "Position", Position,
            "Vector3f");
  DeriveFacingPoint();
}

}  // namespace tvk
