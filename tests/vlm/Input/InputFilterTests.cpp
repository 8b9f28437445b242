// The filter stack on its own: layers, their blocks and flags.
#include <gtest/gtest.h>

#include <memory>

#include "mrl/Delegate.h"
#include "vlm/Input/InputFilter.h"

namespace {

struct Block {
  // One delegate list is enough to tell blocks apart and to fire one after the stack that made it
  // is gone.
  DelegateList<int> OnEvent;
};
using Filter = vlm::InputFilter<Block>;

TEST(InputFilter, NewLayersHaveTheirOwnEmptyBlocksAndStartSwitchedOff) {
  Filter filter;
  EXPECT_EQ(filter.Size(), 0u);
  EXPECT_EQ(filter.GetTopmostActive(), nullptr);
  // kFilterLayerCount is 4, as the ASSERT below requires.
  filter.Resize(vlm::kFilterLayerCount);
  ASSERT_EQ(filter.Size(), 4u);
  for (int index = 0; index < 4; ++index) {
    ASSERT_NE(filter.GetEvents(index), nullptr);
    EXPECT_TRUE(filter.GetEvents(index)->OnEvent.IsEmpty());
    EXPECT_FALSE(filter.GetLayer(static_cast<size_t>(index)).active);
    EXPECT_FALSE(filter.GetLayer(static_cast<size_t>(index)).wasActive);
    // Each layer gets its own block, never one shared with a lower layer.
    for (int other = 0; other < index; ++other) EXPECT_NE(filter.GetEvents(index), filter.GetEvents(other));
  }
  EXPECT_EQ(filter.GetTopmostActive(), nullptr);
}

TEST(InputFilter, TheTopmostActiveLayerIsTheHighestSwitchedOn) {
  Filter filter;
  filter.Resize(4);
  filter.Set(vlm::FILTER_GAME, true);
  EXPECT_EQ(filter.GetTopmostActive(), filter.GetEvents(vlm::FILTER_GAME));
  filter.Set(vlm::FILTER_UI, true);
  EXPECT_EQ(filter.GetTopmostActive(), filter.GetEvents(vlm::FILTER_UI));
  // Topmost is decided by layer rank, not by switch-on order. FILTER_CUTSCENE, switched on last,
  // still ranks below FILTER_UI, and it ranks above FILTER_GAME once FILTER_UI goes off.
  filter.Set(vlm::FILTER_CUTSCENE, true);
  EXPECT_EQ(filter.GetTopmostActive(), filter.GetEvents(vlm::FILTER_UI));
  // ShareTopmostActive hands out shared ownership of the same block.
  EXPECT_EQ(filter.ShareTopmostActive().get(), filter.GetEvents(vlm::FILTER_UI));
  filter.Set(vlm::FILTER_UI, false);
  EXPECT_EQ(filter.GetTopmostActive(), filter.GetEvents(vlm::FILTER_CUTSCENE));
  EXPECT_TRUE(filter.IsActive(vlm::FILTER_CUTSCENE));
  EXPECT_FALSE(filter.IsActive(vlm::FILTER_UI));
}

TEST(InputFilter, IndicesOutsideTheStackChangeNothing) {
  Filter filter;
  filter.Resize(4);
  for (int index : {4, 5, 100, -1}) {
    // Negative indices and indices at or past Size() are ignored by Set, and queries on them give
    // null or false.
    filter.Set(index, true);
    EXPECT_EQ(filter.GetEvents(index), nullptr) << index;
    EXPECT_FALSE(filter.IsActive(index)) << index;
  }
  EXPECT_EQ(filter.GetTopmostActive(), nullptr);
}

TEST(InputFilter, SwitchedOffLayersAreThoseActiveAtTheLastUpdateButNotNow) {
  Filter filter;
  filter.Resize(4);
  filter.Set(0, true);
  filter.Set(2, true);
  filter.Set(3, true);
  // RememberActive copies each layer's active flag into wasActive. ForEachSwitchedOff then visits,
  // in index order, the layers with wasActive set and active clear. Here {0, 2, 3} were active and
  // {1, 2} are active now, which gives 0 and 3.
  filter.RememberActive();
  filter.Set(3, false);
  filter.Set(0, false);
  filter.Set(1, true);  // switched on: not among them
  std::vector<Block*> visited;
  filter.ForEachSwitchedOff([&](Block& block) { visited.push_back(&block); });
  EXPECT_EQ(visited, (std::vector<Block*>{filter.GetEvents(0), filter.GetEvents(3)}));
  // After a fresh snapshot, no layer counts as switched off.
  filter.RememberActive();
  visited.clear();
  filter.ForEachSwitchedOff([&](Block& block) { visited.push_back(&block); });
  EXPECT_TRUE(visited.empty());
}

TEST(InputFilter, CopiesShareTheBlocksWhichLiveWhileAnyStackHoldsThem) {
  auto filter = std::make_unique<Filter>();
  filter->Resize(2);
  filter->Set(1, true);
  // The copy shares the blocks but gets its own copy of the flags.
  Filter copy = *filter;
  EXPECT_EQ(copy.GetEvents(0), filter->GetEvents(0));
  EXPECT_TRUE(copy.IsActive(1));
  copy.Set(1, false);  // flags are the copy's own
  EXPECT_TRUE(filter->IsActive(1));

  Block* shared = copy.GetEvents(0);
  // Destroying the original leaves the copy's share keeping block 0 alive.
  filter.reset();
  shared->OnEvent.Fire(1);  // still alive: the sanitiser would complain otherwise
  EXPECT_EQ(copy.GetEvents(0), shared);

  // Shrinking keeps the lower layers, growing adds fresh ones.
  copy.Resize(1);
  // Shrinking to 1 dropped layers 1 and 2. Growing again makes fresh blocks with their flags off,
  // while layer 0 keeps its old block.
  copy.Resize(3);
  EXPECT_EQ(copy.GetEvents(0), shared);
  EXPECT_NE(copy.GetEvents(1), nullptr);
  EXPECT_FALSE(copy.IsActive(1));
}

}  // namespace
