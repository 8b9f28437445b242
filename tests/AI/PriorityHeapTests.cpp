#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "AI/PriorityHeap.h"

namespace tvk::test {
namespace {

// An entry that knows its slot, as the path manager's requests and nodes do.
struct Item {
  int key = 0;
  size_t slot = 0;
};

struct ItemOrder {
  static bool Before(const Item* a, const Item* b) { return a->key < b->key; }
  static void Place(Item* item, size_t slot) { item->slot = slot; }
};

using ItemHeap = PriorityHeap<Item*, ItemOrder>;

// Every item the heap holds sits where its slot says.
void ExpectSlotsTrue(const ItemHeap& heap, const std::vector<Item>& items) {
  size_t held = 0;
  for (const Item& item : items) {
    if (item.slot == 0) continue;
    ++held;
    ASSERT_TRUE(heap.HoldsSlot(item.slot));
    ASSERT_EQ(heap.At(item.slot), &item);
  }
  ASSERT_EQ(held, heap.Size());
}

// Random keys (many ties) pushed, a random part taken out from anywhere by
// slot, and a key changed in place; the rest must come out in key order.
// Removing from the middle with a sift down alone serves some of these
// heaps out of order.
TEST(PriorityHeapTest, RemovalsAndReordersAnywhereKeepTheHeapInOrder) {
  struct Case {
    unsigned seed;
    int itemCount;
    int keyRange;
  };
  const Case cases[] = {{1, 7, 4}, {2, 16, 40}, {3, 31, 8}, {4, 64, 1000}, {5, 40, 3}};
  for (const Case& c : cases) {
    std::mt19937 random(c.seed);
    for (int round = 0; round < 200; ++round) {
      SCOPED_TRACE(testing::Message() << "seed " << c.seed << " round " << round);
      std::vector<Item> items(static_cast<size_t>(c.itemCount));
      ItemHeap heap;
      for (Item& item : items) {
        item.key = static_cast<int>(random() % static_cast<unsigned>(c.keyRange));
        heap.Push(&item);
      }
      for (Item& item : items) {
        if (random() % 3 == 0) heap.RemoveAt(item.slot);
        EXPECT_EQ(item.slot == 0 || heap.At(item.slot) == &item, true);
      }
      ExpectSlotsTrue(heap, items);
      Item& changed = items[random() % items.size()];
      if (changed.slot != 0) {
        changed.key = static_cast<int>(random() % static_cast<unsigned>(c.keyRange));
        heap.Reorder(changed.slot);
      }
      ExpectSlotsTrue(heap, items);

      std::vector<int> expected;
      for (const Item& item : items)
        if (item.slot != 0) expected.push_back(item.key);
      std::sort(expected.begin(), expected.end());
      std::vector<int> served;
      while (!heap.IsEmpty()) {
        Item* top = heap.PopTop();
        EXPECT_EQ(top->slot, 0u);
        served.push_back(top->key);
      }
      ASSERT_EQ(served, expected);
    }
  }
}

// The one-pass removal leaves a heap, and its slots, as single removals do.
TEST(PriorityHeapTest, RemoveIfTakesOutEveryMatchAndKeepsTheOrder) {
  std::vector<Item> items(20);
  ItemHeap heap;
  for (size_t i = 0; i < items.size(); ++i) {
    items[i].key = static_cast<int>((i * 7) % 11);
    heap.Push(&items[i]);
  }
  heap.RemoveIf([](const Item* item) { return item->key % 2 == 1; });
  ExpectSlotsTrue(heap, items);
  std::vector<int> served;
  while (!heap.IsEmpty()) served.push_back(heap.PopTop()->key);
  EXPECT_TRUE(std::is_sorted(served.begin(), served.end()));
  EXPECT_EQ(served.size(), 10u);
  EXPECT_TRUE(std::none_of(served.begin(), served.end(), [](int key) { return key % 2 == 1; }));
}

}  // namespace
}  // namespace tvk::test
