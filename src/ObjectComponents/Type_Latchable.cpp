/*
 * Registers the latchable component with its group, accessors and script members, and hands each
 * initialised latchable to the latching system until Shutdown. Local points become world points
 * through the Transform looked up on each call. One member list drives both XML writing and
 * reading, so their names and order always match.
 */
#include "ObjectComponents/Type_Latchable.h"

#include "Core/LatchingSystem.h"
#include "ObjectComponents/ComponentPattern.h"
#include "ObjectComponents/Transform.h"
#include "mrl/Services.h"
#include "vlm/util/XMLTools.h"

namespace tvk::OC {

namespace {

mrl::Object* ScriptObject(const Type_Latchable& latchable) { return latchable.mObject; }

void BindLatchableMembers(bind::Class<Type_Latchable, mrl::ObjectComponent>& scriptClass) {
  // "getlatchtype" and the "type" getter read the same field; the "type" setter casts the script
  // integer straight to LatchType. "getlatchptrel" uses a lambda whose deduced return type returns
  // the local point by value.
  scriptClass.Var("active", &Type_Latchable::mActive)
      .Var("returnable", &Type_Latchable::mReturn)
      .Func("getlatchpt", &Type_Latchable::GetLatchPoint)
      .Func("getlatchptrel", [](const Type_Latchable& latchable) { return latchable.GetLatchPointLocal(); })
      .Func("getlatchtype", [](const Type_Latchable& latchable) { return static_cast<mrl::Int32>(latchable.mLatchType); })
      .Func("getobject", &ScriptObject)
      .Prop(
          "type", [](const Type_Latchable& latchable) { return static_cast<mrl::Int32>(latchable.GetLatchType()); },
          [](Type_Latchable& latchable, mrl::Int32 type) { latchable.SetLatchType(static_cast<LatchType>(type)); })
      .Const("NORMAL", static_cast<mrl::Int32>(NORMAL))
      .Const("LEVERAGE", static_cast<mrl::Int32>(LEVERAGE))
      .Const("CONVERTED", static_cast<mrl::Int32>(CONVERTED))
      .Const("PERISHABLE", static_cast<mrl::Int32>(PERISHABLE));
}

const ComponentRegistrar<Type_Latchable> sRegistrar;
const ObjectGroupRegistrar<Type_Latchable> sGroup;
const ComponentAccessorBinding<Type_Latchable> sAccessors;
const ScriptClassBinding<Type_Latchable> sScriptClass(&BindLatchableMembers);

// The XML members in file order, for writing and reading alike.
template <class Latchable, class Visitor>
void VisitMembers(Latchable& latchable, Visitor visit) {
  visit("Active", latchable.mActive);
  visit("Return", latchable.mReturn);
  visit("ClickBox", latchable.mClickBox);
  visit("ClickPoint", latchable.mClickPoint);
  visit("LatchPoint", latchable.mLatchPoint);
  // LatchType is read and written through the EnumMember traits declared in the header.
  visit("LatchType", latchable.mLatchType);
}

}  // namespace

Type_Latchable::Type_Latchable(mrl::Object& owner) : MemberComponent(owner) {}

Type_Latchable::~Type_Latchable() = default;

void Type_Latchable::Initialise() {
  JoinTypeGroup(mrl::ComponentType<Type_Latchable>(), *this);
  // Without a LatchingSystem service the latchable is only in the group; Shutdown looks the
  // service up again.
  if (LatchingSystem* latching = mrl::Services::Get<LatchingSystem>()) latching->AddLatchable(this);
  // Logs a missing Transform once; the positions look it up on each use.
  FindRequiredTransform(*this);
}

void Type_Latchable::Shutdown() {
  if (LatchingSystem* latching = mrl::Services::Get<LatchingSystem>()) latching->RemoveLatchable(this);
  // The reverse of Initialise: the latching system first, then the group.
  LeaveTypeGroup(mrl::ComponentType<Type_Latchable>(), *this);
}

mrl::Vector3<float> Type_Latchable::ToWorld(const mrl::Vector3<float>& local) const {
  const Transform* transform = mObject->GetComponents().Get<Transform>();
  if (!transform) return local;
  // The axes are recomputed from the stored orientation on every call.
  const Transform::Axes axes = Transform::GetAxes(transform->mOrientation);
  // Example: a Transform at (5, 0, 2) with unit axes and local (1, 0, 3) gives (6, 0, 5); the
  // orientation only turns the point and nothing scales it.
  return transform->mPosition + axes.x * local.x + axes.y * local.y + axes.z * local.z;
}

mrl::Vector3<float> Type_Latchable::GetLatchPoint() const { return ToWorld(mLatchPoint); }

mrl::Vector3<float> Type_Latchable::GetClickPoint() const { return ToWorld(mClickPoint); }

void Type_Latchable::Serialise(vlm::xml::Node* node) const {
  // A null node is passed on as an empty Element.
  const vlm::XMLTools::MemberWriter writer{this, node ? node->ToElement() : vlm::xml::Element()};
  VisitMembers(*this, [&writer](const char* name, const auto& member) { vlm::XMLTools::SaveValue(writer, name, member); });
}

void Type_Latchable::Deserialise(const vlm::xml::Node* node) {
  const vlm::XMLTools::MemberReader reader{this, node ? node->ToElement() : vlm::xml::Element()};
  VisitMembers(*this, [&reader](const char* name, auto& member) { vlm::XMLTools::LoadValue(reader, name, member); });
}

}  // namespace tvk::OC
