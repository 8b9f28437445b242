/*
 * Spawns an object at a scripted point when the step ends. TakeFreeName picks an unused name from
 * the resource id and the shared counter. The object is created uninitialised so its Transform can
 * be placed before initialising, and is then looked up again by name. It is raised by FindLift and
 * may be handed to the batch as its focus.
 */
#include "Core/ScriptedEvents/CreateObjectEvent.h"

#include "Core/ScriptEventBatch.h"
#include "Core/ScriptedEventSystem.h"
#include "ObjectComponents/Model.h"
#include "ObjectComponents/Physics.h"
#include "ObjectComponents/Transform.h"
#include "Physics/Body.h"
#include "mrl/ObjectManager.h"
#include "vlm/util/XMLObject.h"

namespace tvk::SE {

namespace {

// The gap left between an object and the point it stands on.
constexpr float kStandingGap = 0.01f;

}  // namespace

CreateObjectEvent::CreateObjectEvent(std::string resourceId, const mrl::Vector3<float>& position, bool makeFocus)
    : mMakeFocus(makeFocus), mResourceId(std::move(resourceId)), mPosition(position) {}

std::string CreateObjectEvent::TakeFreeName(const std::string& resourceId) {
  const mrl::ObjectManager& objects = mrl::ObjectManager::Instance();
  std::string name;
  // Each try uses up a number, even a taken one: with sObjectNumber at 3 and "crate3" existing,
  // the result is "crate4" and the counter ends at 5.
  do {
    name = resourceId + std::to_string(ScriptedEventSystem::sObjectNumber++);
  } while (objects.Get(mrl::Hash(name)));
  return name;
}

std::optional<float> CreateObjectEvent::FindLift(const mrl::Object& object) {
  const mrl::ObjectComponentTable& components = object.GetComponents();
  if (OC::Model* model = components.Get<OC::Model>()) {
    const BoundingBox box = model->GetWorldBoundingBox();
    // Half the world box height: a box from y 0 to 2 gives a lift of 1.
    return (box.mMax.y - box.mMin.y) * 0.5f;
  }
  const OC::Physics* physics = components.Get<OC::Physics>();
  const Body* body = physics ? physics->GetBody() : nullptr;
  if (!body) return std::nullopt;
  // Other body shapes give no lift, and the object stays centred on the point.
  if (body->mShape == BODY_SHAPE_SPHERE) return body->GetSphereRadius();
  if (body->mShape == BODY_SHAPE_BOX) return body->GetHalfBoxDimensions().y;
  return std::nullopt;
}

void CreateObjectEvent::End() {
  mrl::ObjectManager& objects = mrl::ObjectManager::Instance();
  const mrl::Hash name(TakeFreeName(mResourceId));
  // Created uninitialised so the position below is in place before initialising runs the object's
  // scripts.
  mrl::Object* object = objects.CreateUninitialised<vlm::XMLObject>(name, mrl::Hash(mResourceId));
  if (!object) return;
  if (OC::Transform* transform = object->GetComponents().Get<OC::Transform>()) transform->mPosition = mPosition;
  // Initialising runs the object's scripts, which may destroy it (or shut
  // this batch down): nothing is kept from before.
  ScriptEventBatch* batch = mBatch;
  // A failed initialise, or an object destroyed meanwhile, ends the step with nothing lifted or
  // focused.
  if (!objects.InitialiseObject(object) || !(object = FindLiveObject(name))) return;
  if (OC::Transform* transform = object->GetComponents().Get<OC::Transform>()) {
    if (const std::optional<float> lift = FindLift(*object)) transform->mPosition.y += *lift + kStandingGap;
  }
  // The focus still goes to the object when it has no Transform or no lift.
  if (mMakeFocus && !batch->IsShutDown()) batch->SetFocusObject(object);
}

const mrl::Hash& CreateObjectEvent::GetTypeName() const {
  static const mrl::Hash name("CreateObjectEvent");
  return name;
}

}  // namespace tvk::SE
