#pragma once
#include "mrl/GameComponent.h"
#include "mrl/Hash.h"

namespace tvk {

class Script;

// Owns every script kept loaded, by resource id or path, and runs one-off
// script text.
// A shell for now: loading and running arrive with the script host, so no
// script loads yet and callers go on without one.
class ScriptManager : public mrl::GameComponent {
 public:
  explicit ScriptManager(mrl::Game& game);
  ~ScriptManager() override;

  // The script of a resource id, loaded on first request; null when it
  // cannot be loaded (always, until there is a script host).
  Script* Load(const mrl::Hash& resourceId);
  // Deletes a kept script; an id that is not kept is ignored.
  void Unload(const mrl::Hash& resourceId);
};

}  // namespace tvk
