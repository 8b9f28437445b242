#pragma once
#include <unordered_set>

#include "mrl/GameComponent.h"

namespace tvk {

namespace OC {
class Type_Latchable;
}

// Finds, every frame, the latchable object under the mouse pointer.
// For now it keeps the latchables (each joins while it is initialised) and
// the two candidates of its pick; the picking arrives with the latching
// subsystem.
class LatchingSystem : public mrl::GameComponent {
 public:
  explicit LatchingSystem(mrl::Game& game);
  ~LatchingSystem() override;

  void AddLatchable(OC::Type_Latchable* latchable);
  // Takes the latchable out and clears each candidate that is this one, so
  // no pick keeps a latchable that has gone.
  void RemoveLatchable(OC::Type_Latchable* latchable);

  const std::unordered_set<OC::Type_Latchable*>& GetLatchables() const { return mLatchables; }

  // The best latch candidate, and the nearest latchable the last pick hit.
  OC::Type_Latchable* mLatchCandidate = nullptr;
  OC::Type_Latchable* mNearestHit = nullptr;

 private:
  std::unordered_set<OC::Type_Latchable*> mLatchables;
};

}  // namespace tvk
