#pragma once
#include <string>

#include "Math/BoneTransform.h"
#include "Math/Quaternion.h"
#include "ObjectComponents/MemberComponent.h"
#include "ObjectComponents/Updatable.h"
#include "mrl/Hash.h"
#include "mrl/LogOnce.h"
#include "mrl/Types.h"
#include "mrl/Vector3.h"
#include "vlm/util/XMLMemberTraits.h"

namespace tvk {

// What an attachable follows: a whole object, or one bone of an object's
// animated model. Kept in files by number; other numbers are read as they
// stand and refused when the component attaches.
enum AttachableType : mrl::Int32 { kAttachObject = 0, kAttachBone = 1 };

}  // namespace tvk

template <>
struct vlm::XMLTools::MemberTraits<tvk::AttachableType>
    : vlm::XMLTools::EnumMember<"AttachableType", tvk::AttachableType> {};

namespace tvk::OC {

class Light;
class Transform;

// Makes its object follow another one, by name: the target's Transform
// ("object" attachment) or one bone of the target's animated model ("bone"
// attachment, for things carried in a hand). Each followed frame it writes
// the target's position, and as configured its orientation, plus an offset
// into its own Transform, and may turn its own Light along the followed
// orientation.
//
// The target is kept by name only: its Transform, Model and animation
// controller are looked up through the object at every step, so a target
// that loses a component, or is destroyed, leaves nothing dangling. A
// target that does not exist yet is looked for again every followed frame.
// When the target is destroyed the attached object is destroyed with it
// while "DeleteWithTarget" is set (the default); when it is clear the object
// stays, forgets the target and, while following, attaches again to the
// next object of that name.
//
// The component is in the component update set exactly while "Follow" is
// set between Initialise and Shutdown; a bone attachment always follows.
// Without following, only "updatepos" moves it.
class Attachable final : public WithComponentFile<Updatable> {
 public:
  explicit Attachable(mrl::Object& owner);
  ~Attachable() override;

  // Hears object destruction, joins the update set when "Follow" is set,
  // then attaches to the named target.
  void Initialise() override;
  // Leaves the update set ("Follow" keeps its value) and the destroy event.
  void Shutdown() override;

  // The members below, in this order, as typed members.
  void Serialise(vlm::xml::Node* node) const override;
  void Deserialise(const vlm::xml::Node* node) override;

  // While not attached, attaches by "mTargetName"; then follows.
  void Update(const mrl::GameTime& gameTime) override;

  // Stores the name as the target and attaches by the current type: to the
  // object, or to its bone "mSecondaryName". Nothing for an empty name; an
  // unknown type logs at level 8. Without success the component is left
  // unattached (and retries while following).
  void AttachByName(const std::string& name);
  // Attaches to the object of that name (the type becomes object) and,
  // while following, follows once. False, changing nothing, when no object
  // has the name.
  bool AttachToObject(const std::string& name);
  // The same, then "Follow" takes the given value.
  bool AttachToObjectAndFollow(const std::string& name, bool follow);
  // Attaches to the named bone of the target's mesh (the type becomes
  // bone), switches following on and follows once. False for a null target
  // or one without a Model with a mesh; a bone the mesh lacks or a target
  // without an animation controller is also logged at level 8.
  bool AttachToBone(mrl::Object* target, const std::string& boneName);
  // The same for the object of that name; false when there is none.
  bool AttachToBoneName(const std::string& objectName, const std::string& boneName);
  // Stores "Follow" and joins or leaves the update set to match.
  void SetFollow(bool follow);
  void SetDeleteWithTarget(bool deleteWithTarget) { mDeleteWithTarget = deleteWithTarget; }
  // One step of following; nothing without a target, its Transform or an
  // own Transform.
  void Follow();

  const std::string& GetTargetName() const { return mTargetName; }
  bool IsAttached() const { return mAttached; }
  bool IsInUpdateSet() const { return mInUpdateSet; }

  // XML members, in file order.
  AttachableType mAttachableType = kAttachObject;
  std::string mTargetName;
  std::string mSecondaryName;
  mrl::Vector3<float> mOffsetPos{0.0f, 0.0f, 0.0f};
  Quaternion mOffsetRot;
  bool mRelativeRot = false;
  bool mFollowRot = false;
  bool mLightFollow = false;
  bool mFollow = true;
  bool mDeleteWithTarget = true;

 private:
  void OnObjectDestroyed(mrl::Object* object);
  // Hears object destruction and joins the update set (when following)
  // while active, between Initialise and Shutdown.
  void SetActive(bool active);
  void HookObjectDestroy(bool hook);
  void SyncUpdateSet();
  void Detach();
  void FollowObject(const BoneTransform& target, Transform& own);
  void FollowBone(const mrl::Object& target, const BoneTransform& targetPose, Transform& own);
  // Turns the own Light, when there is one and "LightFollow" is set, along
  // the orientation's Z axis.
  void TurnLight(const Quaternion& orientation);

  // The update retries a failed attach every frame: each cause of failure
  // is logged once until an attach succeeds.
  mrl::LogOnce mWarnings;
  bool mAttached = false;
  bool mActive = false;
  bool mInUpdateSet = false;
  mrl::Hash mTarget;
  int mBoneIndex = -1;
};

}  // namespace tvk::OC
