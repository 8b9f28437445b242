/*
 * Drives its object along a patrol route or zone found by name. Attach looks the movement type up,
 * registers the mover with it and sends the Steering to the current waypoint. An arrival halts the
 * object and lets the movement type start the waypoint's steps; Update runs them, and FinishSteps
 * goes on to the next waypoint or, when a transition is pending, to the other route. mActive,
 * mStepsRunning and mResumePending gate these paths. The arrival listener is added once and
 * removed on shutdown, when the Steering is removed and in the destructor.
 */
#include "ObjectComponents/ScriptedMovement.h"

#include "AI/PatrolEvent.h"
#include "AI/PatrolWaypoint.h"
#include "ObjectComponents/ComponentPattern.h"
#include "ObjectComponents/Physics.h"
#include "ObjectComponents/Steering.h"
#include "ObjectComponents/Type_Patrol.h"
#include "ObjectComponents/Type_PatrolZone.h"
#include "Physics/Body.h"
#include "mrl/LogManager.h"
#include "mrl/ObjectManager.h"
#include "vlm/Xml/Element.h"
#include "vlm/util/XMLTools.h"

namespace tvk::OC {

namespace {

constexpr const char* kNameMember = "MovementObjectName";

// Register the component type and its script accessors when this file is loaded.
const ComponentRegistrar<ScriptedMovement> sRegistrar;
const ComponentAccessorBinding<ScriptedMovement> sAccessors;

// The class lives in "tvk::OC"; scripts reach it through
// "addScriptedMovement" and "getScriptedMovement".
[[maybe_unused]] const bool sScriptClass = [] {
  ScriptEngine& engine = CreateScriptEngine();
  if (!engine.IsOpen()) return false;
  // Runs once during static initialisation; when the engine is not open nothing is bound and the
  // flag is false.
  bind::Class<ScriptedMovement, mrl::ObjectComponent>(engine.GetNamespace("tvk::OC"), "ScriptedMovement")
      .Func("set", &ScriptedMovement::SetMovementObject)
      .Func("Pause", &ScriptedMovement::Pause)
      .Func("Resume", &ScriptedMovement::Resume)
      .Func("HasMovementType", &ScriptedMovement::HasMovementType);
  return true;
}();

// Objects are found by the hash of their name; an unknown name yields null.
mrl::Object* FindObject(const std::string& name) { return mrl::ObjectManager::Instance().Get(mrl::Hash(name)); }

}  // namespace

// Initialised after the Steering (order 0), so the Steering has its
// Pathfinder when the mover first asks it for a path.
ScriptedMovement::ScriptedMovement(mrl::Object& owner) : WithComponentFile<Updatable>(owner, true) { mInitOrder = 1; }

// Removes the arrival handler so the Steering keeps no handler on a destroyed mover.
ScriptedMovement::~ScriptedMovement() { StopListeningToSteering(); }

// ---- lifecycle ----

void ScriptedMovement::Initialise() {
  mSteering = mObject->GetComponents().Get<Steering>();
  // Without a Steering the mover neither listens nor attaches, and the error is logged once for
  // the component's life.
  if (!mSteering) return ReportMissingSteering();
  ListenToSteering();
  Attach();
}

// The record goes with the mover; the name stays, so initialising again
// attaches again.
void ScriptedMovement::Shutdown() {
  StopListeningToSteering();
  LeaveMovementType();
}

void ScriptedMovement::OnSiblingRemoved(mrl::ObjectComponent& removed) {
  // The listener is removed before mSteering is nulled, because removing it needs the Steering.
  if (&removed != mSteering) return;
  StopListeningToSteering();
  LeaveMovementType();
  mSteering = nullptr;
  ReportMissingSteering();
}

void ScriptedMovement::ReportMissingSteering() {
  if (mReportedMissingSteering) return;
  mReportedMissingSteering = true;
  MRL_LOG(mrl::LOG_ERROR) << "Object " << mObject->GetName().GetText()
                          << ": its ScriptedMovement component needs a Steering component and stays detached.";
}

void ScriptedMovement::ListenToSteering() {
  if (!mSteering || mListening) return;
  mSteering->OnTargetReached.Add<ScriptedMovement, &ScriptedMovement::OnTargetReached>(this);
  mListening = true;
}

void ScriptedMovement::StopListeningToSteering() {
  if (!mSteering || !mListening) return;
  mSteering->OnTargetReached.Remove<ScriptedMovement, &ScriptedMovement::OnTargetReached>(this);
  mListening = false;
}

// ---- XML ----

void ScriptedMovement::Serialise(vlm::xml::Node* node) const {
  vlm::XMLTools::SaveValue(vlm::XMLTools::MemberWriter{this, node ? node->ToElement() : vlm::xml::Element()},
                           kNameMember, mMovementObjectName);
}

void ScriptedMovement::Deserialise(const vlm::xml::Node* node) {
  const vlm::xml::Element element = node ? node->ToElement() : vlm::xml::Element();
  if (!element) return;
  vlm::XMLTools::LoadValue(vlm::XMLTools::MemberReader{this, element}, kNameMember, mMovementObjectName);
}

// ---- moving ----

Type_ScriptedMovement* ScriptedMovement::FindMovementType(const std::string& name) {
  // An empty name finds nothing, which is how an empty name leaves the mover detached.
  if (name.empty()) return nullptr;
  mrl::Object* object = FindObject(name);
  if (!object) return nullptr;
  mrl::ObjectComponentTable& components = object->GetComponents();
  // On an object with both, the route is used.
  if (Type_Patrol* route = components.Get<Type_Patrol>()) return route;
  return components.Get<Type_PatrolZone>();
}

void ScriptedMovement::Attach() {
  if (!mSteering) return;
  mMovementType = FindMovementType(mMovementObjectName);
  // An unknown name leaves the mover inactive and standing, with the name kept for a later attach.
  if (!mMovementType) return;
  mMovementType->AddInstance(*this);
  mActive = true;
  // A pending transition starts at its requested waypoint and direction; otherwise the mover heads
  // for the waypoint the movement type reports as current.
  if (mResumePending)
    ResumeAt();
  else
    MoveToCurrent();
}

void ScriptedMovement::MoveToCurrent() { HeadFor(mMovementType->GetCurrentWaypoint(*this)); }

void ScriptedMovement::ResumeAt() {
  mResumePending = false;
  mTransitionTarget.clear();
  mDirection = mResumeDirection;
  HeadFor(mMovementType->SetCurrentWaypoint(*this, mResumeWaypointIndex, mDirection));
}

// No waypoint stops the mover until it is resumed or switched.
void ScriptedMovement::HeadFor(PatrolWaypoint* waypoint) {
  mCurrentWaypoint = waypoint;
  if (waypoint) {
    mSteering->SetTarget(waypoint->Position, true);
    return;
  }
  Halt();
  mActive = false;
}

// Without a Physics component only the Steering is stopped.
void ScriptedMovement::Halt() {
  if (Physics* physics = mObject->GetComponents().Get<Physics>()) {
    if (Body* body = physics->GetBody()) body->Stop();
  }
  if (mSteering) mSteering->ClearGoal();
}

void ScriptedMovement::OnTargetReached() {
  // Arrivals are ignored while the mover is paused, detached or has no waypoint.
  if (!mActive || !mMovementType || !mCurrentWaypoint) return;
  Halt();
  // The call returns true when the movement type started steps here, and Update then runs them;
  // otherwise the mover heads on at once.
  mStepsRunning = mMovementType->OnWaypointReached(*this, *mCurrentWaypoint);
  if (!mStepsRunning) MoveToCurrent();
}

void ScriptedMovement::Update(const mrl::GameTime& gameTime) {
  if (!mStepsRunning || !mActive || !mCurrentWaypoint) return;
  const float seconds = static_cast<float>(gameTime.GetElapsedSeconds());
  // Steps run from the list named by the current direction, and a kDone result ends them.
  if (mCurrentWaypoint->UpdateSteps(mDirection, seconds, *this) == PatrolEvent::kDone) FinishSteps();
}

void ScriptedMovement::FinishSteps() {
  // A transition waits for the current steps to finish, so the switch happens here and not in
  // RequestTransition.
  if (mResumePending) return Transit();
  mStepsRunning = false;
  mMovementType->AdvanceWaypoint(*this);
  MoveToCurrent();
}

// A route that went between the transition step and now would leave the
// mover rerunning the waypoint's steps for ever: it walks on instead.
void ScriptedMovement::Transit() {
  if (FindMovementType(mTransitionTarget)) {
    // Passes a copy, so the argument does not alias mTransitionTarget, which ResumeAt clears
    // during the call.
    SetMovementObject(std::string(mTransitionTarget));
    return;
  }
  MRL_LOG(mrl::LOG_ERROR) << "Object " << mObject->GetName().GetText() << ": the route \"" << mTransitionTarget
                          << "\" of its transition is gone; it walks on along \"" << mMovementObjectName << "\".";
  mResumePending = false;
  mTransitionTarget.clear();
  mStepsRunning = false;
  mMovementType->AdvanceWaypoint(*this);
  MoveToCurrent();
}

bool ScriptedMovement::SetMovementObject(const std::string& name) {
  // A non-empty name must name an existing object; an empty name passes and detaches the mover.
  if (!name.empty() && !FindObject(name)) return false;
  // Setting the current name again does nothing, except while a transition is pending; then the
  // mover reattaches at the requested waypoint.
  if (!mResumePending && name == mMovementObjectName) return false;
  if (!mSteering) {
    ReportMissingSteering();
    return false;
  }
  // Leave before the name changes, because LeaveMovementType checks that the stored name still
  // leads to the attached type.
  LeaveMovementType();
  mMovementObjectName = name;
  if (mSteering->GetGoal().HasPosition()) mSteering->ClearTarget();
  Attach();
  return true;
}

void ScriptedMovement::Pause() {
  mActive = false;
  Halt();
  // Steps cut short are stopped and the waypoint is advanced, so Resume heads for the next
  // waypoint instead of running them again.
  if (!mStepsRunning) return;
  mStepsRunning = false;
  if (mCurrentWaypoint) mCurrentWaypoint->StopAllSteps(*this);
  if (mMovementType) mMovementType->AdvanceWaypoint(*this);
}

void ScriptedMovement::Resume() {
  if (!mMovementType || mActive) return;
  mActive = true;
  MoveToCurrent();
}

void ScriptedMovement::RequestTransition(const std::string& routeName, mrl::Uint32 waypointIndex,
                                         mrl::Uint32 direction) {
  // Only records the request; FinishSteps acts on it once the current steps are done.
  mResumePending = true;
  mTransitionTarget = routeName;
  mResumeWaypointIndex = waypointIndex;
  mResumeDirection = direction;
}

void ScriptedMovement::DetachFromMovementType() {
  // A paused mover has already halted, so only an active one with a position goal has it cleared.
  if (mActive && mSteering && mSteering->GetGoal().HasPosition()) mSteering->ClearTarget();
  ForgetMovementType();
  // Clearing the name stops a later Initialise from attaching again.
  mMovementObjectName.clear();
}

void ScriptedMovement::LeaveMovementType() {
  // The record is removed only while the name still resolves to this same movement type, so a type
  // that is gone or was replaced is left alone.
  if (mMovementType && FindMovementType(mMovementObjectName) == mMovementType) mMovementType->RemoveInstance(*this);
  ForgetMovementType();
}

// Resets the runtime movement state; the name, the direction and any pending transition stay.
void ScriptedMovement::ForgetMovementType() {
  mMovementType = nullptr;
  mCurrentWaypoint = nullptr;
  mStepsRunning = false;
  mActive = false;
}

}  // namespace tvk::OC
