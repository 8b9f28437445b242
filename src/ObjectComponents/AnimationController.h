#pragma once
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Math/BoneTransform.h"
#include "ObjectComponents/MemberlessComponent.h"
#include "mrl/Delegate.h"
#include "mrl/Matrix4.h"
#include "mrl/Types.h"
#include "mrl/Vector3.h"

namespace mrl {
class GameTime;
}

namespace tvk {
class Animation;
class Mesh;
}  // namespace tvk

namespace tvk::OC {

class Model;
class Physics;

// Plays skeletal animations on its object's Model. Animations are
// registered at run time under names ("Idle", "Walk", ...), each from an
// ".anim" resource; a queue of actions (play, transition, pause at a pose,
// walk/run blend) with priorities and caller-chosen ids decides what plays.
// Once a frame the scene manager advances the front action; the controller
// then samples the pose of every bone of the Model's mesh, builds one
// skinning matrix per bone (read by the passes through the Model's
// controller pointer) and fires the key-frame and end events that the
// script extension's animation slots listen to.
//
// Priority rule: with an empty queue an action is appended; a lower
// priority than the front action's is refused, an equal one waits behind
// the others, a higher one replaces the whole queue.
//
// A controller without a Model, a mesh or bones logs that at level 8 with
// its object's name and stays inert. A Model or a Physics leaving the
// object is dropped at once, and Shutdown clears the Model's pointer back
// to the controller.
class AnimationController final : public MemberlessComponent {
 public:
  // An event of an animation: a key frame of one track, or its end. The
  // listener knows which one it subscribed to, so the event carries nothing.
  using Event = DelegateList<>;

  static constexpr mrl::Uint32 kKeysPerTrack = 10000;  // key number = track × 10000 + key
  static constexpr int kNoBone = -1;
  // The id and priority of the walk/run blend (the mover's move id).
  static constexpr mrl::Uint32 kWalkRunId = 3001;

  explicit AnimationController(mrl::Object& owner);
  ~AnimationController() override;

  // Finds the Model (required, with a skinned mesh) and the Physics
  // (optional), sizes the pose to the mesh's bones and becomes the Model's
  // controller.
  void Initialise() override;
  // Deletes the registered animations and their events, frees the bone
  // matrices and clears the Model's pointer to the controller.
  void Shutdown() override;
  // Drops a Model or Physics that leaves the object.
  void OnSiblingRemoved(mrl::ObjectComponent& removed) override;

  // --- Bones (used by attachments) ---------------------------------------
  // The mesh's index of the bone, kNoBone when there is none (or no mesh).
  int GetBoneIndex(const std::string& boneName) const;
  // Number of bones the pose holds (0 while inert).
  mrl::Uint32 GetBoneCount() const { return static_cast<mrl::Uint32>(mModelPose.size()); }
  // The bone's transform in the model's space (identity before the first
  // pose, and for an index out of range).
  const BoneTransform& GetModelSpaceTransform(int boneIndex) const;
  // The bone's world matrix: the Model's world matrix (its Transform, scale
  // and "Offset"; refreshed first when stale) after the bone's model-space
  // rotation and position. The Model's world matrix for an index out of
  // range; identity without a Model.
  mrl::Matrix4 GetBoneWorldMatrix(int boneIndex);
  // The bone's position in the world. For a bone the mesh does not have:
  // the Model's world origin, with a level-4 line naming the bone.
  mrl::Vector3<float> GetBoneWorldPos(const std::string& boneName);
  Model* GetModel() const { return mModel; }

  // --- Pose, read by the renderer ----------------------------------------
  // Set once a pose has been sampled or blended; until then the model is
  // drawn unskinned.
  bool HasPose() const { return mHasPose; }
  // The skinning matrices, one per bone; null before the first pose.
  const mrl::Matrix4* GetBoneMatrices() const { return mHasPose ? mBoneMatrices.data() : nullptr; }

  // --- Animations and actions ---------------------------------------------
  // Registers the resource under the name; a name already registered keeps
  // its first resource and gives true. False (level 8) when the resource
  // gives no animation or has fewer tracks than the mesh has bones.
  bool RegisterAnimation(const std::string& name, const std::string& resourceId, float speed, float pace);
  bool Run(const std::string& name, mrl::Int32 playCount, bool reverse, mrl::Int32 priority, mrl::Uint32 id);
  bool TransitionTo(const std::string& name, float seconds, bool keepQueue, mrl::Int32 priority, mrl::Uint32 id);
  bool PauseAt(const std::string& name, float time, float holdTime, mrl::Int32 priority, mrl::Uint32 id);
  bool QueueWalkRunBlend(float lowSpeed, float highSpeed);
  // Empties the queue; the model keeps its last pose.
  void ClearActions();
  // Removes every play action of the animation; an unknown name, every play.
  void ClearRunActions(const std::string& name);
  bool SetAnimSpeed(const std::string& name, float speed);
  // Id of the front action; -1 for an empty queue.
  mrl::Int32 GetCurrentAnimId() const;
  // Duration of the registered animation; -1 for an unknown name.
  float GetRawAnimDuration(const std::string& name) const;
  bool IsRegistered(const std::string& name) const;
  size_t GetQueueSize() const { return mActions.size(); }

  // Created on first request; null for an unregistered name.
  Event* GetKeyframeEvent(const std::string& name, mrl::Int32 track, mrl::Int32 key);
  Event* GetAnimationEndEvent(const std::string& name);

  // Advances the front action by the frame's seconds. Out of view
  // (updatePose false) the actions and events go on without a new pose.
  void UpdateAnimation(const mrl::GameTime& gameTime, bool updatePose);
  void UpdateAnimation(float seconds, bool updatePose);

  // Makes the script extension's animation slots find these events; done
  // at start-up.
  static void HookScriptSlots();

  // Rotations are interpolated spherically when set ("useslerp").
  bool mUseSlerp = false;

 private:
  struct KeyframeEvent {
    Event event;
    bool fired = false;
  };
  struct Entry {
    const Animation* animation = nullptr;
    float pace = 1.0f;
    float speed = 1.0f;
    std::unordered_map<mrl::Uint32, std::unique_ptr<KeyframeEvent>> keyframeEvents;
    Event endEvent;
  };
  enum class Kind { Play, Transition, Pause, WalkRun };
  struct Action {
    Kind kind = Kind::Play;
    bool started = false;
    mrl::Int32 priority = 0;
    mrl::Uint32 id = 0;
    Entry* entry = nullptr;  // the walk entry of a walk/run blend
    Entry* runEntry = nullptr;
    float time = 0.0f;
    mrl::Int32 playCount = 0;
    bool reverse = false;
    float weight = 0.0f;  // transition
    float rate = 0.0f;    // transition
    float hold = 0.0f;    // pause
    float lowSpeed = 0.0f;
    float highSpeed = 0.0f;
  };
  using Pose = std::vector<BoneTransform>;

  Entry* Find(const std::string& name) const;
  // Find, with a level-4 line of the message and the name when missing.
  Entry* FindOrLog(const std::string& name, const char* message) const;
  static Action MakeAction(Kind kind, Entry* entry, mrl::Int32 priority, mrl::Uint32 id);
  // Leaves the pose empty and the controller inert.
  void ForgetModel();
  bool IsInert() const { return mModelPose.empty(); }
  // The priority rule; false when refused.
  bool MakeRoom(mrl::Int32 priority);
  void Enqueue(const Action& action);
  void PopFront();
  void EmptyQueue();

  void Start(Action& action);
  void UpdatePlay(Action& action, float seconds, bool updatePose);
  void UpdateTransition(Action& action, float seconds, bool updatePose);
  void UpdatePause(Action& action, float seconds);
  void UpdateWalkRun(Action& action, float seconds, bool updatePose);
  // Passing the end: the end event and the play count. True when the
  // action was removed (or the queue changed under the event).
  bool PassEnd(Action& action, Entry& endEntry);

  float BodySpeedSquared() const;
  void ResetKeyIndices(const Entry& entry, bool toLastKeys);
  void AdvanceKeyIndices(const Animation& animation, float time, bool fromStart);
  // Samples every track into the pose, searching from the keys' cached
  // indices (or from key 0) and storing the indices found.
  void SamplePose(const Animation& animation, float time, bool reverse, Pose& pose, bool fromStart,
                  std::vector<mrl::Uint32>& keys);
  void SampleLastKeys(const Animation& animation);
  void BuildModelPose();
  // The last step of every posing: the model now has a pose (mHasPose).
  void BuildBoneMatrices();
  void Rearm(Entry& entry);
  // Fires the key-frame events whose key the track has passed; false when
  // the queue changed under an event.
  bool TestKeyframeEvents(Entry& entry);
  bool FireGuarded(Event& event);

  Model* mModel = nullptr;
  Physics* mPhysics = nullptr;
  Mesh* mMesh = nullptr;
  Pose* mCurrentPose = nullptr;
  std::list<Action> mActions;
  std::unordered_map<mrl::Uint32, std::unique_ptr<Entry>> mAnimations;
  // Entries removed while an update fires their events, freed after it.
  std::vector<std::unique_ptr<Entry>> mRetired;
  Pose mPoseA;
  Pose mPoseB;
  Pose mModelPose;
  Pose mScratchPose;
  std::vector<mrl::Uint32> mKeyIndices;
  std::vector<mrl::Uint32> mScratchKeys;
  bool mHasPose = false;
  std::vector<mrl::Matrix4> mBoneMatrices;
  // Bumped by every removal from the queue, so an update can tell that an
  // event handler changed the queue under it.
  mrl::Uint32 mQueueChanges = 0;
  int mUpdating = 0;
};

}  // namespace tvk::OC
