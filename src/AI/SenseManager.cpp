#include "AI/SenseManager.h"

#include <algorithm>
#include <cmath>

#include "AI/Modality.h"
#include "ObjectComponents/Perception.h"
#include "mrl/GameTime.h"
#include "mrl/Object.h"
#include "mrl/ObjectManager.h"

namespace tvk {

namespace {

// A squared distance above this many squared ranges is surely out of range;
// closer ones are decided by the distance itself, so a receiver exactly at
// the range still perceives the signal however the squares round.
constexpr float kSquaredReachSlack = 1.0f + 1.0e-5f;

}  // namespace

SenseManager::SenseManager(mrl::Game& game) : mrl::GameComponent(game) {}

SenseManager::~SenseManager() = default;

void SenseManager::Update(const mrl::GameTime& gameTime) {
  mNow = gameTime.GetTotalSeconds();
  DeliverDue();
}

void SenseManager::Post(const Modality& modality, float strength, float rangeScale,
                        const mrl::Vector3<float>& position, int extra, const mrl::Object* source) {
  SenseSignal signal;
  signal.modality = &modality;
  signal.source = source;
  signal.extra = extra;
  signal.strength = strength;
  signal.intensity = strength;
  signal.range = modality.ScaledRange(rangeScale);
  signal.position = position;
  AddSignal(signal);
}

// The distance test comes first: it rejects most receivers and needs only
// their positions. Positions that are no number never pass it.
void SenseManager::AddSignal(const SenseSignal& posted) {
  ++mSignalCount;
  mLastSignal = posted;
  if (!posted.modality) return;
  SenseSignal signal = posted;
  // Delayed copies may outlive the source: they carry its name only.
  signal.source = nullptr;
  if (posted.source) signal.sourceName = posted.source->GetName();
  const mrl::Uint32 sourceName = posted.source ? signal.sourceName.GetValue() : 0;
  const float reachSquared = signal.range * signal.range * kSquaredReachSlack;
  for (const Receiver& receiver : mReceivers) {
    if (!receiver.perception || !receiver.position) continue;
    const float distanceSquared = (*receiver.position - signal.position).LengthSquared();
    if (!(distanceSquared <= reachSquared)) continue;
    const float distance = std::sqrt(distanceSquared);
    if (distance > signal.range) continue;
    if (posted.source && receiver.perception->mObject->GetName().GetValue() == sourceName) continue;
    Schedule(signal, receiver, distance);
  }
  DeliverDue();
}

void SenseManager::Schedule(SenseSignal& signal, const Receiver& receiver, float distance) {
  const Modality& modality = *signal.modality;
  if (!receiver.perception->HasSensorFor(modality)) return;
  signal.intensity = signal.strength * std::pow(modality.GetAttenuation(), distance);
  if (!modality.Accepts(signal, *receiver.perception)) return;
  mQueue.Push({receiver.perception, mNow + static_cast<double>(distance) * modality.GetDelayPerDistance(), signal});
}

void SenseManager::DeliverDue() {
  if (mQueue.IsEmpty() || mQueue.Top().due > mNow) return;
  const mrl::ObjectManager::EventWalkScope walk;
  // The top is read again after each delivery: the receiver's scripts may
  // have posted, removed or delivered notifications meanwhile.
  while (!mQueue.IsEmpty() && mQueue.Top().due <= mNow) {
    const SenseNotification notification = mQueue.PopTop();
    notification.receiver->Deliver(notification.signal);
  }
}

void SenseManager::AddReceiver(OC::Perception* perception, const mrl::Vector3<float>* position) {
  mReceivers.push_back({perception, position});
}

void SenseManager::RemoveReceiver(const OC::Perception* perception) {
  mQueue.RemoveIf([perception](const SenseNotification& pending) { return pending.receiver == perception; });
  const auto found = std::find_if(mReceivers.begin(), mReceivers.end(),
                                  [perception](const Receiver& receiver) { return receiver.perception == perception; });
  if (found != mReceivers.end()) mReceivers.erase(found);
}

void SenseManager::ForgetReceiverPosition(const OC::Perception* perception) {
  for (Receiver& receiver : mReceivers)
    if (receiver.perception == perception) receiver.position = nullptr;
}

}  // namespace tvk
