/*
 * Gives an object two unit type strings and makes them visible elsewhere. Static registrars, built
 * at program start, add the component type, its object group, its accessors and a script class.
 * Initialise and Shutdown add the component to its type group and remove it. Serialise and
 * Deserialise chain both fields through one writer or reader.
 */
#include "ObjectComponents/Type_Unit.h"

#include "ObjectComponents/ComponentPattern.h"
#include "vlm/util/XMLTools.h"

namespace tvk::OC {

namespace {

void BindUnitMembers(bind::Class<Type_Unit, mrl::ObjectComponent>& scriptClass) {
  // Each script function returns the identifier as a std::string value, deduced from the lambda,
  // so scripts cannot change the component's field through it.
  scriptClass.Func("getunittype", [](const Type_Unit& unit) { return unit.mUnitTypeID; })
      .Func("getunittype2", [](const Type_Unit& unit) { return unit.mUnitTypeID2; });
}

const ComponentRegistrar<Type_Unit> sRegistrar;
const ObjectGroupRegistrar<Type_Unit> sGroup;
const ComponentAccessorBinding<Type_Unit> sAccessors;
const ScriptClassBinding<Type_Unit> sScriptClass(&BindUnitMembers);

}  // namespace

Type_Unit::Type_Unit(mrl::Object& owner) : MemberComponent(owner) {}

Type_Unit::~Type_Unit() = default;

void Type_Unit::Initialise() { JoinTypeGroup(mrl::ComponentType<Type_Unit>(), *this); }

void Type_Unit::Shutdown() { LeaveTypeGroup(mrl::ComponentType<Type_Unit>(), *this); }

void Type_Unit::Serialise(vlm::xml::Node* node) const {
  using namespace vlm::XMLTools;
  // A null node gives an empty Element, which the writer is given in place of a node.
  const MemberWriter writer{this, node ? node->ToElement() : vlm::xml::Element()};
  SaveValue(SaveValue(writer, "UnitTypeID", mUnitTypeID), "UnitTypeID2", mUnitTypeID2);
}

void Type_Unit::Deserialise(const vlm::xml::Node* node) {
  using namespace vlm::XMLTools;
  const MemberReader reader{this, node ? node->ToElement() : vlm::xml::Element()};
  LoadValue(LoadValue(reader, "UnitTypeID", mUnitTypeID), "UnitTypeID2", mUnitTypeID2);
}

}  // namespace tvk::OC
