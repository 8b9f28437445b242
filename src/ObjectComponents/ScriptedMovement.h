#pragma once
#include <string>

#include "ObjectComponents/MemberComponent.h"
#include "ObjectComponents/Updatable.h"
#include "mrl/Types.h"

namespace tvk {
class PatrolWaypoint;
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
class ScriptedMovement final : public WithComponentFile<Updatable> {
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
  void RequestTransition(const std::string& routeName, mrl::Uint32 waypointIndex, mrl::Uint32 direction);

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
  bool mListening = false;
  bool mReportedMissingSteering = false;
};

}  // namespace tvk::OC
