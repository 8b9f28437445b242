#pragma once
// A patrol mover for tests: any object, and a record of the route switches
// the transition steps hand it.
#include <memory>
#include <string>
#include <vector>

#include "AI/PatrolEvent.h"
#include "AI/PatrolMover.h"
#include "mrl/Object.h"

namespace tvk::test {

class TestMover final : public PatrolMover {
 public:
  struct Switch {
    std::string name;
    mrl::Uint32 index = 0;
    mrl::Uint32 direction = 0;
    bool operator==(const Switch&) const = default;
  };

  explicit TestMover(mrl::Object& object) : mObject(object) {}
  mrl::Object& GetMoverObject() override { return mObject; }
  void RequestTransition(const std::string& name, mrl::Uint32 index, mrl::Uint32 direction) override {
    mSwitches.push_back({name, index, direction});
  }

  std::vector<Switch> mSwitches;

 private:
  mrl::Object& mObject;
};

// A step that starts whenever its gates pass, runs for a given number of
// updates and counts its destructions in a shared counter.
class CountingStep final : public PatrolEvent {
 public:
  explicit CountingStep(int* destroyed = nullptr, mrl::Uint32 updates = 1)
      : PatrolEvent(nullptr), mDestroyed(destroyed), mUpdates(updates) {}
  ~CountingStep() override {
    if (mDestroyed) ++*mDestroyed;
  }
  std::unique_ptr<PatrolEvent> Clone() const override { return std::make_unique<CountingStep>(*this); }
  const char* GetKindName() const override { return "Counting"; }
  mrl::Uint32 Update(double, PatrolMover&) override { return ++mUpdated >= mUpdates ? kDone : kRunning; }
  void Stop(PatrolMover&) override { mUpdated = 0; }
  CountingStep(const CountingStep&) = default;

 private:
  int* mDestroyed;
  mrl::Uint32 mUpdates;
  mrl::Uint32 mUpdated = 0;
};

// Which of `count` start attempts started the step: "1" for a start, "0"
// for a pass; every started step is stopped again.
inline std::string Arrivals(PatrolEvent& step, PatrolMover& mover, int count) {
  std::string started;
  for (int arrival = 0; arrival < count; ++arrival) {
    const bool ran = step.Start(mover);
    started += ran ? '1' : '0';
    if (ran) step.Stop(mover);
  }
  return started;
}

}  // namespace tvk::test
