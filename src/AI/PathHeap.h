#pragma once
#include <cstddef>
#include <vector>

namespace tvk {

// A 1-based binary heap of pointers whose slot 0 holds a null placeholder;
// empty when only the placeholder is left. Order::Before(a, b) is strict:
// equal entries never swap, so the order of ties is the heap's own. Order::
// Place(entry, slot) hears every move (slot 0: left the heap), so entries can
// be found and moved by slot.
template <class Entry, class Order>
class PathHeap {
 public:
  PathHeap() : mSlots(1, nullptr) {}

  bool IsEmpty() const { return mSlots.size() == 1; }
  size_t Size() const { return mSlots.size() - 1; }
  Entry* Top() const { return IsEmpty() ? nullptr : mSlots[1]; }
  Entry* At(size_t slot) const { return slot > 0 && slot < mSlots.size() ? mSlots[slot] : nullptr; }

  void Push(Entry* entry) {
    mSlots.push_back(entry);
    Order::Place(*entry, mSlots.size() - 1);
    SiftUp(mSlots.size() - 1);
  }

  Entry* PopTop() {
    Entry* top = Top();
    if (top) RemoveAt(1);
    return top;
  }

  // The last entry moves into the slot and sifts down from there only.
  void RemoveAt(size_t slot) {
    if (slot == 0 || slot >= mSlots.size()) return;
    Order::Place(*mSlots[slot], 0);
    Entry* last = mSlots.back();
    mSlots.pop_back();
    if (slot == mSlots.size()) return;
    Set(slot, last);
    SiftDown(slot);
  }

  // After an entry's key changed: up from its slot, then down from where it
  // stopped.
  void Reorder(size_t slot) { SiftDown(SiftUp(slot)); }

  void Clear() {
    for (size_t slot = 1; slot < mSlots.size(); ++slot) Order::Place(*mSlots[slot], 0);
    mSlots.resize(1);
  }

  // Swaps with the parent while strictly before it; gives the slot reached.
  size_t SiftUp(size_t slot) {
    while (slot > 1 && Before(slot, slot / 2)) {
      Swap(slot, slot / 2);
      slot /= 2;
    }
    return slot;
  }

  // Picks the left child when it is strictly before the slot, then the right
  // one when it is strictly before the pick; swaps while a child was picked.
  void SiftDown(size_t slot) {
    while (true) {
      size_t picked = slot;
      const size_t left = slot * 2;
      if (left < mSlots.size() && Before(left, picked)) picked = left;
      if (left + 1 < mSlots.size() && Before(left + 1, picked)) picked = left + 1;
      if (picked == slot) return;
      Swap(slot, picked);
      slot = picked;
    }
  }

 private:
  bool Before(size_t slot, size_t other) const {
    const Entry* a = mSlots[slot];
    const Entry* b = mSlots[other];
    return a && b && Order::Before(*a, *b);  // a null entry never swaps
  }
  void Set(size_t slot, Entry* entry) {
    mSlots[slot] = entry;
    Order::Place(*entry, slot);
  }
  void Swap(size_t slot, size_t other) {
    Entry* entry = mSlots[slot];
    Set(slot, mSlots[other]);
    Set(other, entry);
  }

  std::vector<Entry*> mSlots;
};

}  // namespace tvk
