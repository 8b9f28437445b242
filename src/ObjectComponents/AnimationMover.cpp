/*
 * Chooses the animation of an object from the speed of its physics body: it names the controller's
 * animations "Idle", "Move" and, for a walk/run blend, "Walk", and on each UpdateAnimation call
 * queues a transition plus a looping play (or the blend) when the body crosses the idle threshold.
 * Initialise must find both an AnimationController and a Physics sibling; it then joins the scene
 * manager's list of movers and registers the animations from the serialised resource ids. Resource
 * ids and speeds are stored only after a successful registration, and one member list drives both
 * saving and loading.
 */
#include "ObjectComponents/AnimationMover.h"

#include <cmath>

#include "Graphics/SceneManager.h"
#include "ObjectComponents/AnimationController.h"
#include "ObjectComponents/ComponentPattern.h"
#include "ObjectComponents/Physics.h"
#include "Physics/Body.h"
#include "mrl/LogManager.h"
#include "mrl/Services.h"

namespace tvk::OC {

namespace {

// Script functions take the mover only so they can be bound as members; they return the class
// constants, with the unsigned ids cast to Int32 to match what GetCurrentAnimId gives.
mrl::Int32 Priority(const AnimationMover&) { return AnimationMover::kPriority; }
mrl::Int32 MoveId(const AnimationMover&) { return static_cast<mrl::Int32>(AnimationMover::kMoveId); }
mrl::Int32 IdleId(const AnimationMover&) { return static_cast<mrl::Int32>(AnimationMover::kIdleId); }

void BindMoverMembers(bind::Class<AnimationMover, mrl::ObjectComponent>& scriptClass) {
  scriptClass.Var("enabled", &AnimationMover::mEnabled)
      .Var("idletomove", &AnimationMover::mIdleToMove)
      .Var("movetoidle", &AnimationMover::mMoveToIdle)
      .Func("getpriority", &Priority)
      .Func("getmoveid", &MoveId)
      .Func("getidleid", &IdleId)
      .Func("setidle", &AnimationMover::SetIdle)
      .Func("setrun", &AnimationMover::SetRun)
      .Func("setwalkrun", &AnimationMover::SetWalkRun)
      .Func("setminvel", &AnimationMover::SetMinVelocity);
}

const ComponentRegistrar<AnimationMover> sRegistrar;
const ComponentAccessorBinding<AnimationMover> sAccessors;
const ScriptClassBinding<AnimationMover> sScriptClass(&BindMoverMembers);

// The one list of XML keys for both Serialise and Deserialise, so the two stay in step; the keys
// are used exactly as written.
template <class Mover, class Visit>
void VisitMembers(Mover& mover, Visit visit) {
  visit("Enabled", mover.mEnabled);
  visit("IdleToMove", mover.mIdleToMove);
  visit("MoveToIdle", mover.mMoveToIdle);
  visit("mIdleAnim", mover.mIdleAnim);
  visit("mIdleSpeed", mover.mIdleSpeed);
  visit("mWalkAnim", mover.mWalkAnim);
  visit("mWalkSpeed", mover.mWalkSpeed);
  visit("mWalkPace", mover.mWalkPace);
  visit("mRunAnim", mover.mRunAnim);
  visit("mRunSpeed", mover.mRunSpeed);
  visit("mRunPace", mover.mRunPace);
  visit("mWalkThreshold", mover.mWalkThreshold);
  visit("mRunThreshold", mover.mRunThreshold);
  visit("mIdleThresholdSq", mover.mIdleThresholdSq);
}

}  // namespace

AnimationMover::AnimationMover(mrl::Object& owner) : MemberComponent(owner) { mInitOrder = 2; }

AnimationMover::~AnimationMover() { LeaveScene(); }

void AnimationMover::Initialise() {
  const char* name = mObject->GetName().GetText().c_str();
  mController = mObject->GetComponents().Get<AnimationController>();
  if (!mController) {
    MRL_LOG(mrl::LOG_ERROR) << "No animation controller attached to object: " << name;
    return;
  }
  mPhysics = mObject->GetComponents().Get<Physics>();
  // Without a Physics the controller pointer is cleared too, so UpdateAnimation and the setters
  // all do nothing.
  if (!mPhysics) {
    MRL_LOG(mrl::LOG_ERROR) << "No physics component attached to object: " << name;
    mController = nullptr;
    return;
  }
  if (SceneManager* scene = mrl::Services::Get<SceneManager>()) {
    scene->mAnimationMovers.push_back(this);
    // mInScene records the registration so LeaveScene removes the mover at most once, whether from
    // Shutdown or the destructor.
    mInScene = true;
  }
  if (!mIdleAnim.empty()) {
    SetIdle(mIdleAnim, mIdleSpeed);
    // Play count -1 with the mover's priority and idle id, the same loop UpdateAnimation queues
    // when the body slows.
    mController->Run("Idle", -1, false, kPriority, kIdleId);
  }
  if (mRunAnim.empty()) return;
  // An empty walk resource means a single "Move" loop; otherwise walk and run are registered for
  // the blend together with their thresholds.
  if (mWalkAnim.empty())
    SetRun(mRunAnim, mRunSpeed, mRunPace);
  else
    SetWalkRun(mWalkAnim, mWalkSpeed, mWalkPace, mRunAnim, mRunSpeed, mRunPace, mWalkThreshold, mRunThreshold);
}

void AnimationMover::Shutdown() {
  LeaveScene();
  mController = nullptr;
  mPhysics = nullptr;
}

void AnimationMover::OnSiblingRemoved(mrl::ObjectComponent& removed) {
  if (&removed == mController) mController = nullptr;
  if (&removed == mPhysics) mPhysics = nullptr;
}

void AnimationMover::LeaveScene() {
  if (!mInScene) return;
  mInScene = false;
  if (SceneManager* scene = mrl::Services::Get<SceneManager>()) scene->RemoveAnimationMover(this);
}

void AnimationMover::Serialise(vlm::xml::Node* node) const {
  // A null node, or one that is not an element, is left untouched.
  vlm::xml::Element element = node ? node->ToElement() : vlm::xml::Element();
  if (!element) return;
  SaveListedMembers(*this, element, [](const AnimationMover& mover, auto visit) { VisitMembers(mover, visit); });
}

void AnimationMover::Deserialise(const vlm::xml::Node* node) {
  const vlm::xml::Element element = node ? node->ToElement() : vlm::xml::Element();
  if (!element) return;
  LoadListedMembers(*this, element, [](AnimationMover& mover, auto visit) { VisitMembers(mover, visit); });
}

void AnimationMover::UpdateAnimation() {
  const Body* body = mPhysics ? mPhysics->GetBody() : nullptr;
  if (!mController || !body) return;
  const mrl::Int32 current = mController->GetCurrentAnimId();
  // Compared squared against mIdleThresholdSq, so no square root is taken unless blending: a
  // velocity of (3,0,0) gives 9.
  const float speedSquared = body->mVelocity.LengthSquared();
  // The results are ignored: a refused transition still lets the loop or
  // the blend be queued behind whatever stays.
  if (mIdleThresholdSq > speedSquared) {
    // Already idle (the front action carries kIdleId): nothing is queued, so the idle loop is not
    // restarted every frame.
    if (current == static_cast<mrl::Int32>(kIdleId)) return;
    mController->TransitionTo("Idle", mMoveToIdle, false, kPriority, kIdleId);
    mController->Run("Idle", -1, false, kPriority, kIdleId);
    return;
  }
  // The walk/run blend uses kWalkRunId, which is the mover's move id, so once the move loop or the
  // blend is at the front this returns.
  if (current == static_cast<mrl::Int32>(kMoveId)) return;
  if (!mBlending) {
    mController->TransitionTo("Move", mIdleToMove, false, kPriority, kMoveId);
    mController->Run("Move", -1, false, kPriority, kMoveId);
    return;
  }
  const float speed = std::sqrt(speedSquared);
  // With thresholds 1 and 4 and a speed of 3 the body is below run speed and transitions to
  // "Walk"; at 4 or more it goes to "Move". The blend, given both thresholds, is queued behind it.
  mController->TransitionTo(mRunThreshold > speed ? "Walk" : "Move", mIdleToMove, false, kPriority, kMoveId);
  mController->QueueWalkRunBlend(mWalkThreshold, mRunThreshold);
}

void AnimationMover::SetIdle(const std::string& resourceId, float speed) {
  // Idle is registered with a pace of 0; the stored fields change only when registration succeeds.
  if (!mController || !mController->RegisterAnimation("Idle", resourceId, speed, 0.0f)) return;
  mIdleAnim = resourceId;
  mIdleSpeed = speed;
}

void AnimationMover::SetRun(const std::string& resourceId, float speed, float pace) {
  if (!mController || !mController->RegisterAnimation("Move", resourceId, speed, pace)) return;
  // Clearing mBlending makes UpdateAnimation use the plain "Move" loop instead of the blend.
  mBlending = false;
  mRunAnim = resourceId;
  mRunSpeed = speed;
  mRunPace = pace;
}

void AnimationMover::SetWalkRun(const std::string& walkId, float walkSpeed, float walkPace, const std::string& runId,
                                float runSpeed, float runPace, float walkThreshold, float runThreshold) {
  // If "Walk" registers but "Move" fails, "Walk" stays registered in the controller while the
  // stored fields and mBlending keep their old values.
  if (!mController || !mController->RegisterAnimation("Walk", walkId, walkSpeed, walkPace) ||
      !mController->RegisterAnimation("Move", runId, runSpeed, runPace))
    return;
  mWalkThreshold = walkThreshold;
  mRunThreshold = runThreshold;
  mBlending = true;
  mWalkAnim = walkId;
  mWalkSpeed = walkSpeed;
  mWalkPace = walkPace;
  mRunAnim = runId;
  mRunSpeed = runSpeed;
  mRunPace = runPace;
}

}  // namespace tvk::OC
