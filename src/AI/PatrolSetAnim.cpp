/*
 * Plays an animation through the mover's AnimationController. Begin queues the cross-fade and the
 * play, both tagged with AnimID. Update keeps the step running while that id is the controller's
 * current action.
 */
#include "AI/PatrolSetAnim.h"

#include "AI/PatrolMover.h"
#include "ObjectComponents/AnimationController.h"
#include "mrl/LogManager.h"
#include "mrl/Object.h"

namespace tvk {

namespace {

OC::AnimationController* ControllerOf(PatrolMover& mover) {
  return mover.GetMoverObject().GetComponents().Get<OC::AnimationController>();
}

}  // namespace

bool PatrolSetAnim::CanDrive(PatrolMover& mover) {
  return ControllerOf(mover) ? true : ReportMissing(mover, "AnimationController");
}

bool PatrolSetAnim::Begin(PatrolMover& mover) {
  // This is dereferenced unchecked because Start runs CanDrive first and refuses the start when
  // the controller is missing.
  OC::AnimationController& controller = *ControllerOf(mover);
  if (!controller.TransitionTo(AnimName, TransTime, QueueAnim, kPriority, AnimID)) {
    MRL_LOG(mrl::LOG_ERROR) << "ERROR - PatrolSetAnim failed to transition to anim: " << AnimName;
    return false;
  }
  if (!controller.Run(AnimName, static_cast<mrl::Int32>(PlayCount), false, kPriority, AnimID)) {
    MRL_LOG(mrl::LOG_ERROR) << "ERROR - PatrolSetAnim failed to run anim: " << AnimName;
    return false;
  }
  return true;
}

// A controller gone since the start ends the step.
mrl::Uint32 PatrolSetAnim::Update(double, PatrolMover& mover) {
  const OC::AnimationController* controller = ControllerOf(mover);
  if (!controller) return kDone;
  // An empty queue maps to kEmptyQueueId, so a finished animation reads as a different id from
  // AnimID.
  const mrl::Uint32 current =
      controller->GetQueueSize() == 0 ? kEmptyQueueId : static_cast<mrl::Uint32>(controller->GetCurrentAnimId());
  return current == AnimID ? kRunning : kDone;
}

}  // namespace tvk
