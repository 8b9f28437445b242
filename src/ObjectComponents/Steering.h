#pragma once
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AI/Goal.h"
#include "ObjectComponents/MemberComponent.h"
#include "ObjectComponents/Updatable.h"
#include "mrl/Delegate.h"
#include "mrl/Hash.h"
#include "mrl/Types.h"
#include "mrl/Vector3.h"
#include "vlm/Xml/Element.h"

namespace tvk {
class Actuator;
class Constraint;
}  // namespace tvk

namespace tvk::OC {

class Pathfinder;
class Physics;
class Transform;

// Moves its object towards what scripts and other components ask for: a
// destination (directly, or along a path from the object's Pathfinder), a
// direction to face, a velocity, an object to chase or to flee from. It owns
// one actuator and a list of constraints. Every frame it checks arrival,
// advances along the path, lets the first violated constraint rewrite a
// working copy of the goal, updates chase and flee, runs the actuator and
// applies its output to the physics body and the Transform. Arrival fires
// OnTargetReached, which object scripts hear through the script extension
// ("regtargetreached").
//
// XML: one "Constraint" element per constraint, in list order, then one
// "Actuator" element, each read and written by the constraint or actuator
// itself. A name that no class is registered under is logged and skipped.
//
// Without a Transform, Physics or actuator the component logs it once and
// stays inert; a Transform, Physics or Pathfinder removed later is let go.
class Steering final : public WithComponentFile<Updatable> {
 public:
  enum SteeringState : mrl::Uint32 {
    STATE_ARRIVED = 0,
    STATE_PATH_REQUESTED = 1,
    STATE_MOVING = 2,
    STATE_IDLE = 3,
  };
  static constexpr mrl::Int32 kUpdateOrder = std::numeric_limits<mrl::Int32>::max();
  // A chase re-targets at most this often (plus one frame).
  static constexpr float kChaseRetargetSeconds = 0.05f;
  // After a search that found no path, the chase waits this long.
  static constexpr float kNoPathDelaySeconds = 0.05f;
  // After an approximated path, the next re-targeting waits this long.
  static constexpr float kApproximatedDelaySeconds = 0.2f;

  using ConstraintList = std::vector<std::pair<std::string, std::unique_ptr<Constraint>>>;

  explicit Steering(mrl::Object& owner);
  ~Steering() override;

  using vlm::XMLObjectComponent::Deserialise;
  using vlm::XMLObjectComponent::Serialise;

  // Takes Physics, Transform and Pathfinder, joins the group "Steering" and
  // listens to the Pathfinder's results.
  void Initialise() override;
  void Shutdown() override;
  void Serialise(vlm::xml::Node* node) const override;
  void Deserialise(const vlm::xml::Node* node) override;
  void OnSiblingRemoved(mrl::ObjectComponent& removed) override;
  void Update(const mrl::GameTime& gameTime) override;

  // Makes the script extension's slot "regtargetreached" find OnTargetReached
  // on an object; done at start-up.
  static void HookScriptSlots();

  // What formations, constraints and actuators reach.
  Goal& GetGoal() { return mGoal; }
  const Goal& GetGoal() const { return mGoal; }
  Actuator* GetActuator() const { return mActuator.get(); }
  Physics* GetPhysics() const { return mPhysics; }
  Transform* GetTransform() const { return mTransform; }
  Pathfinder* GetPathfinder() const { return mPathfinder; }
  const ConstraintList& GetConstraints() const { return mConstraints; }
  Constraint* FindConstraint(const std::string& name) const;
  SteeringState GetState() const { return mState; }
  float GetChaseTimer() const { return mChaseTimer; }
  const std::string& GetChaseName() const { return mChaseName; }
  const std::string& GetFleeName() const { return mFleeName; }
  bool AreConstraintsEnabled() const { return mConstraintsEnabled; }
  // Transform, Physics and actuator are all there.
  bool CanSteer() const;

  // The operations scripts call.
  void SetTarget(const mrl::Vector3f& position, bool usePath);
  void ClearTarget();
  void SetLookAt(const mrl::Vector3f& point);
  void ClearLookAt();
  void SetVelocityTarget(const mrl::Vector3f& velocity);
  void ClearVelocityTarget();
  void SetFleePosition(const mrl::Vector3f& position);
  void ClearFleePosition();
  void SetChaseTarget(const std::string& name);
  void ClearChaseTarget();
  void SetFleeTarget(const std::string& name);
  void ClearFleeTarget();
  bool IsFleeing() const { return mGoal.Has(GOAL_FLEE); }
  void ClearGoal();
  void EnableConstraints(bool enabled) { mConstraintsEnabled = enabled; }
  bool AtGoal();

  // The frame's elapsed seconds as the game holds them; 0 without a game.
  static float FrameSeconds();

  // Random draws for scripts, from mrl::Random; the bounds in either order.
  static float RandomFloat(float a, float b);
  static int RandomInt(int a, int b);

  DelegateList<> OnTargetReached;

 private:
  void TakeSiblings();
  void ReportMissingParts();
  void ListenToPathfinder();
  void StopListeningToPathfinder();
  void OnPathReturned(const mrl::Vector3f& goalPoint);
  void OnNoPath();
  void OnPathApproximated();

  void ReadConstraint(const vlm::xml::Element& element);
  void ReadActuator(const vlm::xml::Element& element);

  // The steps of Update; false ends the frame.
  bool FollowPosition();
  Goal BuildWorkingGoal() const;
  bool ApplyFirstViolatedConstraint(Goal& working);
  void ChaseUpdate(float dt);
  void FleeUpdate();
  void CancelPath();
  mrl::Vector3f GetPosition() const;
  float HorizontalDistanceTo(const mrl::Vector3f& point) const;
  float ChaseLookAhead(const mrl::Vector3f& targetPosition) const;
  // Within the actuator's PosRadius of the point, on the ground plane; false
  // without an actuator.
  bool WithinPosRadius(const mrl::Vector3f& point) const;
  // Neither shut down nor going with its object (event handlers may do
  // either).
  bool IsAlive() const;

  Physics* mPhysics = nullptr;
  Transform* mTransform = nullptr;
  Pathfinder* mPathfinder = nullptr;
  bool mConstraintsEnabled = true;
  SteeringState mState = STATE_IDLE;
  float mChaseTimer = 0.0f;
  Goal mGoal;
  ConstraintList mConstraints;
  std::unique_ptr<Actuator> mActuator;
  std::string mChaseName;
  mrl::Hash mChaseHash;
  std::string mFleeName;
  mrl::Hash mFleeHash;
  bool mInGroup = false;
  bool mLive = false;
  bool mListening = false;
  bool mReportedMissing = false;
};

}  // namespace tvk::OC
