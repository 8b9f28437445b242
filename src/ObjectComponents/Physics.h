#pragma once
#include "ObjectComponents/MemberComponent.h"
#include <string>

#include "mrl/Delegate.h"
#include "vlm/util/XMLObjectComponent.h"

namespace tvk {
class Body;
class CollisionHandler;
class PhysicsManager;
}  // namespace tvk

namespace tvk::OC {

class Transform;

// Gives its object a physics body. The body is made and listed with the
// physics manager with the component, moves the object's Transform position
// in place once the component initialises, and keeps its settings in the
// object's XML. After every physics step the component turns the body's two
// contact lists (this step's and the last) into events with the other
// object: a contact begins (OnEnterCollision), goes on (OnCollision) or ends
// (OnLeaveCollision); the script extension's collision slots deliver them.
//
// Contact handlers may destroy this object or the other one: the walk over
// the contacts passes over bodies detached meanwhile and stops once this
// component is shut down.
//
// Without the physics manager (tests, the end of the game) the component
// still owns a body, which then never moves or collides; the first such
// component logs it once.
class Physics final : public WithComponentFile<vlm::XMLObjectComponent> {
 public:
  using CollisionEvent = DelegateList<mrl::Object*>;

  explicit Physics(mrl::Object& owner);
  ~Physics() override;

  using vlm::XMLObjectComponent::Deserialise;
  using vlm::XMLObjectComponent::Serialise;

  // Binds the body to the Transform position, applies its shape and joins
  // the manager's post-step event.
  void Initialise() override;
  // Ends every current contact with a leave event on both sides, leaves the
  // post-step event and detaches the body from its contacts, the grid and
  // the Transform (it stays listed until the component is destroyed).
  void Shutdown() override;
  // The typed members Collision, Resolution, Restitution, DragCoefficient,
  // Velocity, Acceleration, Mass, the shape code ("CollisionType" Type) with
  // the members of its shape, then CollideBits and CanCollideBits as names.
  void Serialise(vlm::xml::Node* node) const override;
  // Reads what it can; a member it cannot read is logged with the object's
  // name and left as it was. An empty mask list reads as no category.
  void Deserialise(const vlm::xml::Node* node) override;

  // Enter, stay and leave events from the body's contact lists.
  void FireContactEvents(float dt);

  // The bound Transform leaving the object leaves the body without a
  // position and out of the grid at once, so it is neither integrated nor
  // collided (its contacts end at the next step).
  void OnSiblingRemoved(mrl::ObjectComponent& removed) override;
  // Binds the body to a Transform added to the object since it had none.
  // The manager calls this before each step.
  void FollowTransform();

  // Makes the script extension's collision slots (9 to 11) find these
  // events on an object; done at start-up.
  static void HookScriptSlots();

  Body* GetBody() const { return mBody; }
  // The manager's collision handler as it is now: null without a manager or
  // before it initialises. Looked up on each call, since the manager makes
  // and destroys its handler after components may exist.
  CollisionHandler* GetCollisionHandler() const;

  CollisionEvent OnEnterCollision;
  CollisionEvent OnCollision;
  CollisionEvent OnLeaveCollision;
  // Owned; destroyed through the manager with the component.
  Body* mBody = nullptr;

 private:
  void BindTransform(Transform* transform);
  void UnbindTransform();
  void JoinPostUpdate();
  void LeavePostUpdate();
  void FireLeaveEventsOnBothSides();
  // Out of every contact list, and out of the grid when there is a manager.
  void Detach(PhysicsManager* manager);
  std::string DescribeForLog() const;

  // The Transform whose position the body holds; compared, never read,
  // since it may be gone.
  const Transform* mBoundTransform = nullptr;
  bool mInPostUpdate = false;
};

}  // namespace tvk::OC
