#pragma once
#include "ObjectComponents/MemberlessComponent.h"

namespace tvk::OC {

// Marks an object that belongs to the loaded level: level unload destroys
// every object of the group "Type_LevelObject", and level save writes them.
// The object is in the group from the component's creation to its
// destruction, whether or not it was ever initialised. Reached only by the
// game's own code (no script accessors).
class Type_LevelObject final : public MemberlessComponent {
 public:
  explicit Type_LevelObject(mrl::Object& owner);
  ~Type_LevelObject() override;

  void Initialise() override {}
  void Shutdown() override {}
};

}  // namespace tvk::OC
