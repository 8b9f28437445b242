/*
 * Implements the Steering component and makes it reachable from scripts: static initialisers
 * register the class, bind its script methods and hook the target-reached slot. Initialise caches
 * the sibling Physics, Transform and Pathfinder and subscribes to the Pathfinder's results, which
 * write into mGoal and mState from outside Update. Update checks arrival, walks the path, lets
 * constraints rewrite a working copy of mGoal, refreshes chase and flee by name, then runs the
 * actuator. The script operations only edit mGoal, mState and the chase and flee fields; the
 * actuator turns the goal into motion on the next Update.
 */
#include "ObjectComponents/Steering.h"

#include <algorithm>
#include <cstdint>

#include "AI/Actuator.h"
#include "AI/Constraint.h"
#include "ObjectComponents/ComponentPattern.h"
#include "ObjectComponents/Pathfinder.h"
#include "ObjectComponents/Physics.h"
#include "ObjectComponents/ScriptExtension.h"
#include "ObjectComponents/Transform.h"
#include "Physics/Body.h"
#include "mrl/Game.h"
#include "mrl/LogManager.h"
#include "mrl/ObjectManager.h"
#include "mrl/Random.h"
#include "mrl/Services.h"
#include "vlm/Xml/Element.h"
#include "vlm/util/XMLTools.h"

namespace tvk::OC {

namespace {

// Built during static initialisation, before main runs, like the two lambda-initialised flags
// below.
const ComponentRegistrar<Steering> sRegistrar;
const ObjectGroupRegistrar<Steering> sGroup;
const ComponentAccessorBinding<Steering> sAccessors;

// The class lives in "tvk::OC"; scripts reach it through "addSteering" and
// "getSteering".
[[maybe_unused]] const bool sScriptClass = [] {
  ScriptEngine& engine = CreateScriptEngine();
  // Without an open script engine nothing is bound and the flag is false.
  if (!engine.IsOpen()) return false;
  // RandomFloat and RandomInt are static, so they are wrapped in lambdas that take and ignore a
  // Steering, letting scripts call them as methods.
  bind::Class<Steering, mrl::ObjectComponent>(engine.GetNamespace("tvk::OC"), "Steering")
      .Func("goal", [](Steering& steering) -> Goal& { return steering.GetGoal(); })
      .Func("actuator", &Steering::GetActuator)
      .Func("settarget", &Steering::SetTarget)
      .Func("cleartarget", &Steering::ClearTarget)
      .Func("setlookat", &Steering::SetLookAt)
      .Func("clearlookat", &Steering::ClearLookAt)
      .Func("setveltarget", &Steering::SetVelocityTarget)
      .Func("clearveltarget", &Steering::ClearVelocityTarget)
      .Func("setfleepos", &Steering::SetFleePosition)
      .Func("clearfleepos", &Steering::ClearFleePosition)
      .Func("SetChaseTarget", &Steering::SetChaseTarget)
      .Func("ClearChaseTarget", &Steering::ClearChaseTarget)
      .Func("RandomFloat", [](Steering&, float a, float b) { return Steering::RandomFloat(a, b); })
      .Func("RandomInt", [](Steering&, int a, int b) { return Steering::RandomInt(a, b); })
      .Func("SetFleeTarget", &Steering::SetFleeTarget)
      .Func("ClearFleeTarget", &Steering::ClearFleeTarget)
      .Func("IsFleeing", &Steering::IsFleeing)
      .Func("ClearGoal", &Steering::ClearGoal)
      .Func("EnableConstraints", &Steering::EnableConstraints)
      .Func("atgoal", &Steering::AtGoal);
  return true;
}();

[[maybe_unused]] const bool sTargetReachedHooked = [] {
  Steering::HookScriptSlots();
  return true;
}();

// Chase and flee targets are held as hashes and looked up each time, so a destroyed target just
// yields null here.
mrl::Object* FindObject(const mrl::Hash& name) { return mrl::ObjectManager::Instance().Get(name); }

}  // namespace

Steering::Steering(mrl::Object& owner) : WithComponentFile<Updatable>(owner, false) {
  // Steering runs after every other component of the frame has moved its
  // object.
  mUpdateOrder = kUpdateOrder;
  JoinUpdateSet();
}

// The delegates were added with this pointer, so they must be removed before the memory goes away.
Steering::~Steering() { StopListeningToPathfinder(); }

void Steering::HookScriptSlots() {
  // An object without a Steering component gives the slot null.
  ScriptExtension::SetEventSource<ScriptExtension::TargetReached>([](mrl::Object& object) -> DelegateList<>* {
    Steering* steering = object.GetComponents().Get<Steering>();
    return steering ? &steering->OnTargetReached : nullptr;
  });
}

// Lets SetChaseTarget, which scripts call outside Update, run a chase step with a frame length.
float Steering::FrameSeconds() {
  const mrl::Game* game = mrl::Services::Get<mrl::Game>();
  return game ? static_cast<float>(game->GetGameTime().GetElapsedSeconds()) : 0.0f;
}

// ---- lifecycle ----

void Steering::Initialise() {
  // Set first so that IsAlive holds for anything fired from here on.
  mLive = true;
  TakeSiblings();
  // mInGroup and mListening keep a repeated Initialise from joining or subscribing twice.
  if (!mInGroup) {
    JoinTypeGroup(mrl::ComponentType<Steering>(), *this);
    mInGroup = true;
  }
  ListenToPathfinder();
  if (!CanSteer()) ReportMissingParts();
}

void Steering::Shutdown() {
  // Cleared first so that an Update still on the stack sees IsAlive false after a handler shuts
  // the component down.
  mLive = false;
  if (mInGroup) {
    LeaveTypeGroup(mrl::ComponentType<Steering>(), *this);
    mInGroup = false;
  }
  // Must come before mPathfinder is cleared, as unsubscribing needs the pointer.
  StopListeningToPathfinder();
  mPathfinder = nullptr;
  mPhysics = nullptr;
  mTransform = nullptr;
}

void Steering::TakeSiblings() {
  mrl::ObjectComponentTable& table = mObject->GetComponents();
  mPhysics = table.Get<Physics>();
  mTransform = table.Get<Transform>();
  mPathfinder = table.Get<Pathfinder>();
}

void Steering::ReportMissingParts() {
  // mReportedMissing is set only here and never reset, so Update, which calls this each frame
  // while parts are missing, logs once per component.
  if (mReportedMissing) return;
  mReportedMissing = true;
  std::vector<const char*> missing;
  if (!mTransform) missing.push_back("a Transform");
  if (!mPhysics || !mPhysics->GetBody()) missing.push_back("a Physics component");
  if (!mActuator) missing.push_back("an actuator");
  std::string list;
  for (size_t i = 0; i < missing.size(); ++i)
    list += std::string(i == 0 ? "" : i + 1 == missing.size() ? " and " : ", ") + missing[i];
  MRL_LOG(mrl::LOG_ERROR) << "Object " << mObject->GetName().GetText() << ": its Steering component needs " << list
                          << " and does nothing without it.";
}

// Matched by address; the Pathfinder is unsubscribed while the pointer is still valid, and
// CanSteer turns false for a lost Transform or Physics.
void Steering::OnSiblingRemoved(mrl::ObjectComponent& removed) {
  if (&removed == mPhysics) mPhysics = nullptr;
  if (&removed == mTransform) mTransform = nullptr;
  if (&removed == mPathfinder) {
    StopListeningToPathfinder();
    mPathfinder = nullptr;
  }
}

bool Steering::CanSteer() const { return mPhysics && mPhysics->GetBody() && mTransform && mActuator; }

void Steering::ListenToPathfinder() {
  if (!mPathfinder || mListening) return;
  mPathfinder->OnPathReturned.Add<Steering, &Steering::OnPathReturned>(this);
  mPathfinder->OnNoPath.Add<Steering, &Steering::OnNoPath>(this);
  mPathfinder->OnPathApproximated.Add<Steering, &Steering::OnPathApproximated>(this);
  mListening = true;
}

void Steering::StopListeningToPathfinder() {
  if (!mPathfinder || !mListening) return;
  mPathfinder->OnPathReturned.Remove<Steering, &Steering::OnPathReturned>(this);
  mPathfinder->OnNoPath.Remove<Steering, &Steering::OnNoPath>(this);
  mPathfinder->OnPathApproximated.Remove<Steering, &Steering::OnPathApproximated>(this);
  mListening = false;
}

// ---- XML ----

void Steering::Serialise(vlm::xml::Node* node) const {
  if (!node) return;
  // Constraints are written in list order, which is the order they are tested in each frame, then
  // the actuator.
  for (const auto& [name, constraint] : mConstraints) constraint->Serialise(*node);
  if (mActuator) mActuator->Serialise(*node);
}

void Steering::Deserialise(const vlm::xml::Node* node) {
  const vlm::xml::Element element = node ? node->ToElement() : vlm::xml::Element();
  if (!element) return;
  for (vlm::xml::Element child = element.FirstChildElement(Constraint::kElement); child;
       child = child.NextSiblingElement(Constraint::kElement))
    ReadConstraint(child);
  if (const vlm::xml::Element actuator = element.FirstChildElement(Actuator::kElement)) ReadActuator(actuator);
}

void Steering::ReadConstraint(const vlm::xml::Element& element) {
  const std::string name = element.GetAttribute(vlm::XMLTools::sNameAttribute);
  // A name already in the list updates that constraint in place, so two elements with one name, or
  // a second Deserialise, never add a duplicate.
  if (Constraint* existing = FindConstraint(name)) return existing->Deserialise(element);
  std::unique_ptr<Constraint> made(TaskFactoryRegistry<Constraint>::Instance().Create(name));
  if (!made) return vlm::XMLTools::ReportSkipped(element, "no constraint is named \"" + name + "\"");
  made->Deserialise(element);
  // The list keeps the order of first appearance, and the earliest violated constraint wins in
  // Update.
  mConstraints.emplace_back(name, std::move(made));
}

void Steering::ReadActuator(const vlm::xml::Element& element) {
  // The actuator is created only once; later elements reconfigure it and their name attribute is
  // ignored.
  if (!mActuator) {
    const std::string name = element.GetAttribute(vlm::XMLTools::sNameAttribute);
    mActuator.reset(TaskFactoryRegistry<Actuator>::Instance().Create(name));
    if (!mActuator) return vlm::XMLTools::ReportSkipped(element, "no actuator is named \"" + name + "\"");
  }
  mActuator->Deserialise(element);
}

Constraint* Steering::FindConstraint(const std::string& name) const {
  for (const auto& [entry, constraint] : mConstraints)
    if (entry == name) return constraint.get();
  return nullptr;
}

// ---- the frame ----

void Steering::Update(const mrl::GameTime& gameTime) {
  // No goal at all means nothing to do, not even the missing-parts report.
  if (mGoal.mFlags == 0) return;
  if (!CanSteer()) return ReportMissingParts();
  // Handlers of the events fired below may destroy the object; the walk keeps
  // this component's memory until the frame's step is over.
  const mrl::ObjectManager::EventWalkScope walk;
  const float dt = static_cast<float>(gameTime.GetElapsedSeconds());
  if (mGoal.HasPosition() && !FollowPosition()) return;
  // Constraints edit this copy, never mGoal, so a constraint's suggestion lasts only while it
  // stays violated.
  Goal working = BuildWorkingGoal();
  // A frame with a violated constraint skips chase and flee, so the chase timer does not count
  // down during it.
  const bool constrained = mConstraintsEnabled && ApplyFirstViolatedConstraint(working);
  if (!constrained) {
    // The working goal was built before this, so a new target set by chase or flee takes effect
    // next frame.
    if (!mChaseName.empty()) ChaseUpdate(dt);
    if (!IsAlive()) return;
    if (!mFleeName.empty()) FleeUpdate();
    if (!IsAlive() || !CanSteer()) return;
  }
  mActuator->Actuate(*this, working);
  mActuator->ApplyOutput(*mPhysics, *mTransform, dt);
}

bool Steering::IsAlive() const { return mLive && !mrl::ObjectManager::Instance().IsDestroying(mObject); }

// Arrival, and the walk along the path; false ends the frame.
bool Steering::FollowPosition() {
  if (WithinPosRadius(mGoal.mPosition)) {
    // Already arrived: the arrival event is not fired again and the actuator still runs to hold
    // orientation or velocity.
    if (mState == STATE_ARRIVED) return true;
    mState = STATE_ARRIVED;
    // The path is dropped before the event fires, so handlers see no pending path.
    if (mPathfinder) mPathfinder->ClearPath();
    OnTargetReached.Fire();
    return IsAlive() && CanSteer();
  }
  if (mPathfinder) {
    // Reaching the current waypoint advances to the next; an empty path clears the target and ends
    // the frame.
    if (mActuator->AtPos(mGoal.mSubposition, GetPosition())) {
      mPathfinder->PopNextPoint();
      const std::optional<mrl::Vector3f> next = mPathfinder->NextPoint();
      if (!next) {
        ClearTarget();
        return false;
      }
      mGoal.mSubposition = *next;
      mGoal.mFlags |= GOAL_POSITION;
    }
    // Arrived earlier but now outside the radius: a new path is requested and the frame ends
    // without actuation.
    if (mState == STATE_ARRIVED) {
      // Moved off the destination: find the way back.
      mState = STATE_PATH_REQUESTED;
      mPathfinder->RequestPath(mGoal.mPosition);
      return false;
    }
  }
  mState = STATE_MOVING;
  return true;
}

Goal Steering::BuildWorkingGoal() const {
  Goal working;
  if (mGoal.HasPosition()) {
    // The working copy starts with both position and subposition on the final destination before
    // the stored goal is merged in.
    working.mPosition = working.mSubposition = mGoal.mPosition;
    working.mFlags = GOAL_POSITION;
  }
  working.Merge(mGoal);
  return working;
}

bool Steering::ApplyFirstViolatedConstraint(Goal& working) {
  // Only the first violated constraint in list order rewrites the goal; the rest are not even
  // tested that frame.
  for (const auto& [name, constraint] : mConstraints) {
    if (!constraint->IsViolated(*this)) continue;
    constraint->SuggestGoal(working);
    return true;
  }
  return false;
}

// How far ahead the target's motion is extrapolated: the time the chaser
// needs to cover the distance at its own speed, at most one second (one
// second for a chaser at rest).
float Steering::ChaseLookAhead(const mrl::Vector3f& targetPosition) const {
  const Body* body = mPhysics ? mPhysics->GetBody() : nullptr;
  const float speed = body ? body->mVelocity.Length() : 0.0f;
  const float distance = HorizontalDistanceTo(targetPosition);
  // The negated test also sends a NaN speed to one second. Example: speed 4, distance 2 gives 0.5
  // s; distance 10 gives 2.5, clamped to 1.
  if (!(speed > 0.0f)) return 1.0f;
  return std::clamp(distance / speed, 0.0f, 1.0f);
}

void Steering::ChaseUpdate(float dt) {
  mrl::Object* target = FindObject(mChaseHash);
  if (!target) return ClearChaseTarget();
  // Counts down and returns; the retarget happens on the first frame the timer is already 0, so
  // with 0.05 s and frames of about 1/60 s it retargets about every fourth frame.
  if (mChaseTimer != 0.0f) {
    mChaseTimer = std::max(mChaseTimer - dt, 0.0f);
    return;
  }
  const Transform* targetTransform = target->GetComponents().Get<Transform>();
  if (!targetTransform) return;
  // Set before SetTarget so the next retarget waits the full interval.
  mChaseTimer = kChaseRetargetSeconds;
  const mrl::Vector3f& t = targetTransform->mPosition;
  const Physics* targetPhysics = target->GetComponents().Get<Physics>();
  const Body* targetBody = targetPhysics ? targetPhysics->GetBody() : nullptr;
  const mrl::Vector3f u = targetBody ? targetBody->mVelocity : mrl::Vector3f();
  const float lookAhead = ChaseLookAhead(t);
  // The prediction is horizontal only, with y set to 0: a target at (10,0,0) moving at (2,0,0)
  // with look-ahead 0.5 gives (11,0,0), reached along a path when a Pathfinder exists.
  SetTarget({t.x + u.x * lookAhead, 0.0f, t.z + u.z * lookAhead}, true);
}

void Steering::FleeUpdate() {
  mrl::Object* target = FindObject(mFleeHash);
  // A flee target that is gone ends the flee; otherwise the flee position, and with a Pathfinder a
  // path request, is renewed every frame.
  if (!target) return ClearFleeTarget();
  if (const Transform* targetTransform = target->GetComponents().Get<Transform>())
    SetFleePosition(targetTransform->mPosition);
}

// ---- path results ----

void Steering::OnPathReturned(const mrl::Vector3f&) {
  if (!mPathfinder) return;
  const std::optional<mrl::Vector3f> goalPoint = mPathfinder->GoalPoint();
  const std::optional<mrl::Vector3f> next = mPathfinder->NextPoint();
  // Without both points the goal stays as it was and mState keeps STATE_PATH_REQUESTED.
  if (!goalPoint || !next) return;
  mGoal.mPosition = *goalPoint;
  mGoal.mSubposition = *next;
  mGoal.mFlags |= GOAL_POSITION;
  mState = STATE_MOVING;
}

void Steering::OnNoPath() {
  // Only a chase reacts: the object's goal becomes its own position, so it stops, and the chase
  // waits before retargeting.
  if (mChaseName.empty()) return;
  mChaseTimer = kNoPathDelaySeconds;
  mGoal.SetPosition(GetPosition());
}

void Steering::OnPathApproximated() {
  // Delays the next chase retarget only while a position goal exists.
  if (mGoal.HasPosition()) mChaseTimer = kApproximatedDelaySeconds;
}

// ---- operations ----

mrl::Vector3f Steering::GetPosition() const { return mTransform ? mTransform->mPosition : mrl::Vector3f(); }

// The y components are ignored: from the origin, (3,5,4) is at distance 5.
float Steering::HorizontalDistanceTo(const mrl::Vector3f& point) const {
  const mrl::Vector3f pos = GetPosition();
  return mrl::Vector3f(point.x - pos.x, 0.0f, point.z - pos.z).Length();
}

bool Steering::WithinPosRadius(const mrl::Vector3f& point) const {
  return mActuator && mActuator->AtPos(point, GetPosition());
}

void Steering::CancelPath() {
  if (mPathfinder) mPathfinder->CancelCurrentPath();
}

// Without a Pathfinder a wish for a path sets the goal directly.
void Steering::SetTarget(const mrl::Vector3f& position, bool usePath) {
  // Set directly when no path is wanted, the point is already within the radius, or there is no
  // Pathfinder; WithinPosRadius is false without an actuator.
  if (!usePath || WithinPosRadius(position) || !mPathfinder) {
    mState = STATE_MOVING;
    mGoal.SetPosition(position);
    return;
  }
  // mGoal is left unchanged until OnPathReturned fills in the destination and first waypoint.
  mState = STATE_PATH_REQUESTED;
  mPathfinder->RequestPath(position);
}

void Steering::ClearTarget() {
  // Only acts while a position goal is set.
  if (!mGoal.HasPosition()) return;
  mGoal.ClearPosition();
  CancelPath();
  mState = STATE_IDLE;
}

void Steering::SetLookAt(const mrl::Vector3f& point) {
  const mrl::Vector3f pos = GetPosition();
  mGoal.SetOrientation({point.x - pos.x, point.y, point.z - pos.z});
  mState = STATE_MOVING;
}

void Steering::ClearLookAt() { mGoal.ClearOrientation(); }

void Steering::SetVelocityTarget(const mrl::Vector3f& velocity) {
  mGoal.SetVelocity(velocity);
  mState = STATE_MOVING;
}

void Steering::ClearVelocityTarget() { mGoal.mFlags &= ~GOAL_VELOCITY; }

void Steering::SetFleePosition(const mrl::Vector3f& position) {
  // Flee goals share the position slot; ClearFleePosition removes both flags together.
  mGoal.mFlags |= GOAL_FLEE;
  mGoal.SetPosition(position);
  if (mPathfinder) {
    mState = STATE_PATH_REQUESTED;
    mPathfinder->RequestPath(position);
  } else {
    mState = STATE_MOVING;
  }
}

void Steering::ClearFleePosition() { mGoal.mFlags &= ~(GOAL_POSITION | GOAL_FLEE); }

void Steering::SetChaseTarget(const std::string& name) {
  if (name == mChaseName) return;
  mChaseHash = mrl::Hash(name);
  if (!FindObject(mChaseHash)) return;
  mChaseName = name;
  // Steps the chase at once, but a timer left from an earlier chase still has to run out first.
  ChaseUpdate(FrameSeconds());
}

void Steering::ClearChaseTarget() {
  mChaseName.clear();
  mChaseTimer = 0.0f;
  ClearTarget();
}

void Steering::SetFleeTarget(const std::string& name) {
  mFleeHash = mrl::Hash(name);
  if (!FindObject(mFleeHash)) return;
  mFleeName = name;
  FleeUpdate();
}

void Steering::ClearFleeTarget() {
  mFleeName.clear();
  // Checked so that clearing a flee target does not remove an ordinary position target.
  if (IsFleeing()) ClearFleePosition();
}

void Steering::ClearGoal() {
  // Every flag goes at once, so the next Update returns immediately and OnTargetReached does not
  // fire.
  mGoal.mFlags = 0;
  mFleeName.clear();
  mChaseName.clear();
  mChaseTimer = 0.0f;
  CancelPath();
  mState = STATE_IDLE;
}

bool Steering::AtGoal() {
  // An empty goal counts as reached; a component that cannot steer never reaches a non-empty one.
  if (mGoal.mFlags == 0) return true;
  if (!CanSteer()) return false;
  if (mGoal.HasPosition() && !WithinPosRadius(mGoal.mPosition)) return false;
  if (mGoal.Has(GOAL_ORIENTATION) && !mActuator->AtOrientation(mGoal.mOrientation, *mTransform)) return false;
  return !mGoal.Has(GOAL_VELOCITY) || mActuator->AtVel(mGoal.mVelocity, *mPhysics);
}

float Steering::RandomFloat(float a, float b) {
  // The bounds are sorted first, so (5, 2) draws from the same range as (2, 5).
  const float low = std::min(a, b);
  const float high = std::max(a, b);
  return static_cast<float>(low + (high - low) * (mrl::Random::Next() / 32767.0));
}

// The range is counted in 64 bits, so the widest pair of bounds neither
// overflows nor divides by zero.
int Steering::RandomInt(int a, int b) {
  const int64_t low = std::min(a, b);
  // Example: (3, 1) gives low 1 and count 3, so results lie in 1 to 3; the widest pair gives a
  // count of 2^32, which still fits in 64 bits.
  const int64_t count = static_cast<int64_t>(std::max(a, b)) - low + 1;
  return static_cast<int>(low + mrl::Random::Next() % count);
}

}  // namespace tvk::OC
