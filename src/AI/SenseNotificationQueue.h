#pragma once
#include <cstddef>
#include <vector>

#include "AI/SenseNotification.h"

namespace tvk {

// The sense manager's pending notifications: a binary heap by due time,
// earliest on top, stored 1-based (slot 0 holds a zero-filled placeholder).
// Moves go only across strictly different due times, so notifications due
// at the same time come out in heap order, not necessarily in posting order.
class SenseNotificationQueue {
 public:
  SenseNotificationQueue();

  bool IsEmpty() const { return mSlots.size() == 1; }
  size_t Size() const { return mSlots.size() - 1; }
  // Slots 1 to Size().
  const SenseNotification& At(size_t slot) const { return mSlots[slot]; }
  const SenseNotification& Top() const { return mSlots[1]; }

  void Push(SenseNotification notification);
  // Takes the top out and hands it back. The queue must not be empty.
  SenseNotification PopTop();
  // Takes the notification of a slot out: the last one moves into its place.
  void RemoveAt(size_t slot);
  // Takes out every notification for the receiver.
  void RemoveAllFor(const OC::Perception* receiver);

 private:
  void SiftUp(size_t slot);
  void SiftDown(size_t slot);
  // The child of the slot that a record due then moves down to; the slot
  // itself when none is strictly earlier.
  size_t EarlierChild(size_t slot, double due) const;

  std::vector<SenseNotification> mSlots;
};

}  // namespace tvk
