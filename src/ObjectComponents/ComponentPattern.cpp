/*
 * Non-template helpers behind the component start-up templates: creating type groups, the shared
 * "removecmp" binding, type-group membership by object name, component files without members, and
 * the lookup of a required Transform.
 */
#include "ObjectComponents/ComponentPattern.h"

#include "ObjectComponents/Transform.h"
#include "mrl/LogManager.h"
#include "mrl/ObjectManager.h"
#include "vlm/util/XMLObject.h"
#include "vlm/util/XMLTools.h"

namespace tvk::OC {

void CreateTypeGroup(const mrl::Hash& type) { mrl::ObjectManager::Instance().GetGroups().Create(type); }

void BindRemoveComponentMethod(bind::Class<ObjectSqWrapper>& objectClass) {
  // The object class's own "remcomp" also marks the script instances of the
  // removed component stale.
  objectClass.Func("removecmp", [](mrl::Object& object, const std::string& typeName) {
    // Forwards the type name unchanged to ObjectScript::RemoveComponent.
    ObjectScript::RemoveComponent(object, typeName);
  });
}

void JoinTypeGroup(const mrl::Hash& type, const mrl::ObjectComponent& component) {
  // Without the group, the name is not recorded anywhere and nothing is logged.
  if (mrl::ObjectNameList* group = mrl::ObjectManager::Instance().GetGroups().Get(type))
    group->Add(component.mObject->GetName());
}

void LeaveTypeGroup(const mrl::Hash& type, const mrl::ObjectComponent& component) {
  if (mrl::ObjectNameList* group = mrl::ObjectManager::Instance().GetGroups().Get(type))
    group->Remove(component.mObject->GetName());
}

bool SaveEmptyComponentFile(const mrl::FileInfo& file) {
  // The writer callback adds nothing, so the file holds only the component element; the save's
  // result is returned.
  return vlm::XMLTools::SaveToFile(vlm::XMLObject::sComponentTagName, file.GetPath(), [](vlm::xml::Element&) {});
}

bool LoadEmptyComponentFile(const mrl::FileInfo& file) {
  // The reader callback ignores the element, so the result reflects only whether the file loads.
  return vlm::XMLTools::LoadFromFile(vlm::XMLObject::sComponentTagName, file.GetPath(),
                                     [](const vlm::xml::Element&) {});
}

Transform* FindRequiredTransform(const mrl::ObjectComponent& component) {
  Transform* transform = component.mObject->GetComponents().Get<Transform>();
  if (!transform)
    MRL_LOG(mrl::LOG_ERROR) << "Object " << component.mObject->GetName().GetText() << ": its "
                            << component.GetType().GetText()
                            << " component needs a Transform component and does nothing without one.";
  return transform;
}

}  // namespace tvk::OC
