/*
 * Animates one object's skeleton. Named clips are registered against the Model's mesh, and a queue
 * of actions (play, cross-fade, pause, walk/run blend) is advanced only at its front, once per
 * update. Each update samples a clip into the current local pose, chains it through the bone
 * parents into a model-space pose, and combines each bone with its mesh mSecond transform into
 * mBoneMatrices. Two pose buffers alternate so that a transition can fade from the previous pose.
 * End and keyframe events run script handlers; mQueueChanges, mUpdating and mRetired let an update
 * notice that a handler changed the queue or shut the controller down.
 */
#include "ObjectComponents/AnimationController.h"

#include <cmath>

#include "Graphics/Animation.h"
#include "Graphics/GraphicsManager.h"
#include "Graphics/Mesh.h"
#include "ObjectComponents/ComponentPattern.h"
#include "ObjectComponents/Model.h"
#include "ObjectComponents/Physics.h"
#include "ObjectComponents/ScriptExtension.h"
#include "Physics/Body.h"
#include "mrl/GameTime.h"
#include "mrl/Hash.h"
#include "mrl/LogManager.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"

namespace tvk::OC {

namespace {

// Both "clearactions" and "stopnow" bind ClearActions.
void BindControllerMembers(bind::Class<AnimationController, mrl::ObjectComponent>& scriptClass) {
  scriptClass.Var("useslerp", &AnimationController::mUseSlerp)
      .Func("getboneworldpos", &AnimationController::GetBoneWorldPos)
      .Func("getcurranimid", &AnimationController::GetCurrentAnimId)
      .Func("getrawanimduration", &AnimationController::GetRawAnimDuration)
      .Func("registeranimation", &AnimationController::RegisterAnimation)
      .Func("transitionto", &AnimationController::TransitionTo)
      .Func("clearactions", &AnimationController::ClearActions)
      .Func("clearrunactions", &AnimationController::ClearRunActions)
      .Func("stopnow", &AnimationController::ClearActions)
      .Func("pauseat", &AnimationController::PauseAt)
      .Func("run", &AnimationController::Run)
      .Func("setanimspeed", &AnimationController::SetAnimSpeed);
}

const ComponentRegistrar<AnimationController> sRegistrar;
const ComponentAccessorBinding<AnimationController> sAccessors;
const ScriptClassBinding<AnimationController> sScriptClass(&BindControllerMembers);

// The script extension's animation slots hook the object's controller events.
ScriptExtension::PlainEvent* FindAnimationEvent(mrl::Object& object, const std::string& animation,
                                                mrl::Int32 joint, mrl::Int32 keyFrame) {
  // Objects without a controller give no event. A negative joint picks the animation's end event,
  // any other joint a keyframe event.
  AnimationController* controller = object.GetComponents().Get<AnimationController>();
  if (!controller) return nullptr;
  return joint < 0 ? controller->GetAnimationEndEvent(animation)
                   : controller->GetKeyframeEvent(animation, joint, keyFrame);
}

[[maybe_unused]] const bool sAnimationSlotsHooked = [] {
  AnimationController::HookScriptSlots();
  return true;
}();

// Speed matching and sampling ignore bodies and paces this slow.
constexpr float kSlowest = 1.0f / 2048.0f;

// Returned by reference for bone indices outside the pose, so GetModelSpaceTransform always has
// something to give.
const BoneTransform kIdentityBone{};

// Entries are found by this hash alone, so names with equal hashes reach the same entry.
mrl::Uint32 HashOf(const std::string& name) { return mrl::HashFunction<0>::Generate(name); }

const char* ObjectName(const mrl::ObjectComponent& component) {
  return component.mObject->GetName().GetText().c_str();
}

// Position linearly, rotation by slerp or nlerp; the scale of `to` stays.
void BlendBone(const BoneTransform& from, BoneTransform& to, float weight, bool slerp) {
  // Weight 0 keeps from and 1 keeps to. Weight 0.25 takes the position a quarter of the way from
  // from toward to.
  to.position = from.position * (1.0f - weight) + to.position * weight;
  to.rotation = slerp ? Quaternion::Slerp(weight, from.rotation, to.rotation)
                      : Quaternion::Nlerp(from.rotation, to.rotation, weight);
}

// The playback rate the entry gets at speed s: its own rate times s / pace,
// or its speed alone when it has no usable pace.
template <class Entry>
float MatchedRate(const Entry& entry, float s) {
  // Speed 1, pace 2 and a body speed s of 3 give 3 / 2 × 1 = 1.5. The clip runs faster the faster
  // the body moves compared with its pace.
  return entry.pace > 0.0f ? s / entry.pace * entry.speed : entry.speed;
}

// Brings a time that ran past the end of a clip back into it in one step.
// A clip of no length sits at its start (forward) or end (backward).
float WrapTime(float time, float duration, bool reverse) {
  // The negated test also sends NaN durations here.
  if (!(duration > 0.0f)) return reverse ? duration : 0.0f;
  float wrapped = std::fmod(time, duration);
  // fmod keeps the sign of time. A reversed time of -0.5 in a clip of 2 gives -0.5, then 1.5; a
  // forward 5.3 gives 1.3.
  if (wrapped < 0.0f) wrapped += duration;
  return wrapped;
}

}  // namespace

void AnimationController::HookScriptSlots() { ScriptExtension::SetAnimationEventSource(&FindAnimationEvent); }

AnimationController::AnimationController(mrl::Object& owner) : MemberlessComponent(owner) { mInitOrder = 1; }

AnimationController::~AnimationController() = default;

void AnimationController::Initialise() {
  // With no Model, mesh or bones it logs, leaves mModel null and keeps every buffer empty, so
  // nothing is posed.
  mModel = mObject->GetComponents().Get<Model>();
  mPhysics = mObject->GetComponents().Get<Physics>();
  Mesh* mesh = mModel ? mModel->GetMesh() : nullptr;
  if (!mesh || mesh->mBones.empty()) {
    MRL_LOG(mrl::LOG_ERROR) << "Animation controller of object " << ObjectName(*this) << " has "
                            << (!mModel ? "no Model" : !mesh ? "a Model without a mesh" : "a mesh without bones")
                            << "; it animates nothing.";
    mModel = nullptr;
    return;
  }
  mMesh = mesh;
  const size_t bones = mesh->mBones.size();
  // Every per-bone buffer gets the mesh's bone count. Later loops index clip tracks by these
  // sizes, which RegisterAnimation's track check keeps in range.
  mPoseA.assign(bones, BoneTransform{});
  mPoseB.assign(bones, BoneTransform{});
  mModelPose.assign(bones, BoneTransform{});
  mScratchPose.assign(bones, BoneTransform{});
  mKeyIndices.assign(bones, 0);
  mScratchKeys.assign(bones, 0);
  mCurrentPose = &mPoseA;
  mBoneMatrices.assign(bones, mrl::Matrix4::IDENTITY);
  // Stays false until BuildBoneMatrices runs; TransitionTo refuses until then.
  mHasPose = false;
  // Shutdown and OnSiblingRemoved clear this back-pointer, but only while it still names this
  // controller.
  mModel->mAnimationController = this;
}

void AnimationController::Shutdown() {
  EmptyQueue();
  if (mModel && mModel->mAnimationController == this) mModel->mAnimationController = nullptr;
  // An update that is firing one of these events still walks its list.
  for (auto& [hash, entry] : mAnimations)
    if (mUpdating > 0) mRetired.push_back(std::move(entry));
  mAnimations.clear();
  mPhysics = nullptr;
  ForgetModel();
}

void AnimationController::OnSiblingRemoved(mrl::ObjectComponent& removed) {
  if (&removed == mPhysics) mPhysics = nullptr;
  if (&removed != mModel) return;
  // Without its Model the controller has nothing to pose: it goes inert,
  // keeping its registrations until it shuts down.
  EmptyQueue();
  // mModel is non-null here because removed matched it.
  mModel->mAnimationController = nullptr;
  ForgetModel();
}

void AnimationController::ForgetModel() {
  mModel = nullptr;
  mMesh = nullptr;
  mCurrentPose = nullptr;
  for (Pose* pose : {&mPoseA, &mPoseB, &mModelPose, &mScratchPose}) pose->clear();
  mKeyIndices.clear();
  mScratchKeys.clear();
  mBoneMatrices.clear();
  mHasPose = false;
}

// --- Bones -------------------------------------------------------------------

int AnimationController::GetBoneIndex(const std::string& boneName) const {
  return mMesh ? mMesh->GetBoneIndex(boneName) : kNoBone;
}

const BoneTransform& AnimationController::GetModelSpaceTransform(int boneIndex) const {
  if (boneIndex < 0 || static_cast<size_t>(boneIndex) >= mModelPose.size()) return kIdentityBone;
  return mModelPose[static_cast<size_t>(boneIndex)];
}

mrl::Matrix4 AnimationController::GetBoneWorldMatrix(int boneIndex) {
  if (!mModel) return mrl::Matrix4::IDENTITY;
  const mrl::Matrix4& world = mModel->GetWorldMatrix();
  // An index outside the pose gives the model's own world matrix.
  if (boneIndex < 0 || static_cast<size_t>(boneIndex) >= mModelPose.size()) return world;
  return world.Concatenate(mModelPose[static_cast<size_t>(boneIndex)].ToMatrix());
}

mrl::Vector3<float> AnimationController::GetBoneWorldPos(const std::string& boneName) {
  const int bone = GetBoneIndex(boneName);
  if (bone == kNoBone)
    MRL_LOG(mrl::LOG_WARNING) << "Object " << ObjectName(*this) << " has no bone " << boneName
                              << "; its model's origin stands in for it.";
  // Row 3 is the translation row, so an unknown bone gives the model's origin.
  return GetBoneWorldMatrix(bone).GetRow3(3);
}

// --- Registration and the queue ----------------------------------------------

AnimationController::Entry* AnimationController::Find(const std::string& name) const {
  const auto found = mAnimations.find(HashOf(name));
  return found == mAnimations.end() ? nullptr : found->second.get();
}

bool AnimationController::IsRegistered(const std::string& name) const { return Find(name) != nullptr; }

bool AnimationController::RegisterAnimation(const std::string& name, const std::string& resourceId, float speed,
                                            float pace) {
  // A name registered again keeps its first entry and reports success; its resource, speed and
  // pace stay as they were.
  if (Find(name)) return true;
  if (IsInert()) {
    MRL_LOG(mrl::LOG_ERROR) << "Cannot register animation: " << resourceId << " with object: " << ObjectName(*this)
                            << ". The object has no animated model.";
    return false;
  }
  GraphicsManager* graphics = mrl::Services::Get<GraphicsManager>();
  const Animation* animation = graphics ? graphics->GetAnimation(resourceId.c_str()) : nullptr;
  if (!animation) {
    MRL_LOG(mrl::LOG_ERROR) << "Cannot register animation: " << resourceId << " with object: " << ObjectName(*this)
                            << ". The resource gives no animation.";
    return false;
  }
  // Sampling reads track n for bone n, so a clip needs at least one track per bone; extra tracks
  // are never read.
  if (animation->mTracks.size() < mMesh->mBones.size()) {
    MRL_LOG(mrl::LOG_ERROR) << "Cannot register animation: " << resourceId << " with object: " << ObjectName(*this)
                            << ". Animation does not have enough tracks.";
    return false;
  }
  auto entry = std::make_unique<Entry>();
  entry->animation = animation;
  entry->speed = speed;
  entry->pace = pace;
  mAnimations.emplace(HashOf(name), std::move(entry));
  // Only the first clip registered fills in a mesh that has no box; later clips leave the box
  // alone.
  if (!mMesh->mHasBox) {
    mMesh->mBox = animation->mBox;
    mMesh->mHasBox = true;
  }
  return true;
}

// A lower priority than the front is refused, a higher one empties the queue first, and an equal
// one queues behind. With a front of 2, priority 3 clears the queue and 1 is refused.
bool AnimationController::MakeRoom(mrl::Int32 priority) {
  if (mActions.empty()) return true;
  const mrl::Int32 front = mActions.front().priority;
  if (priority < front) return false;
  if (priority > front) EmptyQueue();
  return true;
}

void AnimationController::Enqueue(const Action& action) { mActions.push_back(action); }

void AnimationController::PopFront() {
  if (mActions.empty()) return;
  mActions.pop_front();
  // Each removal bumps this counter. FireGuarded compares it to spot a handler that changed the
  // queue.
  ++mQueueChanges;
}

void AnimationController::EmptyQueue() {
  if (mActions.empty()) return;
  mActions.clear();
  ++mQueueChanges;
}

AnimationController::Entry* AnimationController::FindOrLog(const std::string& name, const char* message) const {
  Entry* entry = Find(name);
  if (!entry) MRL_LOG(mrl::LOG_WARNING) << message << name;
  return entry;
}

AnimationController::Action AnimationController::MakeAction(Kind kind, Entry* entry, mrl::Int32 priority,
                                                             mrl::Uint32 id) {
  Action action;
  action.kind = kind;
  action.priority = priority;
  action.id = id;
  action.entry = entry;
  return action;
}

bool AnimationController::Run(const std::string& name, mrl::Int32 playCount, bool reverse, mrl::Int32 priority,
                              mrl::Uint32 id) {
  Entry* entry = FindOrLog(name, "Could not find animation with name: ");
  if (!entry || !MakeRoom(priority)) return false;
  Action action = MakeAction(Kind::Play, entry, priority, id);
  action.playCount = playCount;
  action.reverse = reverse;
  // A reversed play starts at the clip's end and counts down.
  action.time = reverse ? entry->animation->mDuration : 0.0f;
  Enqueue(action);
  return true;
}

bool AnimationController::TransitionTo(const std::string& name, float seconds, bool keepQueue, mrl::Int32 priority,
                                       mrl::Uint32 id) {
  // A fade needs a pose to start from.
  if (!mHasPose) return false;
  Entry* entry = FindOrLog(name, "Could not find animation with name: ");
  if (!entry) return false;
  if (!mActions.empty()) {
    const Action& front = mActions.front();
    // A fade to the clip that is already playing or fading in at the front is refused.
    if ((front.kind == Kind::Play || front.kind == Kind::Transition) && front.entry == entry) return false;
  }
  if (!MakeRoom(priority)) return false;
  // This runs after MakeRoom, so a refused priority never empties the queue.
  if (!keepQueue) EmptyQueue();
  Action action = MakeAction(Kind::Transition, entry, priority, id);
  // A time of 0 or less has no rate: the transition ends at its first update.
  action.rate = seconds > 0.0f ? 1.0f / seconds : 0.0f;
  Enqueue(action);
  return true;
}

bool AnimationController::PauseAt(const std::string& name, float time, float holdTime, mrl::Int32 priority,
                                  mrl::Uint32 id) {
  Entry* entry = FindOrLog(name, "Could not find animation: ");
  if (!entry || !MakeRoom(priority)) return false;
  Action action = MakeAction(Kind::Pause, entry, priority, id);
  action.time = time;
  action.hold = holdTime;
  Enqueue(action);
  return true;
}

bool AnimationController::QueueWalkRunBlend(float lowSpeed, float highSpeed) {
  // A front action with a priority above 0 refuses the blend. The blend itself goes in at priority
  // 0 and never empties the queue.
  if (!mActions.empty() && mActions.front().priority > 0) return false;
  if (!mPhysics) {
    MRL_LOG(mrl::LOG_ERROR) << ObjectName(*this) << ": Cannot blend animations without a physics component.";
    return false;
  }
  // The blend always uses the clips registered under these two names.
  Entry* walk = Find("Walk");
  Entry* run = Find("Move");
  if (!walk || !run) return false;
  Action action = MakeAction(Kind::WalkRun, walk, 0, kWalkRunId);
  action.runEntry = run;
  action.lowSpeed = lowSpeed;
  action.highSpeed = highSpeed;
  // PassEnd counts down only positive play counts, so -1 loops until the queue is cleared.
  action.playCount = -1;
  Enqueue(action);
  return true;
}

void AnimationController::ClearActions() { EmptyQueue(); }

void AnimationController::ClearRunActions(const std::string& name) {
  const Entry* entry = Find(name);
  const size_t before = mActions.size();
  // A null entry, from an unknown name, matches every Play action.
  const bool frontGoes = !mActions.empty() && mActions.front().kind == Kind::Play &&
                         (!entry || mActions.front().entry == entry);
  mActions.remove_if([entry](const Action& action) {
    return action.kind == Kind::Play && (!entry || action.entry == entry);
  });
  if (frontGoes || mActions.size() != before) ++mQueueChanges;
}

bool AnimationController::SetAnimSpeed(const std::string& name, float speed) {
  Entry* entry = Find(name);
  if (!entry) return false;
  entry->speed = speed;
  return true;
}

mrl::Int32 AnimationController::GetCurrentAnimId() const {
  return mActions.empty() ? -1 : static_cast<mrl::Int32>(mActions.front().id);
}

float AnimationController::GetRawAnimDuration(const std::string& name) const {
  const Entry* entry = Find(name);
  // -1 marks an unknown name.
  return entry ? entry->animation->mDuration : -1.0f;
}

AnimationController::Event* AnimationController::GetKeyframeEvent(const std::string& name, mrl::Int32 track,
                                                                   mrl::Int32 key) {
  Entry* entry = Find(name);
  // Events are numbered track × kKeysPerTrack + key, so the key must stay below kKeysPerTrack.
  // Track 2, key 5 gets 2 × kKeysPerTrack + 5, and TestKeyframeEvents splits the number back.
  if (!entry || track < 0 || key < 0 || static_cast<mrl::Uint32>(key) >= kKeysPerTrack) return nullptr;
  const mrl::Uint32 number = static_cast<mrl::Uint32>(track) * kKeysPerTrack + static_cast<mrl::Uint32>(key);
  std::unique_ptr<KeyframeEvent>& event = entry->keyframeEvents[number];
  // Created on first request. The event lives behind a unique_ptr, so the returned pointer still
  // works after the map grows.
  if (!event) event = std::make_unique<KeyframeEvent>();
  return &event->event;
}

AnimationController::Event* AnimationController::GetAnimationEndEvent(const std::string& name) {
  Entry* entry = Find(name);
  return entry ? &entry->endEvent : nullptr;
}

// --- The update --------------------------------------------------------------

void AnimationController::UpdateAnimation(const mrl::GameTime& gameTime, bool updatePose) {
  UpdateAnimation(static_cast<float>(gameTime.GetElapsedSeconds()), updatePose);
}

void AnimationController::UpdateAnimation(float seconds, bool updatePose) {
  if (mActions.empty() || IsInert()) return;
  // Event handlers may destroy this object or change the queue: the object
  // stays valid memory until the walk ends, and each step stops when the
  // queue changed under it.
  mrl::ObjectManager::EventWalkScope walk;
  // Counts nested updates so that Shutdown knows whether to retire entries rather than destroy
  // them.
  ++mUpdating;
  Action& action = mActions.front();
  if (!action.started) {
    action.started = true;
    Start(action);
  }
  // Start is rechecked: the action is updated only if the controller still has its model and the
  // same action is still at the front.
  if (!IsInert() && !mActions.empty() && &mActions.front() == &action) {
    switch (action.kind) {
      case Kind::Play: UpdatePlay(action, seconds, updatePose); break;
      case Kind::Transition: UpdateTransition(action, seconds, updatePose); break;
      case Kind::Pause: UpdatePause(action, seconds); break;
      case Kind::WalkRun: UpdateWalkRun(action, seconds, updatePose); break;
    }
  }
  // Retired entries are freed only when the outermost update returns.
  if (--mUpdating == 0) mRetired.clear();
}

void AnimationController::Start(Action& action) {
  switch (action.kind) {
    case Kind::Play:
      ResetKeyIndices(*action.entry, action.reverse);
      Rearm(*action.entry);
      break;
    case Kind::Transition:
      // The pose of this moment stays behind as the fade's source.
      mCurrentPose = mCurrentPose == &mPoseA ? &mPoseB : &mPoseA;
      break;
    case Kind::Pause:
      ResetKeyIndices(*action.entry, false);
      // A time past the clip's end holds its last keys.
      if (action.time > action.entry->animation->mDuration)
        SampleLastKeys(*action.entry->animation);
      else
        SamplePose(*action.entry->animation, action.time, false, *mCurrentPose, false, mKeyIndices);
      // A pause poses the model once here; UpdatePause only counts its hold down.
      BuildModelPose();
      BuildBoneMatrices();
      break;
    case Kind::WalkRun:
      ResetKeyIndices(*action.entry, false);
      Rearm(*action.entry);
      Rearm(*action.runEntry);
      break;
  }
}

float AnimationController::BodySpeedSquared() const {
  const Body* body = mPhysics ? mPhysics->GetBody() : nullptr;
  return body ? body->mVelocity.LengthSquared() : 0.0f;
}

void AnimationController::UpdatePlay(Action& action, float seconds, bool updatePose) {
  Entry& entry = *action.entry;
  const Animation& animation = *entry.animation;
  const float direction = action.reverse ? -1.0f : 1.0f;
  float factor = 1.0f;
  const float speedSquared = BodySpeedSquared();
  // A moving body scales playback by its speed over the clip's pace: pace 2 and body speed 4 give
  // a factor of 2. A pace or squared speed at or below kSlowest keeps the factor at 1.
  if (mPhysics && entry.pace > kSlowest && speedSquared > kSlowest) factor = std::sqrt(speedSquared) / entry.pace;
  action.time += seconds * entry.speed * direction * factor;

  const bool passed = action.reverse ? action.time < 0.0f : action.time > animation.mDuration;
  // A clip of no length passes its end on every update, so its end event fires each frame.
  const bool atEndOfEmptyClip = !(animation.mDuration > 0.0f);
  if (passed || atEndOfEmptyClip) {
    action.time = WrapTime(action.time, animation.mDuration, action.reverse);
    // True means stop: the action was popped, or a handler changed the queue or made the
    // controller inert.
    if (PassEnd(action, entry)) return;
    // After wrapping, the key search restarts from the first key, or from the last one when
    // reversed.
    ResetKeyIndices(entry, action.reverse);
  }

  // Off screen, with a pose already built, only the key indices advance so keyframe events still
  // fire. Without any pose yet it samples anyway.
  if (!updatePose && mHasPose) {
    AdvanceKeyIndices(animation, action.time, false);
  } else {
    SamplePose(animation, action.time, action.reverse, *mCurrentPose, false, mKeyIndices);
    BuildModelPose();
    BuildBoneMatrices();
  }
  TestKeyframeEvents(entry);
}

bool AnimationController::PassEnd(Action& action, Entry& endEntry) {
  if (!FireGuarded(endEntry.endEvent)) return true;
  // A positive count goes down and the action is popped at 0. With playCount 2, the first end
  // leaves 1 and play goes on; the second end pops. A negative count loops.
  if (action.playCount > 0) --action.playCount;
  if (action.playCount == 0) {
    PopFront();
    return true;
  }
  // Rearming lets the keyframe events fire again on the next lap.
  Rearm(*action.entry);
  if (action.runEntry) Rearm(*action.runEntry);
  return false;
}

void AnimationController::UpdateTransition(Action& action, float seconds, bool updatePose) {
  action.weight += seconds * action.rate;
  // A transition without a rate, or one whose weight is no number (an
  // endless rate over a frame of no time), is over at once.
  if (!(action.rate > 0.0f) || !(action.weight <= 1.0f)) {
    PopFront();
    return;
  }
  if (!updatePose) return;
  // The buffer that was current before Start flipped them.
  const Pose& source = mCurrentPose == &mPoseA ? mPoseB : mPoseA;
  // The target clip is sampled at time 0 from its first keys into mScratchKeys, so mKeyIndices is
  // left alone.
  SamplePose(*action.entry->animation, 0.0f, false, *mCurrentPose, true, mScratchKeys);
  Pose& target = *mCurrentPose;
  for (size_t bone = 0; bone < target.size(); ++bone) BlendBone(source[bone], target[bone], action.weight, mUseSlerp);
  BuildModelPose();
  BuildBoneMatrices();
}

void AnimationController::UpdatePause(Action& action, float seconds) {
  // A hold of 0 or less keeps the pause until the queue is cleared.
  if (!(action.hold > 0.0f)) return;  // held until the queue is cleared
  action.hold -= seconds;
  if (action.hold <= 0.0f) PopFront();
}

void AnimationController::UpdateWalkRun(Action& action, float seconds, bool updatePose) {
  Entry& walk = *action.entry;
  Entry& run = *action.runEntry;
  const float s = std::sqrt(BodySpeedSquared());
  const float low = action.lowSpeed;
  const float high = action.highSpeed;
  const bool belowLow = s < low;
  // Equal speeds leave no region to blend over: at or above them runs.
  const bool aboveHigh = !belowLow && (s > high || !(high > low));
  float weight = 0.0f;
  float rate = 0.0f;
  if (belowLow) {
    // A body at rest plays the walk at rate 1, where MatchedRate would give 0.
    rate = s != 0.0f ? MatchedRate(walk, s) : 1.0f;
  } else if (aboveHigh) {
    rate = MatchedRate(run, s);
  } else {
    // Low 2, high 6 and s 3 give weight 0.25. The rate is then 75 % of the walk's matched rate
    // plus 25 % of the run's.
    weight = (s - low) / (high - low);
    rate = MatchedRate(walk, s) * (1.0f - weight) + MatchedRate(run, s) * weight;
  }
  action.time += seconds * rate;
  // One time drives both clips and wraps at the run clip's duration, while the walk's end event is
  // the one fired.
  const float duration = run.animation->mDuration;
  if (action.time > duration || !(duration > 0.0f)) {
    action.time = WrapTime(action.time, duration, false);
    if (PassEnd(action, walk)) return;
  }

  if (!updatePose) {
    // The key search starts from the first key, with the walk clip's tracks.
    AdvanceKeyIndices(*walk.animation, action.time, true);
  } else {
    if (belowLow) {
      SamplePose(*walk.animation, action.time, false, *mCurrentPose, true, mKeyIndices);
    } else if (aboveHigh) {
      SamplePose(*run.animation, action.time, false, *mCurrentPose, true, mKeyIndices);
    } else {
      SamplePose(*walk.animation, action.time, false, *mCurrentPose, true, mKeyIndices);
      // The run pose goes to the scratch buffer with keys of its own; the
      // key indices keep the walk's.
      SamplePose(*run.animation, action.time, false, mScratchPose, true, mScratchKeys);
      Pose& pose = *mCurrentPose;
      for (size_t bone = 0; bone < pose.size(); ++bone) BlendBone(pose[bone], mScratchPose[bone], weight, mUseSlerp);
      // The blended result lands in mScratchPose, and the swap makes it current.
      pose.swap(mScratchPose);
    }
    BuildModelPose();
    BuildBoneMatrices();
  }
  // The run's events are tested only if the walk's left the update running.
  if (TestKeyframeEvents(walk)) TestKeyframeEvents(run);
}

// --- Poses -------------------------------------------------------------------

void AnimationController::ResetKeyIndices(const Entry& entry, bool toLastKeys) {
  const auto& tracks = entry.animation->mTracks;
  for (size_t track = 0; track < mKeyIndices.size(); ++track) {
    const size_t keys = tracks[track].size();
    // A reversed play starts each track at its last key.
    mKeyIndices[track] = toLastKeys && keys > 0 ? static_cast<mrl::Uint32>(keys - 1) : 0;
  }
}

// The index each track would have after sampling at the time: the first
// key later than the time, 0 before the first or past the last, so key
// events fire at the same moment whether or not the model is in view.
void AnimationController::AdvanceKeyIndices(const Animation& animation, float time, bool fromStart) {
  for (size_t track = 0; track < mKeyIndices.size(); ++track) {
    const Animation::Track& keys = animation.mTracks[track];
    // The search restarts from key 0 when asked or when the stored index no longer fits this clip.
    mrl::Uint32 later = fromStart || mKeyIndices[track] >= keys.size() ? 0 : mKeyIndices[track];
    while (later < keys.size() && !(keys[later].time > time)) ++later;
    // With keys at 0, 0.5 and 1, time 0.7 gives index 2, and time 1.2 runs past the end and gives
    // 0.
    mKeyIndices[track] = later >= keys.size() ? 0 : later;
  }
}

void AnimationController::SamplePose(const Animation& animation, float time, bool reverse, Pose& pose,
                                     bool fromStart, std::vector<mrl::Uint32>& keys) {
  for (size_t bone = 0; bone < pose.size(); ++bone) {
    BoneTransform& local = pose[bone];
    float position[3] = {local.position.x, local.position.y, local.position.z};
    float rotation[4] = {local.rotation.w, local.rotation.x, local.rotation.y, local.rotation.z};
    const mrl::Uint32 start = fromStart ? 0 : keys[bone];
    // The returned index is kept as this track's starting point for the next sample.
    keys[bone] = animation.Sample(static_cast<unsigned>(bone), start, time, position, rotation, mUseSlerp,
                                         reverse);
    local.position = mrl::Vector3f(position[0], position[1], position[2]);
    local.rotation = Quaternion(rotation[0], rotation[1], rotation[2], rotation[3]);
  }
}

void AnimationController::SampleLastKeys(const Animation& animation) {
  Pose& pose = *mCurrentPose;
  for (size_t bone = 0; bone < pose.size(); ++bone) {
    const Animation::Track& keys = animation.mTracks[bone];
    // A track without keys leaves its bone's pose as it was.
    if (keys.empty()) continue;
    pose[bone].position = keys.back().position;
    pose[bone].rotation = keys.back().rotation;
  }
}

void AnimationController::BuildModelPose() {
  const Pose& local = *mCurrentPose;
  const std::vector<MeshBone>& bones = mMesh->mBones;
  for (size_t bone = 0; bone < mModelPose.size(); ++bone) {
    // A child reads its parent's model transform built earlier in this loop, so every parent must
    // come before its children in mBones.
    const mrl::Int32 parent = bones[bone].mParent;
    mModelPose[bone] = parent < 0 ? local[bone]
                                  : BoneTransform::Concatenate(mModelPose[static_cast<size_t>(parent)], local[bone]);
  }
}

void AnimationController::BuildBoneMatrices() {
  const std::vector<MeshBone>& bones = mMesh->mBones;
  for (size_t bone = 0; bone < mBoneMatrices.size(); ++bone)
    mBoneMatrices[bone] = BoneTransform::Concatenate(mModelPose[bone], bones[bone].mSecond).ToMatrix();
  // Marks that a full pose exists, which TransitionTo and UpdatePlay rely on.
  mHasPose = true;
}

// --- Events ------------------------------------------------------------------

void AnimationController::Rearm(Entry& entry) {
  // Clears every fired flag so the clip's keyframe events can fire once more.
  for (auto& [number, event] : entry.keyframeEvents) event->fired = false;
}

bool AnimationController::FireGuarded(Event& event) {
  const mrl::Uint32 changes = mQueueChanges;
  event.Fire();
  // False when the handler changed the queue or left the controller inert; the caller then stops
  // touching the action.
  return changes == mQueueChanges && !IsInert();
}

bool AnimationController::TestKeyframeEvents(Entry& entry) {
  if (entry.keyframeEvents.empty()) return true;
  // A handler may ask for new events (the map grows): gather first.
  std::vector<mrl::Uint32> due;
  for (const auto& [number, event] : entry.keyframeEvents) {
    const mrl::Uint32 track = number / kKeysPerTrack;
    const mrl::Uint32 key = number % kKeysPerTrack;
    // An event is due once its track's index has moved past its key. It fires once until Rearm
    // clears fired.
    if (!event->fired && track < mKeyIndices.size() && mKeyIndices[track] > key) due.push_back(number);
  }
  for (const mrl::Uint32 number : due) {
    KeyframeEvent& event = *entry.keyframeEvents[number];
    event.fired = true;
    // Later due events wait, still unfired, when a handler changes the queue.
    if (!FireGuarded(event.event)) return false;
  }
  return true;
}

}  // namespace tvk::OC
