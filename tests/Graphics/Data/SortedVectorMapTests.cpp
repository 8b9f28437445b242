/*
 * Checks SortedVectorMap<uint32_t, std::string> with sorting on insert switched on and off. The
 * parametrised suite runs lookups, duplicate inserts and erases of end() under both modes. The
 * plain tests then check how each mode rearranges pairs on erase, and that signed keys sort by
 * value. Keys turns the iteration order into a vector, so a test can compare the layout directly.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Graphics/SortedVectorMap.h"

namespace tvk {
namespace {

using Map = SortedVectorMap<uint32_t, std::string>;

// Returns the keys in iteration order. For an unsorted map this is the storage order, so a test
// can see where an erase moved a pair.
std::vector<uint32_t> Keys(const Map& map) {
  std::vector<uint32_t> keys;
  for (const auto& pair : map) keys.push_back(pair.first);
  return keys;
}

class SortedVectorMapTest : public ::testing::TestWithParam<bool> {
 protected:
  // The bool suite parameter goes to the constructor; the IsSorted check in the first test expects
  // true to give the sorted map.
  Map mMap{GetParam()};
};

TEST_P(SortedVectorMapTest, FindsEveryKeyAndMissesAbsentOnes) {
  // The keys are out of order, and two lie at or above 0x80000000, so a signed compare would
  // misplace them. Each absent key below sits next to a present one: 0 below 3, 4 above 3, 51
  // above 50, 0x7FFFFFFF just under 0x80000000, and 0xFFFFFFFF above the largest.
  const uint32_t keys[] = {50, 7, 0xFFFFFFF0u, 3, 900, 0x80000000u, 12};
  for (uint32_t key : keys) EXPECT_TRUE(mMap.Insert(key, std::to_string(key)));
  for (uint32_t key : keys) {
    const auto found = mMap.Find(key);
    ASSERT_NE(found, mMap.end()) << key;
    EXPECT_EQ(found->second, std::to_string(key));
  }
  for (uint32_t absent : {0u, 4u, 51u, 0x7FFFFFFFu, 0xFFFFFFFFu}) EXPECT_EQ(mMap.Find(absent), mMap.end()) << absent;
  EXPECT_EQ(mMap.IsSorted(), GetParam());
}

TEST_P(SortedVectorMapTest, ASecondInsertOfAKeyKeepsTheFirstValue) {
  EXPECT_TRUE(mMap.Insert(5, "first"));
  EXPECT_TRUE(mMap.Insert(2, "other"));
  // A repeated key returns false and changes neither the size nor the stored value, in both modes.
  EXPECT_FALSE(mMap.Insert(5, "second"));
  EXPECT_EQ(mMap.Size(), 2u);
  EXPECT_EQ(mMap.Find(5)->second, "first");
}

TEST_P(SortedVectorMapTest, EraseOfTheEndOrOfAnEmptyMapDoesNothing) {
  // Erasing end() is a no-op whether the map is empty or holds one pair.
  mMap.Erase(mMap.end());
  EXPECT_TRUE(mMap.Empty());
  mMap.Insert(1, "one");
  mMap.Erase(mMap.end());
  EXPECT_EQ(mMap.Size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(SortOnInsert, SortedVectorMapTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? std::string("Sorted") : std::string("Unsorted"); });

TEST(SortedVectorMap, UnsortedEraseMovesTheLastPairIntoTheSlot) {
  Map map(false);
  for (uint32_t key : {30u, 10u, 20u, 40u}) map.Insert(key, std::to_string(key));
  // 10 sits at index 1 of [30, 10, 20, 40]. Its slot takes the last pair, 40, which gives [30, 40,
  // 20] rather than a shift.
  map.Erase(map.Find(10));
  EXPECT_EQ(Keys(map), (std::vector<uint32_t>{30, 40, 20}));
  EXPECT_NE(map.Find(40), map.end());  // the last pair, now in the middle
  EXPECT_EQ(map.Find(10), map.end());
}

TEST(SortedVectorMap, SortedEraseKeepsTheKeysInOrder) {
  Map map(true);
  for (uint32_t key : {30u, 10u, 20u, 40u}) map.Insert(key, std::to_string(key));
  EXPECT_EQ(Keys(map), (std::vector<uint32_t>{10, 20, 30, 40}));
  // In sorted mode the later pairs close the gap in order, so 20 stays first.
  map.Erase(map.Find(10));
  EXPECT_EQ(Keys(map), (std::vector<uint32_t>{20, 30, 40}));
  EXPECT_TRUE(map.IsSorted());
  EXPECT_EQ(map.Find(20)->second, "20");
}

TEST(SortedVectorMap, SignedKeysOrderByTheirSign) {
  // With int keys, -200 must come first, so the order follows signed comparison.
  SortedVectorMap<int, int> map(true);
  for (int key : {100, -5, 0, 300, -200}) map.Insert(key, key * 2);
  std::vector<int> keys;
  for (const auto& pair : map) keys.push_back(pair.first);
  EXPECT_EQ(keys, (std::vector<int>{-200, -5, 0, 100, 300}));
  EXPECT_EQ(map.Find(-5)->second, -10);
}

}  // namespace
}  // namespace tvk
