#pragma once
#include "AI/SenseSignal.h"
#include "mrl/GameComponent.h"

namespace tvk {

// Carries perception signals (sight, sound, damage) to the sensors that
// can perceive them.
// A shell for now: its behaviour arrives with the AI subsystem. Signals are
// already posted to it (AddSignal); until receivers exist it only counts
// them and keeps the last one.
class SenseManager : public mrl::GameComponent {
 public:
  explicit SenseManager(mrl::Game& game);
  ~SenseManager() override;

  void AddSignal(const SenseSignal& signal);

  size_t GetSignalCount() const { return mSignalCount; }
  const SenseSignal& GetLastSignal() const { return mLastSignal; }

 private:
  size_t mSignalCount = 0;
  SenseSignal mLastSignal;
};

}  // namespace tvk
