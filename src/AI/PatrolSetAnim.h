#pragma once
#include <string>

#include "AI/PatrolEventKind.h"

namespace tvk {

// Plays an animation on the mover's AnimationController: a cross-fade to
// AnimName over TransTime (keeping the queue when QueueAnim), then a play of
// it PlayCount times, both at priority 100 with the action id AnimID. Either
// refusal is logged and the step is not started. It runs while the front
// action of the controller carries AnimID (an empty queue counts as
// 0xFFFFFFFF). A mover without an AnimationController is reported once and
// the step is not started.
// XML: "bool" "QueueAnim", "Uint32" "AnimID", "Uint32" "PlayCount",
// "Float32" "TransTime", "String" "AnimName".
class PatrolSetAnim final : public PatrolEventKind<PatrolSetAnim> {
 public:
  static constexpr const char* kKind = "SetAnim";
  static constexpr mrl::Int32 kPriority = 100;
  static constexpr mrl::Uint32 kEmptyQueueId = 0xFFFFFFFFu;

  using PatrolEventKind::PatrolEventKind;

  // The members after the common ones, in file order.
  template <class Self, class Visit>
  static void ForEachMember(Self& self, Visit visit) {
    visit("QueueAnim", self.QueueAnim, "bool");
    visit("AnimID", self.AnimID);
    visit("PlayCount", self.PlayCount);
    visit("TransTime", self.TransTime);
    visit("AnimName", self.AnimName);
  }

  mrl::Uint32 Update(double seconds, PatrolMover& mover) override;

  bool QueueAnim = false;
  mrl::Uint32 AnimID = 0;
  mrl::Uint32 PlayCount = 1;
  float TransTime = 0.0f;
  std::string AnimName;

 protected:
  bool CanDrive(PatrolMover& mover) override;
  bool Begin(PatrolMover& mover) override;
};

}  // namespace tvk
