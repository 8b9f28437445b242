#include "Tools/ObjectSqWrapper.h"

#include <Bind/Bind.h>

#include "Tools/ScriptEngine.h"
#include "mrl/LogManager.h"
#include "mrl/ObjectManager.h"
#include "vlm/Xml/Document.h"
#include "vlm/Xml/Element.h"
#include "vlm/Xml/Exception.h"
#include "vlm/util/XMLObject.h"

namespace tvk {

namespace {

// Script instances keep plain pointers; the watcher marks them stale when the
// object manager starts destroying their object, so later calls through
// them are script errors instead of uses of freed memory.
class ObjectLifeWatcher {
 public:
  void Watch() {
    if (!mWatching) {
      mrl::ObjectManager::Instance().OnObjectDestroy.Add<ObjectLifeWatcher, &ObjectLifeWatcher::OnObjectDestroy>(
          this);
      mWatching = true;
    }
  }
  void Unwatch() {
    if (mWatching) {
      mrl::ObjectManager::Instance()
          .OnObjectDestroy.Remove<ObjectLifeWatcher, &ObjectLifeWatcher::OnObjectDestroy>(this);
      mWatching = false;
    }
  }

 private:
  void OnObjectDestroy(mrl::Object* object) {
    for (const mrl::ObjectComponent* component : object->GetComponents()) {
      bind::Forget(component);
    }
    bind::Forget(object);
  }

  bool mWatching = false;
};

ObjectLifeWatcher& Watcher() {
  static ObjectLifeWatcher watcher;
  return watcher;
}

}  // namespace

namespace ObjectScript {

bool RemoveComponent(mrl::Object& object, const std::string& typeName) {
  const mrl::Hash type(typeName);
  bind::Forget(object.GetComponents().Get(type));
  return object.GetComponents().Remove(type);
}

std::string GetName(const mrl::Object& object) { return object.GetName().GetText(); }

std::string GetResource(const mrl::Object& object) { return object.GetResource().GetText(); }

std::string FreeCloneName(const std::string& name) {
  const mrl::ObjectManager& objects = mrl::ObjectManager::Instance();
  if (objects.Get(mrl::Hash(name)) == nullptr) {
    return name;
  }
  for (unsigned suffix = 0;; ++suffix) {
    std::string candidate = name + "_" + std::to_string(suffix);
    if (objects.Get(mrl::Hash(candidate)) == nullptr) {
      return candidate;
    }
  }
}

mrl::Object* Clone(const mrl::Object& object) {
  vlm::xml::Document document;
  vlm::xml::Element element = document.AppendElement(vlm::XMLObject::sObjectTagName);
  const auto* serialisable = dynamic_cast<const vlm::XMLSerialisable*>(&object);
  try {
    if (!object.GetResource().IsEmpty()) {
      element.SetAttribute(vlm::XMLObject::sObjectResourceAttributeName, object.GetResource().GetText());
    }
    if (serialisable != nullptr) {
      serialisable->Serialise(&element);
    }
  } catch (const vlm::xml::Exception& error) {
    MRL_LOG(mrl::LOG_ERROR) << "Cannot copy the object " << object.GetName().GetText() << ": " << error.what();
    return nullptr;
  }

  mrl::ObjectManager& objects = mrl::ObjectManager::Instance();
  const std::string name = FreeCloneName(object.GetName().GetText());
  mrl::Object* clone = objects.CreateUninitialised<vlm::XMLObject>(mrl::Hash(name), object.GetResource());
  if (clone == nullptr) {
    return nullptr;
  }
  try {
    if (auto* target = dynamic_cast<vlm::XMLSerialisable*>(clone)) {
      target->Deserialise(&element);
    }
  } catch (const vlm::xml::Exception& error) {
    MRL_LOG(mrl::LOG_ERROR) << "Cannot copy the object " << object.GetName().GetText() << ": " << error.what();
  }
  objects.InitialiseObject(clone);
  return clone;
}

}  // namespace ObjectScript

void BindObjectClass(ScriptEngine& engine) {
  bind::Class<ObjectSqWrapper>(engine.GetNamespace("mrl"), "Object")
      .Func("remcomp", &ObjectScript::RemoveComponent)
      .Func("getname", &ObjectScript::GetName)
      .Func("getresource", &ObjectScript::GetResource)
      .Func("cloneobj", &ObjectScript::Clone);
  Watcher().Watch();
}

void UnwatchObjectDestruction() { Watcher().Unwatch(); }

}  // namespace tvk
