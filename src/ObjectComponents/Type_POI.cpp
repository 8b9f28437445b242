/*
 * Registers the point-of-interest component with its group, accessors and script members, and
 * keeps the type hash in step with the type name. The hash is computed at Initialise for a
 * non-empty name and at every SetType; only the name is written to XML.
 */
#include "ObjectComponents/Type_POI.h"

#include "ObjectComponents/ComponentPattern.h"
#include "mrl/Hash.h"
#include "vlm/util/XMLTools.h"

namespace tvk::OC {

namespace {

void BindPOIMembers(bind::Class<Type_POI, mrl::ObjectComponent>& scriptClass) {
  // Script integers are signed: hashes from 2^31 up come out negative.
  scriptClass.Func("gettypehash", [](const Type_POI& poi) { return static_cast<mrl::Int32>(poi.GetTypeHash()); })
      .Func("gettype", [](const Type_POI& poi) { return poi.GetType(); })
      .Func("settype", [](Type_POI& poi, const std::string& type) { poi.SetType(type); });
}

const ComponentRegistrar<Type_POI> sRegistrar;
const ObjectGroupRegistrar<Type_POI> sGroup;
const ComponentAccessorBinding<Type_POI> sAccessors;
const ScriptClassBinding<Type_POI> sScriptClass(&BindPOIMembers);

// Hashes the name's bytes by the string's size, so the result does not depend on a terminating
// zero.
mrl::Uint32 HashOf(const std::string& text) { return mrl::HashFunction<0>::Generate(text.data(), text.size()); }

}  // namespace

Type_POI::Type_POI(mrl::Object& owner) : MemberComponent(owner) {}

Type_POI::~Type_POI() = default;

void Type_POI::Initialise() {
  JoinTypeGroup(mrl::ComponentType<Type_POI>(), *this);
  // An empty type keeps whatever hash was there: 0 from construction, or the one from the last
  // SetType.
  if (!mType.empty()) mTypeHash = HashOf(mType);
}

void Type_POI::Shutdown() { LeaveTypeGroup(mrl::ComponentType<Type_POI>(), *this); }

mrl::Uint32 Type_POI::SetType(const std::string& type) {
  mType = type;
  mTypeHash = HashOf(mType);
  return mTypeHash;
}

void Type_POI::Serialise(vlm::xml::Node* node) const {
  using namespace vlm::XMLTools;
  SaveValue(MemberWriter{this, node ? node->ToElement() : vlm::xml::Element()}, "Type", mType);
}

void Type_POI::Deserialise(const vlm::xml::Node* node) {
  using namespace vlm::XMLTools;
  LoadValue(MemberReader{this, node ? node->ToElement() : vlm::xml::Element()}, "Type", mType);
}

}  // namespace tvk::OC
