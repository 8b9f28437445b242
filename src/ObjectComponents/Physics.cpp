#include "ObjectComponents/Physics.h"

#include <algorithm>
#include <vector>

#include "ObjectComponents/ComponentPattern.h"
#include "ObjectComponents/ScriptExtension.h"
#include "ObjectComponents/Transform.h"
#include "Physics/Body.h"
#include "Physics/CollisionHandler.h"
#include "Physics/PhysicsManager.h"
#include "mrl/LogManager.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"
#include "vlm/Xml/Element.h"
#include "vlm/util/StringList.h"
#include "vlm/util/XMLTools.h"

namespace tvk::OC {

namespace {

void BindPhysicsMembers(bind::Class<Physics, mrl::ObjectComponent>& scriptClass) {
  // The Body class may be bound later; reopening makes sure it exists.
  bind::Class<Body> bodyClass(scriptClass.GetVM());
  (void)bodyClass;
  scriptClass.Func("getbody", [](Physics& physics) { return physics.mBody; });
}

const ComponentRegistrar<Physics> sRegistrar;
const ComponentAccessorBinding<Physics> sAccessors;
const ScriptClassBinding<Physics> sScriptClass(&BindPhysicsMembers);

// The script extension's collision slots hook the object's Physics events.
template <Physics::CollisionEvent Physics::*Event>
Physics::CollisionEvent* FindCollisionEvent(mrl::Object& object) {
  Physics* physics = object.GetComponents().Get<Physics>();
  return physics ? &(physics->*Event) : nullptr;
}

[[maybe_unused]] const bool sCollisionSlotsHooked = [] {
  Physics::HookScriptSlots();
  return true;
}();

constexpr const char* kShapeElement = "CollisionType";
constexpr const char* kMaskElement = vlm::XMLTools::MemberTraits<vlm::XMLTools::StringList>::sTypeName;
constexpr const char* kCollideBits = "CollideBits";
constexpr const char* kCanCollideBits = "CanCollideBits";

// One line while components come and go without the manager, not one each.
bool sMissingManagerLogged = false;

PhysicsManager* FindManager(const char* what, const mrl::Object& object) {
  PhysicsManager* manager = mrl::Services::Get<PhysicsManager>();
  if (manager) {
    sMissingManagerLogged = false;
  } else if (!sMissingManagerLogged) {
    sMissingManagerLogged = true;
    MRL_LOG(mrl::LOG_WARNING) << "Physics of object " << object.GetName().GetText() << " " << what
                              << " without the physics manager: its body neither moves nor collides.";
  }
  return manager;
}

mrl::Object* ObjectOf(const Body* body) { return body && body->mOwner ? body->mOwner->GetObject() : nullptr; }

bool Lists(const Body::ContactList& list, const Body* body) {
  return std::find(list.begin(), list.end(), body) != list.end();
}

// The shape data each shape keeps in XML.
struct PlaneData {
  Quaternion rotation;
  mrl::Vector2<float> halfDimensions;
};

PlaneData ReadPlaneData(const Body& body) {
  return {body.GetPlaneRotation(), {body.GetPlaneHalfWidth(), body.GetPlaneHalfDepth()}};
}

void StorePlaneData(Body& body, const PlaneData& plane) {
  body.mShapeData[0] = plane.rotation.w;
  body.mShapeData[1] = plane.rotation.x;
  body.mShapeData[2] = plane.rotation.y;
  body.mShapeData[3] = plane.rotation.z;
  body.mShapeData[4] = plane.halfDimensions.x;
  body.mShapeData[5] = plane.halfDimensions.y;
}

void WriteShapeMembers(const vlm::XMLTools::MemberWriter& writer, const Body& body) {
  using vlm::XMLTools::SaveValue;
  switch (body.mShape) {
    case BODY_SHAPE_SPHERE:
      SaveValue(writer, "SphereRadius", body.mShapeData[0]);
      break;
    case BODY_SHAPE_BOX:
      SaveValue(writer, "BoxDimensions", body.GetBoxDimensions());
      break;
    case BODY_SHAPE_PLANE: {
      const PlaneData plane = ReadPlaneData(body);
      SaveValue(SaveValue(writer, "PlaneRotation", plane.rotation), "PlaneDimensions", plane.halfDimensions);
      break;
    }
    default:
      break;
  }
}

// The members before the shape, in the order they are written.
template <class BodyType, class Visit>
void VisitPlainMembers(BodyType& body, Visit visit) {
  visit("Collision", body.mCollision);
  visit("Resolution", body.mResolution);
  visit("Restitution", body.mRestitution);
  visit("DragCoefficient", body.mDragCoefficient);
  visit("Velocity", body.mVelocity);
  visit("Acceleration", body.mAcceleration);
  visit("Mass", body.mMass);
}

// Only the members of the shape just read; the shape takes effect when the
// body initialises.
void ReadShapeMembers(const vlm::XMLTools::MemberReader& reader, Body& body) {
  using vlm::XMLTools::LoadValue;
  switch (body.mShape) {
    case BODY_SHAPE_SPHERE:
      LoadValue(reader, "SphereRadius", body.mShapeData[0]);
      break;
    case BODY_SHAPE_BOX: {
      mrl::Vector3<float> dimensions = body.GetBoxDimensions();
      LoadValue(reader, "BoxDimensions", dimensions);
      body.mShapeData[0] = dimensions.x;
      body.mShapeData[1] = dimensions.y;
      body.mShapeData[2] = dimensions.z;
      break;
    }
    case BODY_SHAPE_PLANE: {
      PlaneData plane = ReadPlaneData(body);
      LoadValue(LoadValue(reader, "PlaneRotation", plane.rotation), "PlaneDimensions", plane.halfDimensions);
      StorePlaneData(body, plane);
      break;
    }
    default:
      break;
  }
}

// Every mask element in document order; a later one wins. An empty list is
// how a mask of 0 is written, so it reads as 0. Names the running game does
// not define give no bit. Without the manager no name means anything: the
// masks stay.
void ReadMaskMembers(const vlm::xml::Element& element, Body& body) {
  const PhysicsManager* manager = mrl::Services::Get<PhysicsManager>();
  if (!manager) return;
  for (vlm::xml::Element child = element.FirstChildElement(kMaskElement); child;
       child = child.NextSiblingElement(kMaskElement)) {
    const std::string name = child.GetAttribute(vlm::XMLTools::sNameAttribute);
    CollisionBits* mask = name == kCollideBits ? &body.mCollideBits
                          : name == kCanCollideBits ? &body.mCanCollideBits
                                                    : nullptr;
    if (!mask) continue;
    *mask = child.HasText() ? manager->GetCollisionBitValueList(child.GetText().c_str()) : 0;
  }
}

}  // namespace

void Physics::HookScriptSlots() {
  ScriptExtension::SetEventSource<ScriptExtension::EnterCollision>(&FindCollisionEvent<&Physics::OnEnterCollision>);
  ScriptExtension::SetEventSource<ScriptExtension::Collision>(&FindCollisionEvent<&Physics::OnCollision>);
  ScriptExtension::SetEventSource<ScriptExtension::LeaveCollision>(&FindCollisionEvent<&Physics::OnLeaveCollision>);
}

Physics::Physics(mrl::Object& owner) : WithComponentFile<vlm::XMLObjectComponent>(owner) {
  PhysicsManager* manager = FindManager("made", owner);
  mBody = new Body(manager ? manager->GetAllCollisionBits() : ALL_COLLISION_BITS);
  mBody->mOwner = this;
  if (manager) manager->AddBody(mBody);
}

CollisionHandler* Physics::GetCollisionHandler() const {
  const PhysicsManager* manager = mrl::Services::Get<PhysicsManager>();
  return manager ? manager->GetCollisionHandler() : nullptr;
}

Physics::~Physics() {
  LeavePostUpdate();
  PhysicsManager* manager = FindManager("destroyed", *mObject);
  Detach(manager);
  // A body the manager does not list (made without it, or listed with one
  // that is gone) is this component's to delete.
  if (!manager || !manager->RemoveBody(mBody)) delete mBody;
  mBody = nullptr;
}

void Physics::Initialise() {
  if (Transform* transform = FindRequiredTransform(*this)) BindTransform(transform);
  mBody->Initialise();
  JoinPostUpdate();
}

// The body also lets go of the Transform: until it initialises again it is
// neither moved nor filed in the grid by a rebuild, so nothing is left
// pointing at it or from it when either component goes.
void Physics::Shutdown() {
  FireLeaveEventsOnBothSides();
  LeavePostUpdate();
  Detach(mrl::Services::Get<PhysicsManager>());
  mBoundTransform = nullptr;
  mBody->mPosition = nullptr;
}

void Physics::Detach(PhysicsManager* manager) {
  if (manager)
    manager->DetachBody(mBody);
  else
    PhysicsManager::DetachContacts(*mBody);
}

void Physics::FireLeaveEventsOnBothSides() {
  const Body::ContactList contacts = mBody->GetCurrentContacts();
  if (contacts.empty()) return;
  const mrl::ObjectManager::EventWalkScope walk;
  for (Body* other : contacts) {
    // A handler may have ended the contact already (destroying either side).
    if (!Lists(mBody->GetCurrentContacts(), other)) continue;
    OnLeaveCollision.Fire(ObjectOf(other));
    if (other->mOwner && Lists(mBody->GetCurrentContacts(), other))
      other->mOwner->OnLeaveCollision.Fire(mObject);
  }
}

void Physics::JoinPostUpdate() {
  if (mInPostUpdate) return;
  if (PhysicsManager* manager = mrl::Services::Get<PhysicsManager>()) {
    manager->OnPostUpdate.Add<Physics, &Physics::FireContactEvents>(this);
    mInPostUpdate = true;
  }
}

void Physics::LeavePostUpdate() {
  if (!mInPostUpdate) return;
  mInPostUpdate = false;
  if (PhysicsManager* manager = mrl::Services::Get<PhysicsManager>())
    manager->OnPostUpdate.Remove<Physics, &Physics::FireContactEvents>(this);
}

// The lists are copied first: handlers may destroy objects, which detaches
// bodies and reorders both lists. A body no longer listed when its turn
// comes was detached meanwhile and is passed over; once this component is
// shut down nothing more is fired.
void Physics::FireContactEvents(float) {
  const Body::ContactList current = mBody->GetCurrentContacts();
  const Body::ContactList previous = mBody->GetPreviousContacts();
  if (current.empty() && previous.empty()) return;
  for (Body* other : current) {
    if (!mInPostUpdate) return;
    if (!Lists(mBody->GetCurrentContacts(), other)) continue;
    (Lists(previous, other) ? OnCollision : OnEnterCollision).Fire(ObjectOf(other));
  }
  for (Body* other : previous) {
    if (!mInPostUpdate) return;
    if (!Lists(mBody->GetPreviousContacts(), other) || Lists(current, other)) continue;
    OnLeaveCollision.Fire(ObjectOf(other));
  }
}

// Before the Transform's memory goes: nothing in this frame (a line test, a
// neighbour query, a grid rebuild) may read the body's position after it.
void Physics::OnSiblingRemoved(mrl::ObjectComponent& removed) {
  if (mBoundTransform && &removed == mBoundTransform) UnbindTransform();
}

void Physics::FollowTransform() {
  if (!IsInitialised()) return;
  Transform* transform = mObject->GetComponents().Get<Transform>();
  if (transform == mBoundTransform) return;
  if (mBoundTransform) UnbindTransform();
  if (transform) {
    BindTransform(transform);
    // Filed in the grid again at the next step, wherever it stands now.
    mBody->mCollisionAtRefresh = !mBody->mCollision;
  }
}

void Physics::BindTransform(Transform* transform) {
  mBoundTransform = transform;
  mBody->mPosition = &transform->mPosition;
  mBody->mPreviousPosition = transform->mPosition;
}

// The old position may be freed memory: it is never read again. The
// handler takes the body out of the cells it recorded for it.
void Physics::UnbindTransform() {
  mBoundTransform = nullptr;
  mBody->mPosition = nullptr;
  if (CollisionHandler* handler = GetCollisionHandler()) handler->RemoveBody(mBody);
}

void Physics::Serialise(vlm::xml::Node* node) const {
  using vlm::XMLTools::SaveValue;
  const vlm::XMLTools::MemberWriter writer{this, node ? node->ToElement() : vlm::xml::Element()};
  if (!writer.element) return;
  const Body& body = *mBody;
  VisitPlainMembers(body, [&writer](const char* name, const auto& value) { SaveValue(writer, name, value); });
  SaveValue(writer, "Type", body.mShape, kShapeElement);
  WriteShapeMembers(writer, body);
  // Masks are written as category names, which only the manager knows.
  const PhysicsManager* manager = mrl::Services::Get<PhysicsManager>();
  if (!manager) return;
  for (const auto& [name, mask] : {std::pair{kCollideBits, body.mCollideBits}, {kCanCollideBits, body.mCanCollideBits}})
    SaveValue(writer, name, vlm::XMLTools::StringList::Split(manager->GetCollisionBitNames(mask)));
}

void Physics::Deserialise(const vlm::xml::Node* node) {
  using vlm::XMLTools::LoadValue;
  const vlm::XMLTools::MemberReader reader{this, node ? node->ToElement() : vlm::xml::Element()};
  if (!reader.element) return;
  // Lines about members that cannot be read name this object.
  const std::string description = DescribeForLog();
  const vlm::XMLTools::ReadSource source(description);
  Body& body = *mBody;
  VisitPlainMembers(body, [&reader](const char* name, auto& value) { LoadValue(reader, name, value); });
  LoadValue(reader, "Type", body.mShape, kShapeElement);
  if (body.mShape > BODY_SHAPE_PLANE)
    MRL_LOG(mrl::LOG_WARNING) << description << ": unknown collision shape " << body.mShape
                              << "; the body has no shape.";
  ReadShapeMembers(reader, body);
  ReadMaskMembers(reader.element, body);
}

std::string Physics::DescribeForLog() const {
  const std::string& file = vlm::XMLTools::ReadSource::Current();
  return (file.empty() ? std::string("XML") : file) + " (Physics of object " + mObject->GetName().GetText() + ")";
}

}  // namespace tvk::OC
