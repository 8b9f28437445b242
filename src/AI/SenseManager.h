#pragma once
#include <cstddef>
#include <vector>

#include "AI/SenseNotificationQueue.h"
#include "AI/SenseSignal.h"
#include "mrl/GameComponent.h"
#include "mrl/Vector3.h"

namespace mrl {
class Object;
}

namespace tvk {

class Modality;

namespace OC {
class Perception;
}

// Carries perception signals to the Perception components that perceive
// them. A signal reaches every receiver within its range whose object is not
// named like the signal's source, weakened by the modality's attenuation per
// unit of distance and, when the receiver's sensor for the modality detects
// it, is delivered after the modality's delay per unit of distance. Pending
// notifications wait in a queue by due time; each update delivers the ones
// that have fallen due, and a signal without delay is delivered before
// AddSignal returns.
//
// Deliveries run scripts, which may post signals, add and remove receivers
// and destroy objects: every delivery walk is an object-manager event walk,
// a notification leaves the queue before it is handed over (so it is never
// handed over twice), and a receiver that leaves takes its pending
// notifications with it.
class SenseManager : public mrl::GameComponent {
 public:
  // A Perception component and the position it perceives from (its
  // Transform's position, read at each signal); null when it has none.
  struct Receiver {
    OC::Perception* perception = nullptr;
    const mrl::Vector3<float>* position = nullptr;
  };

  explicit SenseManager(mrl::Game& game);
  ~SenseManager() override;

  // now := the frame's total time; then the due notifications are delivered.
  void Update(const mrl::GameTime& gameTime) override;

  // Schedules the signal for every receiver that perceives it, then delivers
  // what is due. A signal without modality reaches no one.
  void AddSignal(const SenseSignal& signal);
  // Builds a signal of the modality (intensity = strength, range = the
  // modality's range for the scale) and adds it.
  void Post(const Modality& modality, float strength, float rangeScale, const mrl::Vector3<float>& position,
            int extra, const mrl::Object* source);
  // Hands every notification due by now to its receiver, earliest first.
  void DeliverDue();

  void AddReceiver(OC::Perception* perception, const mrl::Vector3<float>* position);
  // Drops the receiver's pending notifications, then the receiver.
  void RemoveReceiver(const OC::Perception* perception);
  // The receiver stays, with no position: it perceives no new signal.
  void ForgetReceiverPosition(const OC::Perception* perception);

  double GetNow() const { return mNow; }
  const SenseNotificationQueue& GetQueue() const { return mQueue; }
  const std::vector<Receiver>& GetReceivers() const { return mReceivers; }
  // How many signals were posted, and the last one as posted.
  size_t GetSignalCount() const { return mSignalCount; }
  const SenseSignal& GetLastSignal() const { return mLastSignal; }

 private:
  void Schedule(SenseSignal& signal, const Receiver& receiver, float distance);

  double mNow = 0.0;
  SenseNotificationQueue mQueue;
  std::vector<Receiver> mReceivers;
  size_t mSignalCount = 0;
  SenseSignal mLastSignal;
};

}  // namespace tvk
