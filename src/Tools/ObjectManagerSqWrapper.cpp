/*
 * Implements the script object manager: a single static instance whose functions hash names and
 * resource ids and forward to mrl::ObjectManager. The three create variants share CreateTagged,
 * which makes an uninitialised XMLObject, adds the tags its variant asks for, and only then
 * initialises it, so the tags exist before any component starts. Registration binds the statics
 * through lambdas that ignore the instance, and binds "isdestroying" as a raw VM function.
 */
#include "Tools/ObjectManagerSqWrapper.h"

#include <Bind/Bind.h>

#include "Graphics/SceneManager.h"
#include "ObjectComponents/Type_Camera.h"
#include "ObjectComponents/Type_LevelObject.h"
#include "ObjectComponents/Type_Nosave.h"
#include "Tools/ObjectSqWrapper.h"
#include "Tools/ScriptEngine.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"
#include "vlm/util/XMLObject.h"

namespace tvk {

ObjectManagerSqWrapper& ObjectManagerSqWrapper::Instance() {
  static ObjectManagerSqWrapper sInstance;
  return sInstance;
}

mrl::Object* ObjectManagerSqWrapper::Create(const std::string& name, const std::string& resourceId) {
  return CreateTagged(name, resourceId, Tags::Level);
}

mrl::Object* ObjectManagerSqWrapper::CreateNoSave(const std::string& name, const std::string& resourceId) {
  return CreateTagged(name, resourceId, Tags::LevelNoSave);
}

mrl::Object* ObjectManagerSqWrapper::CreateRaw(const std::string& name, const std::string& resourceId) {
  return CreateTagged(name, resourceId, Tags::None);
}

mrl::Object* ObjectManagerSqWrapper::CreateTagged(const std::string& name, const std::string& resourceId,
                                                  Tags tags) {
  mrl::ObjectManager& objects = mrl::ObjectManager::Instance();
  // Creating the object uninitialised leaves room to add components before InitialiseObject runs
  // them; a null result ends the call before anything is tagged.
  mrl::Object* object = objects.CreateUninitialised<vlm::XMLObject>(mrl::Hash(name), mrl::Hash(resourceId));
  if (object == nullptr) {
    return nullptr;
  }
  mrl::ObjectComponentTable& components = object->GetComponents();
  // The template may carry the tags already; a second one would be refused
  // with an error line.
  if (tags == Tags::LevelNoSave && components.Get<OC::Type_Nosave>() == nullptr) {
    components.Add<OC::Type_Nosave>();
  }
  if (tags != Tags::None && components.Get<OC::Type_LevelObject>() == nullptr) {
    components.Add<OC::Type_LevelObject>();
  }
  // A component may destroy its own object while it initialises; outside an
  // event walk the object is then already freed, and is not handed out.
  return objects.InitialiseObject(object) ? object : nullptr;
}

// Get and Destroy hash the name the same way creation does, so a lookup finds an object by the
// name it was created with.
mrl::Object* ObjectManagerSqWrapper::Get(const std::string& name) {
  return mrl::ObjectManager::Instance().Get(mrl::Hash(name));
}

void ObjectManagerSqWrapper::Destroy(const std::string& name) {
  mrl::ObjectManager::Instance().Destroy(mrl::Hash(name));
}

mrl::Object* ObjectManagerSqWrapper::GetActiveCameraObject() {
  const SceneManager* scene = mrl::Services::Get<SceneManager>();
  // A missing scene service and a scene without an active camera both yield null.
  const OC::Type_Camera* camera = scene != nullptr ? scene->GetActiveCamera() : nullptr;
  return camera != nullptr ? camera->GetObject() : nullptr;
}

// The Object method passes index 1; here the receiver is the manager, so the object sits one slot
// further.
SQInteger ObjectManagerSqWrapper::IsDestroying(HSQUIRRELVM vm) { return ObjectScript::IsDestroyingAt(vm, 2); }

namespace {

using Wrapper = ObjectManagerSqWrapper;

void BindObjectManager() {
  // The lambdas take the Wrapper only because a script method needs a receiver; the static
  // functions they call ignore it.
  bind::Class<Wrapper>(CreateScriptEngine().GetNamespace("mrl"), "ObjectManager")
      .Func("create", [](Wrapper&, const std::string& name, const std::string& id) { return Wrapper::Create(name, id); })
      .Func("createnosave",
            [](Wrapper&, const std::string& name, const std::string& id) { return Wrapper::CreateNoSave(name, id); })
      .Func("createraw",
            [](Wrapper&, const std::string& name, const std::string& id) { return Wrapper::CreateRaw(name, id); })
      .Func("get", [](Wrapper&, const std::string& name) { return Wrapper::Get(name); })
      .Func("destroy", [](Wrapper&, const std::string& name) { Wrapper::Destroy(name); })
      .Func("getactivecamobj", [](Wrapper&) { return Wrapper::GetActiveCameraObject(); })
      .SquirrelFunc("isdestroying", &Wrapper::IsDestroying, 2);
}

// Registration runs once, during static initialisation of this file.
[[maybe_unused]] const bool sObjectManagerBound = [] {
  BindObjectManager();
  return true;
}();

}  // namespace

}  // namespace tvk
