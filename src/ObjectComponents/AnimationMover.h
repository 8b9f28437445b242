#pragma once
#include <string>

#include "ObjectComponents/AnimationController.h"
#include "ObjectComponents/MemberComponent.h"
#include "mrl/Types.h"

namespace tvk::OC {

class Physics;

// Chooses a character's locomotion animation from how fast its physics body
// moves. It registers up to three animations on the object's
// AnimationController ("Idle", "Walk", "Move") and, once a frame when the
// scene manager calls it, queues a transition and a looping action whenever
// the character changes between standing and moving: an idle loop below the
// speed threshold, a move loop above it or, with a walk animation, the
// controller's walk/run blend driven by the speed.
//
// Its actions have priority 0 and the ids 3000 (idle) and 3001 (move), so a
// script action of a higher priority holds it off while that action is at
// the front of the queue. The controller's front action id is its state.
//
// Without a controller or a Physics it logs that once when it initialises
// and stays out of the scene's mover list; one that leaves the object later
// is dropped and the mover idles.
class AnimationMover final : public MemberComponent {
 public:
  static constexpr mrl::Int32 kPriority = 0;
  static constexpr mrl::Uint32 kIdleId = 3000;
  // The controller's walk/run blend carries the same id.
  static constexpr mrl::Uint32 kMoveId = AnimationController::kWalkRunId;

  explicit AnimationMover(mrl::Object& owner);
  ~AnimationMover() override;

  using vlm::XMLObjectComponent::Deserialise;
  using vlm::XMLObjectComponent::Serialise;

  // Finds the controller and the Physics, joins the scene's mover list and
  // registers and starts what the members name.
  void Initialise() override;
  // Leaves the scene's mover list.
  void Shutdown() override;
  void OnSiblingRemoved(mrl::ObjectComponent& removed) override;

  void Serialise(vlm::xml::Node* node) const override;
  void Deserialise(const vlm::xml::Node* node) override;

  // The per-frame choice between standing and moving.
  void UpdateAnimation();

  // The script setters; none touches the action queue.
  void SetIdle(const std::string& resourceId, float speed);
  void SetRun(const std::string& resourceId, float speed, float pace);
  void SetWalkRun(const std::string& walkId, float walkSpeed, float walkPace, const std::string& runId, float runSpeed,
                  float runPace, float walkThreshold, float runThreshold);
  void SetMinVelocity(float speed) { mIdleThresholdSq = speed * speed; }

  bool IsBlending() const { return mBlending; }
  bool IsInScene() const { return mInScene; }

  // XML members, in file order.
  bool mEnabled = true;
  float mIdleToMove = 0.1f;
  float mMoveToIdle = 0.1f;
  std::string mIdleAnim;
  float mIdleSpeed = 1.0f;
  std::string mWalkAnim;
  float mWalkSpeed = 1.0f;
  float mWalkPace = 1.0f;
  std::string mRunAnim;
  float mRunSpeed = 1.0f;
  float mRunPace = 1.0f;
  float mWalkThreshold = 1.0f;
  float mRunThreshold = 1.5f;
  float mIdleThresholdSq = 0.05f;

 private:
  void LeaveScene();

  AnimationController* mController = nullptr;
  Physics* mPhysics = nullptr;
  bool mBlending = false;
  bool mInScene = false;
};

}  // namespace tvk::OC
