#pragma once
#include "ObjectComponents/TypeTag.h"

namespace tvk::OC {

// Marks an object whose state checkpoints keep: while initialised it is
// registered with the checkpoint system, which writes its object into each
// checkpoint (while mSaveEnabled is set and the object has no Type_Nosave);
// restoring a checkpoint that holds the object destroys it and builds it
// again from the file.
class Type_Checkpointable final : public TypeTag<Type_Checkpointable> {
 public:
  using TypeTag::TypeTag;

  void Initialise() override;
  void Shutdown() override;

  bool mSaveEnabled = true;
};

}  // namespace tvk::OC
