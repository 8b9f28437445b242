/*
 * Turns a mover toward a fixed direction at its waypoint by setting the mover's Steering
 * orientation goal. The facing point is rebuilt from RotAngle and the waypoint position on
 * construction, on rebinding, after reading and at each Begin. Begin sets the goal, Update waits
 * for AtGoal, and Stop clears the orientation again.
 */
#include "AI/PatrolFace.h"

#include "AI/PatrolMover.h"
#include "AI/PatrolWaypoint.h"
#include "ObjectComponents/Steering.h"
#include "mrl/Matrix4.h"
#include "mrl/Object.h"

namespace tvk {

namespace {

// How far from the waypoint the facing point lies.
constexpr float kFacingDistance = 0.5f;

OC::Steering* SteeringOf(PatrolMover& mover) { return mover.GetMoverObject().GetComponents().Get<OC::Steering>(); }

}  // namespace

PatrolFace::PatrolFace(PatrolWaypoint* waypoint) : PatrolEventKind(waypoint) { DeriveFacingPoint(); }

void PatrolFace::SetWaypoint(PatrolWaypoint* waypoint) {
  PatrolEvent::SetWaypoint(waypoint);
  DeriveFacingPoint();
}

// A step with no waypoint derives its facing point from the origin.
mrl::Vector3f PatrolFace::WaypointPosition() const { return GetWaypoint() ? GetWaypoint()->Position : mrl::Vector3f(); }

void PatrolFace::DeriveFacingPoint() {
  // RotAngle 0 gives (0, 0, 1), so the facing point is the waypoint plus (0, 0, 0.5).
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
  // This is dereferenced unchecked because Start reaches Begin only after CanDrive has found the
  // Steering.
  OC::Steering& steering = *SteeringOf(mover);
  steering.ClearGoal();
  // The goal is the direction from the waypoint to the facing point, not the point itself.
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

// The facing point read is replaced by the derived one.
void PatrolFace::ReadMembers(const vlm::xml::Element& element) {
  PatrolEventKind::ReadMembers(element);
  DeriveFacingPoint();
}

}  // namespace tvk
