#pragma once
#include "mrl/Types.h"
#include "mrl/Vector3.h"
#include "vlm/util/XMLMemberTraits.h"
#include "ObjectComponents/MemberComponent.h"

namespace tvk {

// The kind of a latchable; the latching system tests 1 << kind against the
// kinds it is looking for.
enum LatchType : mrl::Int32 { NORMAL = 0, LEVERAGE = 1, CONVERTED = 2, PERISHABLE = 3 };

}  // namespace tvk

template <>
struct vlm::XMLTools::MemberTraits<tvk::LatchType> : vlm::XMLTools::EnumMember<"LatchType", tvk::LatchType> {};

namespace tvk::OC {

class Transform;

// Something the player can latch onto: whether it can be latched now,
// whether it is returnable, its kind, and a click box and a latch point in
// the object's own frame, placed in the world by the object's Transform
// (orientation as stored, no scale). Known to the latching system and in
// the group "Type_Latchable" from Initialise to Shutdown.
class Type_Latchable final : public MemberComponent {
 public:
  explicit Type_Latchable(mrl::Object& owner);
  ~Type_Latchable() override;

  using MemberComponent::Deserialise;
  using MemberComponent::Serialise;

  void Initialise() override;
  void Shutdown() override;
  // "Active", "Return" (Boolean), "ClickBox", "ClickPoint", "LatchPoint"
  // (Vector3) and "LatchType".
  void Serialise(vlm::xml::Node* node) const override;
  void Deserialise(const vlm::xml::Node* node) override;

  // The latch point and the click-box centre in the world. The Transform is
  // looked up on each call; an object without one answers as if it stood
  // unrotated at the origin.
  mrl::Vector3<float> GetLatchPoint() const;
  mrl::Vector3<float> GetClickPoint() const;
  const mrl::Vector3<float>& GetLatchPointLocal() const { return mLatchPoint; }
  const LatchType& GetLatchType() const { return mLatchType; }
  void SetLatchType(const LatchType& type) { mLatchType = type; }

  bool mActive = true;
  bool mReturn = false;
  // The full size of the click box; the latching system uses half of it.
  mrl::Vector3<float> mClickBox{0.5f, 0.5f, 0.5f};
  mrl::Vector3<float> mClickPoint{0.0f, 0.0f, 0.0f};
  mrl::Vector3<float> mLatchPoint{0.0f, 0.0f, 0.0f};
  LatchType mLatchType = NORMAL;

 private:
  mrl::Vector3<float> ToWorld(const mrl::Vector3<float>& local) const;
};

}  // namespace tvk::OC
