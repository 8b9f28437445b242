#include "Tools/ObjectSqWrapper.h"

#include <Bind/Bind.h>

#include <cstddef>
#include <optional>
#include <string>

#include "Tools/ScriptEngine.h"
#include "mrl/LogManager.h"
#include "mrl/ObjectManager.h"
#include "vlm/Xml/Document.h"
#include "vlm/Xml/Element.h"
#include "vlm/Xml/Exception.h"
#include "vlm/util/XMLObject.h"

namespace tvk {

namespace {

// Script instances keep plain pointers. A destroyed object is shut down at
// once and freed when the running event walk ends: the watcher retires its
// instances at the first step, so that every later call through them, and
// through instances made of it meanwhile, is a script error, and forgets the
// object at the second, before its address can be reused.
class ObjectLifeWatcher {
 public:
  void Watch() {
    if (!mWatching) {
      mrl::ObjectManager& objects = mrl::ObjectManager::Instance();
      objects.OnObjectDestroy.Add<ObjectLifeWatcher, &ObjectLifeWatcher::OnObjectDestroy>(this);
      objects.OnObjectDelete.Add<ObjectLifeWatcher, &ObjectLifeWatcher::OnObjectDelete>(this);
      mWatching = true;
    }
  }
  void Unwatch() {
    if (mWatching) {
      mrl::ObjectManager& objects = mrl::ObjectManager::Instance();
      objects.OnObjectDestroy.Remove<ObjectLifeWatcher, &ObjectLifeWatcher::OnObjectDestroy>(this);
      objects.OnObjectDelete.Remove<ObjectLifeWatcher, &ObjectLifeWatcher::OnObjectDelete>(this);
      mWatching = false;
    }
  }

 private:
  void OnObjectDestroy(mrl::Object* object) {
    ForgetComponents(*object);
    bind::Retire(object);
  }
  void OnObjectDelete(mrl::Object* object) {
    ForgetComponents(*object);
    bind::Forget(object);
  }
  // Components keep no retired mark: one removed on its own would leave the
  // mark behind for whatever comes to live at its address.
  static void ForgetComponents(const mrl::Object& object) {
    for (const mrl::ObjectComponent* component : object.GetComponents()) {
      bind::Forget(component);
    }
  }

  bool mWatching = false;
};

// Enough candidates for a clone name to be free unless names share a hash.
std::size_t DefaultCloneCandidates() { return mrl::ObjectManager::Instance().GetObjectCount() + 1; }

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

std::optional<std::string> FreeCloneName(const std::string& name, std::size_t candidates) {
  const mrl::ObjectManager& objects = mrl::ObjectManager::Instance();
  if (objects.Get(mrl::Hash(name)) == nullptr) {
    return name;
  }
  for (std::size_t suffix = 0; suffix < candidates; ++suffix) {
    std::string candidate = name + "_" + std::to_string(suffix);
    if (objects.Get(mrl::Hash(candidate)) == nullptr) {
      return candidate;
    }
  }
  return std::nullopt;
}

mrl::Object* Clone(const mrl::Object& object) { return Clone(object, DefaultCloneCandidates()); }

mrl::Object* Clone(const mrl::Object& object, std::size_t candidates) {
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

  const std::optional<std::string> name = FreeCloneName(object.GetName().GetText(), candidates);
  if (!name) {
    MRL_LOG(mrl::LOG_ERROR) << "Cannot copy the object " << object.GetName().GetText() << ": all " << candidates
                            << " names of its copies are taken.";
    return nullptr;
  }
  mrl::ObjectManager& objects = mrl::ObjectManager::Instance();
  mrl::Object* clone = objects.CreateUninitialised<vlm::XMLObject>(mrl::Hash(*name), object.GetResource());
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
  // A clone destroyed by its own initialisation may be freed already.
  return objects.InitialiseObject(clone) ? clone : nullptr;
}

SQInteger IsDestroyingAt(HSQUIRRELVM vm, SQInteger index) {
  const bind::TypeInfo& objectType = bind::TypeOf<mrl::Object>();
  const bind::Box* box =
      bind::Instances::IsOf(vm, index, objectType, false) ? bind::Instances::BoxAt(vm, index) : nullptr;
  if (box == nullptr || box->magic != bind::Box::kMagic || box->object == nullptr) {
    return sq_throwerror(vm, "isdestroying needs an Object instance with a native object");
  }
  bool destroying = true;
  if (box->IsAlive()) {
    // Alive, but a destruction may be queued behind another one.
    const void* object = bind::Upcast(box->object, box->type, &objectType);
    destroying = object == nullptr || static_cast<const mrl::Object*>(object)->IsDestroying();
  }
  sq_pushbool(vm, destroying ? SQTrue : SQFalse);
  return 1;
}

}  // namespace ObjectScript

void BindObjectClass(ScriptEngine& engine) {
  bind::Class<ObjectSqWrapper>(engine.GetNamespace("mrl"), "Object")
      .Func("remcomp", &ObjectScript::RemoveComponent)
      .Func("getname", &ObjectScript::GetName)
      .Func("getresource", &ObjectScript::GetResource)
      .Func("cloneobj", [](const mrl::Object& object) { return ObjectScript::Clone(object); })
      .SquirrelFunc(
          "isdestroying", [](HSQUIRRELVM vm) { return ObjectScript::IsDestroyingAt(vm, 1); }, 1);
  Watcher().Watch();
}

void UnwatchObjectDestruction() { Watcher().Unwatch(); }

}  // namespace tvk
