/*
 * Makes an object follow a named target and registers the component with its script bindings and
 * XML member list. Initialise finds the object's Transform, subscribes to object destruction,
 * joins the update set when following, then attaches by the stored name. Update retries a failed
 * attach and then calls Follow, which looks the target up again by hash and hands its pose to
 * FollowObject or FollowBone; both may turn the object's Light. Destroying the target reaches
 * OnObjectDestroyed, which detaches and may destroy the own object. mAttached, mTarget and
 * mBoneIndex describe the attachment, while mActive and mInUpdateSet track the subscriptions.
 */
#include "ObjectComponents/Attachable.h"

#include "Graphics/Mesh.h"
#include "ObjectComponents/AnimationController.h"
#include "ObjectComponents/ComponentPattern.h"
#include "ObjectComponents/Light.h"
#include "ObjectComponents/Model.h"
#include "ObjectComponents/Transform.h"
#include "mrl/LogManager.h"
#include "mrl/ObjectManager.h"

namespace tvk::OC {

namespace {

// The one-argument script form goes through this free function, so the two-argument member can be
// added as an overload under the same script name.
bool ScriptAttachToObject(Attachable& attachable, const std::string& name) { return attachable.AttachToObject(name); }

// "settarget" stores the name even when attaching fails, so a following component keeps retrying
// it; "updatepos" runs one Follow step.
void BindAttachableMembers(bind::Class<Attachable, mrl::ObjectComponent>& scriptClass) {
  scriptClass.Var("offset", &Attachable::mOffsetPos)
      .Var("offsetrot", &Attachable::mOffsetRot)
      .Var("relativerot", &Attachable::mRelativeRot)
      .Var("followrot", &Attachable::mFollowRot)
      .Func("settarget", &Attachable::AttachByName)
      .Func("updatepos", &Attachable::Follow)
      .Func("gettargetname", &Attachable::GetTargetName)
      .Func("attachtoobject", &ScriptAttachToObject)
      .Overload("attachtoobject", &Attachable::AttachToObjectAndFollow)
      .Func("attachtobonename", &Attachable::AttachToBoneName)
      .Func("attachtobone", &Attachable::AttachToBone)
      .Func("setfollow", &Attachable::SetFollow)
      .Func("setdeletewithtarget", &Attachable::SetDeleteWithTarget);
}

// These file-scope objects are built at static initialisation; the script class is bound through
// BindAttachableMembers.
const ComponentRegistrar<Attachable> sRegistrar;
const ComponentAccessorBinding<Attachable> sAccessors;
const ScriptClassBinding<Attachable> sScriptClass(&BindAttachableMembers);

// Serialise and Deserialise both walk this one list, so names and order on save and load stay
// identical. The loaded target name only takes effect at Initialise.
template <class Component, class Visit>
void VisitMembers(Component& attachable, Visit visit) {
  visit("mAttachableType", attachable.mAttachableType);
  visit("mTargetName", attachable.mTargetName);
  visit("mSecondaryName", attachable.mSecondaryName);
  visit("OffsetPos", attachable.mOffsetPos);
  visit("OffsetRot", attachable.mOffsetRot);
  visit("RelativeRot", attachable.mRelativeRot);
  visit("FollowRot", attachable.mFollowRot);
  visit("LightFollow", attachable.mLightFollow);
  visit("Follow", attachable.mFollow);
  visit("DeleteWithTarget", attachable.mDeleteWithTarget);
}

// The pose a target stands in: its position, orientation and the X part of
// its scale (the followed scale is uniform).
BoneTransform PoseOf(const Transform& transform) {
  BoneTransform pose;
  pose.position = transform.mPosition;
  pose.rotation = transform.mOrientation;
  pose.scale = transform.mScale.x;
  return pose;
}

// Only the position is set; rotation and scale keep the BoneTransform defaults, so concatenating
// this pose shifts without turning or scaling.
BoneTransform Translation(const mrl::Vector3<float>& offset) {
  BoneTransform pose;
  pose.position = offset;
  return pose;
}

}  // namespace

Attachable::Attachable(mrl::Object& owner) : WithComponentFile<Updatable>(owner, false) {}

// Shutdown already clears mActive after unhooking, so the event is unhooked here only for a
// component that was never shut down.
Attachable::~Attachable() {
  if (mActive) HookObjectDestroy(false);
}

// The destroy event is hooked before attaching, so a target destroyed right after the attach is
// still noticed.
void Attachable::Initialise() {
  FindRequiredTransform(*this);
  SetActive(true);
  AttachByName(mTargetName);
}

void Attachable::Shutdown() { SetActive(false); }

// The hook changes only when the state flips, so repeated calls never add the listener twice.
// mActive is stored before SyncUpdateSet, which reads it.
void Attachable::SetActive(bool active) {
  if (active != mActive) HookObjectDestroy(active);
  mActive = active;
  SyncUpdateSet();
}

void Attachable::Serialise(vlm::xml::Node* node) const {
  vlm::xml::Element element = node ? node->ToElement() : vlm::xml::Element();
  if (!element) return;
  SaveListedMembers(*this, element, [](const Attachable& attachable, auto visit) { VisitMembers(attachable, visit); });
}

void Attachable::Deserialise(const vlm::xml::Node* node) {
  const vlm::xml::Element element = node ? node->ToElement() : vlm::xml::Element();
  if (!element) return;
  LoadListedMembers(*this, element, [](Attachable& attachable, auto visit) { VisitMembers(attachable, visit); });
}

// Runs only while in the update set. A target that does not exist yet is searched for by name
// every frame, and mWarnings keeps each failure cause to one log line.
void Attachable::Update(const mrl::GameTime&) {
  if (!mAttached) AttachByName(mTargetName);
  Follow();
}

// An empty name returns early and leaves the current attachment as it is. An unknown type, such as
// 2 read from a file, logs and detaches.
void Attachable::AttachByName(const std::string& name) {
  if (name.empty()) return;
  mTargetName = name;
  switch (mAttachableType) {
    case kAttachObject:
      mAttached = AttachToObject(name);
      break;
    case kAttachBone:
      mAttached = AttachToBoneName(name, mSecondaryName);
      break;
    default:
      if (mWarnings.First(this, "type")) MRL_LOG(mrl::LOG_ERROR) << "Unknown follower type!";
      mAttached = false;
      break;
  }
  // Detach keeps mTargetName, so Update can still retry that name.
  if (!mAttached) Detach();
}

// The existence check comes first, so a missing name leaves every field unchanged. Only the hash
// is kept. ClearSubject lets a later failure be logged again.
bool Attachable::AttachToObject(const std::string& name) {
  const mrl::Hash hash(name);
  if (!mrl::ObjectManager::Instance().Get(hash)) return false;
  mTargetName = name;
  mTarget = hash;
  mSecondaryName.clear();
  mBoneIndex = -1;
  mAttachableType = kAttachObject;
  mAttached = true;
  mWarnings.ClearSubject(this);
  // Without following, the object stays where it is until "updatepos" is called.
  if (mFollow) Follow();
  return true;
}

// AttachToObject may already have followed once using the old "Follow" value before the new one is
// stored.
bool Attachable::AttachToObjectAndFollow(const std::string& name, bool follow) {
  if (!AttachToObject(name)) return false;
  SetFollow(follow);
  return true;
}

// Checks run in this order: null target, no Model or mesh (both silent), unknown bone (logged), no
// animation controller (logged). No field changes before all of them pass.
bool Attachable::AttachToBone(mrl::Object* target, const std::string& boneName) {
  if (!target) return false;
  const Model* model = target->GetComponents().Get<Model>();
  const Mesh* mesh = model ? model->GetMesh() : nullptr;
  if (!mesh) return false;
  const std::string& targetName = target->GetName().GetText();
  const int boneIndex = mesh->GetBoneIndex(boneName);
  if (boneIndex < 0) {
    if (mWarnings.First(this, "bone"))
      MRL_LOG(mrl::LOG_ERROR) << "Could not find bone: " << boneName << " in object: " << targetName << ".";
    return false;
  }
  if (!target->GetComponents().Get<AnimationController>()) {
    if (mWarnings.First(this, "controller"))
      MRL_LOG(mrl::LOG_ERROR) << "Object: " << targetName << " does not have an animation controller.";
    return false;
  }
  mWarnings.ClearSubject(this);
  mTargetName = targetName;
  mTarget = target->GetName();
  // The stored bone name is taken from the mesh at the found index rather than from the argument.
  mSecondaryName = mesh->mBones[static_cast<size_t>(boneIndex)].mName;
  mBoneIndex = boneIndex;
  mAttachableType = kAttachBone;
  mAttached = true;
  // Following is forced on because the bone's pose changes as the animation plays.
  SetFollow(true);
  Follow();
  return true;
}

bool Attachable::AttachToBoneName(const std::string& objectName, const std::string& boneName) {
  return AttachToBone(mrl::ObjectManager::Instance().Get(mrl::Hash(objectName)), boneName);
}

void Attachable::SetFollow(bool follow) {
  mFollow = follow;
  SyncUpdateSet();
}

// In the update set exactly while following and initialised.
void Attachable::SyncUpdateSet() {
  const bool wanted = mFollow && mActive;
  if (wanted == mInUpdateSet) return;
  mInUpdateSet = wanted;
  if (wanted)
    JoinUpdateSet();
  else
    LeaveUpdateSet();
}

void Attachable::Detach() {
  mAttached = false;
  mTarget = mrl::Hash();
  mBoneIndex = -1;
}

// The target is looked up by hash at every step, so a destroyed target just gives null and nothing
// moves. Its pose comes from its Transform fields.
void Attachable::Follow() {
  if (!mAttached) return;
  const mrl::Object* target = mrl::ObjectManager::Instance().Get(mTarget);
  const Transform* targetTransform = target ? target->GetComponents().Get<Transform>() : nullptr;
  Transform* own = mObject->GetComponents().Get<Transform>();
  if (!targetTransform || !own) return;
  const BoneTransform targetPose = PoseOf(*targetTransform);
  if (mAttachableType == kAttachBone)
    FollowBone(*target, targetPose, *own);
  else
    FollowObject(targetPose, *own);
}

void Attachable::FollowObject(const BoneTransform& target, Transform& own) {
  // Without relative rotation the offset is in world axes; for example, target (10,0,0) with
  // offset (0,1,0) gives (10,1,0).
  const mrl::Vector3<float> offset = mRelativeRot ? target.rotation.Rotate(mOffsetPos) : mOffsetPos;
  own.mPosition = target.position + offset;
  Quaternion followed = target.rotation;
  // The own orientation is written only with "FollowRot"; otherwise the light still turns along
  // the target's own rotation.
  if (mFollowRot) {
    followed = Quaternion::Multiply(target.rotation, mOffsetRot);
    own.mOrientation = followed;
  }
  TurnLight(followed);
}

// The bone's pose is read from the target's controller at each step; a
// target that lost its Model or controller leaves the object where it is.
void Attachable::FollowBone(const mrl::Object& target, const BoneTransform& targetPose, Transform& own) {
  const Model* model = target.GetComponents().Get<Model>();
  const AnimationController* controller = target.GetComponents().Get<AnimationController>();
  if (!model || !controller) return;
  // World bone pose = target pose, then the model's offset, then the bone's model-space transform
  // from the controller at mBoneIndex.
  const BoneTransform bone = BoneTransform::Concatenate(
      BoneTransform::Concatenate(targetPose, Translation(model->mOffset)), controller->GetModelSpaceTransform(mBoneIndex));
  // Without relative rotation only the position moves, by a world-axis offset; the orientation and
  // the light stay untouched.
  if (!mRelativeRot) {
    own.mPosition = bone.position + mOffsetPos;
    return;
  }
  BoneTransform offset = Translation(mOffsetPos);
  offset.rotation = mOffsetRot;
  const BoneTransform placed = BoneTransform::Concatenate(bone, offset);
  own.mPosition = placed.position;
  own.mOrientation = placed.rotation;
  TurnLight(placed.rotation);
}

void Attachable::TurnLight(const Quaternion& orientation) {
  if (!mLightFollow) return;
  if (Light* light = mObject->GetComponents().Get<Light>()) light->SetDirection(Transform::GetAxes(orientation).z);
}

void Attachable::OnObjectDestroyed(mrl::Object* object) {
  // Destruction events are ignored while unattached, for a null object, for the own object and for
  // objects with other names.
  if (!mAttached || !object || object == mObject || object->GetName() != mTarget) return;
  Detach();
  if (mDeleteWithTarget) mrl::ObjectManager::Instance().Destroy(mObject);
}

void Attachable::HookObjectDestroy(bool hook) {
  auto& event = mrl::ObjectManager::Instance().OnObjectDestroy;
  if (hook)
    event.Add<Attachable, &Attachable::OnObjectDestroyed>(this);
  else
    event.Remove<Attachable, &Attachable::OnObjectDestroyed>(this);
}

}  // namespace tvk::OC
