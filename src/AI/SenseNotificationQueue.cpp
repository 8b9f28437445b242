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

// One pass: the others close up in slot order and the heap is rebuilt from
// the bottom, so a receiver with many pending notifications leaves in time
// proportional to the queue, not to its square.
void SenseNotificationQueue::RemoveAllFor(const OC::Perception* receiver) {
  size_t kept = 1;
  for (size_t slot = 1; slot < mSlots.size(); ++slot) {
    if (mSlots[slot].receiver == receiver) continue;
    if (kept != slot) mSlots[kept] = std::move(mSlots[slot]);
    ++kept;
  }
  if (kept == mSlots.size()) return;
  mSlots.resize(kept);
  for (size_t slot = Size() / 2; slot >= 1; --slot) SiftDown(slot);
}

// Both sifts carry the record in hand and move the others into the hole it
// leaves: the same moves as swapping, at a third of the copies.
void SenseNotificationQueue::SiftUp(size_t slot) {
  if (slot <= 1 || !(mSlots[slot / 2].due > mSlots[slot].due)) return;
  SenseNotification moving = std::move(mSlots[slot]);
  while (slot > 1 && mSlots[slot / 2].due > moving.due) {
    mSlots[slot] = std::move(mSlots[slot / 2]);
    slot /= 2;
  }
  mSlots[slot] = std::move(moving);
}

// A child is picked when it is strictly earlier than the record (the left
// one first), the right one when strictly earlier than the one picked.
void SenseNotificationQueue::SiftDown(size_t slot) {
  size_t picked = EarlierChild(slot, mSlots[slot].due);
  if (picked == slot) return;
  SenseNotification moving = std::move(mSlots[slot]);
  while (picked != slot) {
    mSlots[slot] = std::move(mSlots[picked]);
    slot = picked;
    picked = EarlierChild(slot, moving.due);
  }
  mSlots[slot] = std::move(moving);
}

size_t SenseNotificationQueue::EarlierChild(size_t slot, double due) const {
  size_t picked = slot;
  double earliest = due;
  const size_t left = slot * 2;
  const size_t right = left + 1;
  if (left < mSlots.size() && mSlots[left].due < earliest) {
    picked = left;
    earliest = mSlots[left].due;
  }
  if (right < mSlots.size() && mSlots[right].due < earliest) picked = right;
  return picked;
}

}  // namespace tvk
