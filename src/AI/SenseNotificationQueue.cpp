#include "AI/SenseNotificationQueue.h"

#include <utility>

namespace tvk {

SenseNotificationQueue::SenseNotificationQueue() : mSlots(1) {}

void SenseNotificationQueue::Push(SenseNotification notification) {
  mSlots.push_back(std::move(notification));
  SiftUp(mSlots.size() - 1);
}

SenseNotification SenseNotificationQueue::PopTop() {
  SenseNotification top = std::move(mSlots[1]);
  RemoveAt(1);
  return top;
}

// The record moved into the slot may be earlier than the slot's parent when
// the slot is not the top, so it may have to rise as well as sink: sinking
// alone would leave a due notification hidden under a later one.
void SenseNotificationQueue::RemoveAt(size_t slot) {
  if (slot == 0 || slot >= mSlots.size()) return;
  const size_t last = mSlots.size() - 1;
  if (slot != last) mSlots[slot] = std::move(mSlots[last]);
  mSlots.pop_back();
  if (slot >= mSlots.size()) return;
  SiftDown(slot);
  SiftUp(slot);
}

// One scan after another from the first slot, as a removal reorders the
// slots behind it.
void SenseNotificationQueue::RemoveAllFor(const OC::Perception* receiver) {
  for (size_t slot = 1; slot < mSlots.size();) {
    if (mSlots[slot].receiver != receiver) {
      ++slot;
      continue;
    }
    RemoveAt(slot);
    slot = 1;
  }
}

void SenseNotificationQueue::SiftUp(size_t slot) {
  while (slot > 1 && mSlots[slot / 2].due > mSlots[slot].due) {
    Swap(slot, slot / 2);
    slot /= 2;
  }
}

void SenseNotificationQueue::SiftDown(size_t slot) {
  for (;;) {
    size_t picked = slot;
    const size_t left = slot * 2;
    const size_t right = left + 1;
    if (left < mSlots.size() && mSlots[left].due < mSlots[picked].due) picked = left;
    if (right < mSlots.size() && mSlots[right].due < mSlots[picked].due) picked = right;
    if (picked == slot) return;
    Swap(slot, picked);
    slot = picked;
  }
}

void SenseNotificationQueue::Swap(size_t first, size_t second) { std::swap(mSlots[first], mSlots[second]); }

}  // namespace tvk
