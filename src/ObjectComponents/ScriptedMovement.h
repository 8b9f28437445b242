#pragma once
#include <string>

#include "AI/PatrolMover.h"
#include "ObjectComponents/MemberComponent.h"
#include "ObjectComponents/Updatable.h"
#include "mrl/Types.h"

namespace tvk {
struct PatrolWaypoint;
}

namespace tvk::OC {

class Physics;
class Steering;
class Type_ScriptedMovement;

// Makes its object walk by a movement object: a patrol route (Type_Patrol)
// or a patrol zone (Type_PatrolZone) named in "MovementObjectName". It joins
// that object as a mover, sends its own Steering to the current waypoint,
// runs the waypoint's steps on arrival and goes on to the next waypoint when
// they are done. Scripts pause it, resume it and switch it to another
// movement object ("set"); a transition step switches it from inside a
// route once the current waypoint's steps are over.
//
// Only the name is saved: the mover's progress lives in the movement
// object's record for it, so a mover read back with its route continues
// from its saved waypoint.
//
// Without a Steering component it logs that once and stays detached; one
// whose Steering leaves the object later detaches and never touches it.
// Halting without a Physics component stops the Steering alone.
class ScriptedMovement final : public WithComponentFile<Updatable>, public PatrolMover {
 public:
  // Directions of travel; a direction is also the step list a waypoint runs.
  static constexpr mrl::Uint32 kNotMoving = 0;
  static constexpr mrl::Uint32 kForward = 1;
  static constexpr mrl::Uint32 kBackward = 2;

  explicit ScriptedMovement(mrl::Object& owner);
  ~ScriptedMovement() override;

  using vlm::XMLObjectComponent::Deserialise;
  using vlm::XMLObjectComponent::Serialise;

  // Takes the Steering, listens for arrivals and attaches by the name.
  void Initialise() override;
  // Stops listening and leaves the movement object.
  void Shutdown() override;
  void OnSiblingRemoved(mrl::ObjectComponent& removed) override;
  void Serialise(vlm::xml::Node* node) const override;
  void Deserialise(const vlm::xml::Node* node) override;
  // Runs the current waypoint's steps while they run.
  void Update(const mrl::GameTime& gameTime) override;

  // The script operations ("set", "Pause", "Resume", "HasMovementType").
  // SetMovementObject is false for a name that names no object and for the
  // name already in use (unless a transition is pending); an empty name
  // detaches the mover and leaves it standing.
  bool SetMovementObject(const std::string& name);
  // Stops where it is; the rest of the current waypoint's steps are
  // skipped, and Resume heads for the next waypoint.
  void Pause();
  // Nothing unless attached and paused.
  void Resume();
  bool HasMovementType() const { return mMovementType != nullptr; }

  // What the movement types and the steps reach.
  mrl::Object& GetMoverObject() override { return *mObject; }
  Type_ScriptedMovement* GetMovementType() const { return mMovementType; }
  Steering* GetSteering() const { return mSteering; }
  PatrolWaypoint* GetCurrentWaypoint() const { return mCurrentWaypoint; }
  const std::string& GetMovementObjectName() const { return mMovementObjectName; }
  bool IsActive() const { return mActive; }
  bool AreStepsRunning() const { return mStepsRunning; }
  bool IsResumePending() const { return mResumePending; }
  mrl::Uint32 GetResumeWaypointIndex() const { return mResumeWaypointIndex; }
  mrl::Uint32 GetDirection() const { return mDirection; }
  void SetDirection(mrl::Uint32 direction) { mDirection = direction; }

  // A transition step's hand-over: once the current waypoint's steps are
  // done the mover leaves its movement object for the named route and
  // heads for the waypoint at the index there, travelling in the direction.
  // Until then the mover keeps its direction, so the steps after the
  // transition run from the same list. When the route has gone by then,
  // the mover logs it and walks on along its own route.
  void RequestTransition(const std::string& routeName, mrl::Uint32 waypointIndex, mrl::Uint32 direction) override;
  const std::string& GetTransitionTarget() const { return mTransitionTarget; }

  // A movement object shutting down lets its movers go: an active mover's
  // position goal and path are cleared, then the mover forgets the
  // movement object, its waypoint and its name, and stands.
  void DetachFromMovementType();

 private:
  void Attach();
  void MoveToCurrent();
  void ResumeAt();
  void HeadFor(PatrolWaypoint* waypoint);
  void Halt();
  void OnTargetReached();
  void FinishSteps();
  void Transit();
  // Removes the mover's record from the movement object it is attached to
  // (when that object still exists) and forgets it.
  void LeaveMovementType();
  void ForgetMovementType();
  void ListenToSteering();
  void StopListeningToSteering();
  void ReportMissingSteering();
  // The Type_Patrol, else the Type_PatrolZone, of the named object; null
  // without either.
  static Type_ScriptedMovement* FindMovementType(const std::string& name);

  Type_ScriptedMovement* mMovementType = nullptr;
  Steering* mSteering = nullptr;
  PatrolWaypoint* mCurrentWaypoint = nullptr;
  bool mStepsRunning = false;
  bool mActive = false;
  bool mResumePending = false;
  mrl::Uint32 mResumeWaypointIndex = 0;
  mrl::Uint32 mDirection = kNotMoving;
  std::string mMovementObjectName;
  // The pending transition's route and direction.
  std::string mTransitionTarget;
  mrl::Uint32 mResumeDirection = kNotMoving;
  bool mListening = false;
  bool mReportedMissingSteering = false;
};

}  // namespace tvk::OC
