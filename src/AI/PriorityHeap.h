#pragma once
#include <cstddef>
#include <utility>
#include <vector>

namespace tvk {

// A 1-based binary heap of entries (values or pointers) whose slot 0 holds
// a default-made placeholder; empty when only the placeholder is left. The
// path manager's request queue and search lists and the sense manager's
// notifications all keep their order here.
//
// Order::Before(a, b) is strict: equal entries never move past each other,
// so the order of ties is the heap's own. Order::Place(entry, slot) hears
// where every entry comes to rest (slot 0: it left the heap), so an owner
// can find its entry again by slot.
//
// An entry that is taken out of the middle is replaced by the last one,
// which may belong above the hole as well as below it: every removal lets
// it rise and then sink, so the top is always the first entry in order.
template <class Entry, class Order>
class PriorityHeap {
 public:
  PriorityHeap() : mSlots(1) {}

  bool IsEmpty() const { return mSlots.size() == 1; }
  size_t Size() const { return mSlots.size() - 1; }
  // True for slots 1 to Size().
  bool HoldsSlot(size_t slot) const { return slot > 0 && slot < mSlots.size(); }
  // Slots 1 to Size() only.
  const Entry& At(size_t slot) const { return mSlots[slot]; }
  // The heap must not be empty.
  const Entry& Top() const { return mSlots[1]; }

  void Push(Entry entry) {
    mSlots.push_back(std::move(entry));
    Order::Place(mSlots.back(), mSlots.size() - 1);
    SiftUp(mSlots.size() - 1);
  }

  // Takes the top out and hands it back. The heap must not be empty.
  Entry PopTop() {
    Order::Place(mSlots[1], 0);
    Entry top = std::move(mSlots[1]);
    CloseHole(1);
    return top;
  }

  // Nothing for a slot the heap does not hold.
  void RemoveAt(size_t slot) {
    if (!HoldsSlot(slot)) return;
    Order::Place(mSlots[slot], 0);
    CloseHole(slot);
  }

  // Takes out every entry the predicate holds for, in one pass: the others
  // close up in slot order and the heap is rebuilt from the bottom, so many
  // removals cost time in proportion to the heap, not to its square.
  template <class Predicate>
  void RemoveIf(Predicate removes) {
    size_t kept = 1;
    for (size_t slot = 1; slot < mSlots.size(); ++slot) {
      if (removes(std::as_const(mSlots[slot]))) {
        Order::Place(mSlots[slot], 0);
        continue;
      }
      if (kept != slot) Put(kept, std::move(mSlots[slot]));
      ++kept;
    }
    if (kept == mSlots.size()) return;
    mSlots.resize(kept);
    for (size_t slot = Size() / 2; slot >= 1; --slot) SiftDown(slot);
  }

  // After an entry's key changed: up from its slot, then down from where it
  // stopped.
  void Reorder(size_t slot) {
    if (HoldsSlot(slot)) SiftDown(SiftUp(slot));
  }

  void Clear() {
    for (size_t slot = 1; slot < mSlots.size(); ++slot) Order::Place(mSlots[slot], 0);
    mSlots.resize(1);
  }

 private:
  // The last entry fills the hole and settles wherever it belongs.
  void CloseHole(size_t slot) {
    const size_t last = mSlots.size() - 1;
    if (slot != last) Put(slot, std::move(mSlots[last]));
    mSlots.pop_back();
    if (slot < mSlots.size()) Reorder(slot);
  }

  // Both sifts carry the entry in hand and move the others into the hole it
  // leaves: the same moves as swapping, at a third of the copies. Each gives
  // the slot the entry rests in.
  size_t SiftUp(size_t slot) {
    if (slot <= 1 || !Order::Before(mSlots[slot], mSlots[slot / 2])) return slot;
    Entry moving = std::move(mSlots[slot]);
    while (slot > 1 && Order::Before(moving, mSlots[slot / 2])) {
      Put(slot, std::move(mSlots[slot / 2]));
      slot /= 2;
    }
    Put(slot, std::move(moving));
    return slot;
  }

  size_t SiftDown(size_t slot) {
    size_t picked = EarlierChild(slot, mSlots[slot]);
    if (picked == slot) return slot;
    Entry moving = std::move(mSlots[slot]);
    while (picked != slot) {
      Put(slot, std::move(mSlots[picked]));
      slot = picked;
      picked = EarlierChild(slot, moving);
    }
    Put(slot, std::move(moving));
    return slot;
  }

  // The left child when it is strictly before the entry, then the right one
  // when it is strictly before the one picked; the slot itself when neither.
  size_t EarlierChild(size_t slot, const Entry& entry) const {
    size_t picked = slot;
    const Entry* earliest = &entry;
    const size_t left = slot * 2;
    if (left < mSlots.size() && Order::Before(mSlots[left], *earliest)) {
      picked = left;
      earliest = &mSlots[left];
    }
    if (left + 1 < mSlots.size() && Order::Before(mSlots[left + 1], *earliest)) picked = left + 1;
    return picked;
  }

  void Put(size_t slot, Entry&& entry) {
    mSlots[slot] = std::move(entry);
    Order::Place(mSlots[slot], slot);
  }

  std::vector<Entry> mSlots;
};

}  // namespace tvk
