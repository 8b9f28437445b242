#pragma once
#include "ObjectComponents/MemberlessComponent.h"
#include "mrl/Types.h"

namespace tvk::OC {

// Destroys its own object when a level load or a checkpoint restore begins,
// so that the level or the state that follows starts without it. It carries
// no data; objects get it from their XML (no script accessors).
class KillOnReload final : public MemberlessComponent {
 public:
  using MemberlessComponent::MemberlessComponent;

  // Listens to the level manager's begin-load and the checkpoint system's
  // begin-restore events while initialised (each when its service exists).
  void Initialise() override;
  void Shutdown() override;

  void OnLevelReload(const char* levelName);
  void OnCheckpointReload(const char* levelName, mrl::Uint32 slot);

 private:
  void DestroyOwner();
};

}  // namespace tvk::OC
