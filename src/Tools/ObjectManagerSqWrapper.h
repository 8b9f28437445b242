#pragma once
#include <Squirrel/squirrel.h>

#include <string>

#include "mrl/Object.h"

namespace tvk {

// What scripts see of the object manager: the class "ObjectManager" in
// "mrl", whose one instance is the global "_objects". Every function
// forwards to mrl::ObjectManager and uses no state of its own. New objects
// are always "XMLObject"s; "create" puts them in the level (a Type_LevelObject
// tag, so a level unload destroys them and a level save writes them),
// "createnosave" also keeps them out of level and checkpoint files (a
// Type_Nosave tag), "createraw" adds no tag.
class ObjectManagerSqWrapper {
 public:
  static ObjectManagerSqWrapper& Instance();

  // Each gives the new, initialised object, or null when the object manager
  // makes none (an unknown name, one already taken) or the object does not
  // survive its own initialisation.
  static mrl::Object* Create(const std::string& name, const std::string& resourceId);
  static mrl::Object* CreateNoSave(const std::string& name, const std::string& resourceId);
  static mrl::Object* CreateRaw(const std::string& name, const std::string& resourceId);

  static mrl::Object* Get(const std::string& name);
  static void Destroy(const std::string& name);
  // The object that owns the scene's active camera; null without one.
  static mrl::Object* GetActiveCameraObject();
  // "isdestroying" with the Object instance as the argument after the
  // receiver; answers on instances the stale-instance guard refuses.
  static SQInteger IsDestroying(HSQUIRRELVM vm);

 private:
  enum class Tags { None, Level, LevelNoSave };
  static mrl::Object* CreateTagged(const std::string& name, const std::string& resourceId, Tags tags);
};

}  // namespace tvk
