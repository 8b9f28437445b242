/*
 * Tests CacheManager with caches that count their Invalidate calls. The fixture makes a game and
 * registers the manager twice: as a game component, so each Tick runs it, and as the CacheManager
 * service. Through that service, a cache joins the manager's array when built and leaves it when
 * destroyed, as Held shows. The tests cover invalidation once per frame, removal by moving the
 * last cache into the freed place, caches added later, shutdown, and caches built with no manager
 * present.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "Core/Cache.h"
#include "Core/CacheManager.h"
#include "mrl/Game.h"
#include "mrl/Services.h"

namespace {

class CountingCache : public tvk::Cache {
 public:
  void Invalidate() override { ++mInvalidations; }
  int mInvalidations = 0;
};

// A cache manager registered and running in a game of its own.
class GameCacheTest : public ::testing::Test {
 protected:
  // The service is registered before any test builds a cache, since building a cache is what
  // registers it.
  void SetUp() override {
    mGame = std::make_unique<mrl::Game>("GameCacheTest");
    mManager = std::make_unique<tvk::CacheManager>(*mGame);
    mGame->GetComponents().Add(mManager.get());
    mrl::Services::Add<tvk::CacheManager>(mManager.get());
    mGame->Initialise();
  }
  void TearDown() override {
    // Removes the service only while it is registered, so TearDown never removes an absent one.
    if (mrl::Services::Get<tvk::CacheManager>()) mrl::Services::Remove<tvk::CacheManager>();
    // The manager is destroyed before the game it was built with.
    mManager.reset();
    mGame.reset();
  }

  void Frame() { mGame->Tick(1.0 / 60.0); }
  // Reads the manager's array in index order, so tests can check both membership and position.
  std::vector<tvk::Cache*> Held() const {
    std::vector<tvk::Cache*> caches;
    for (size_t index = 0; index < mManager->GetCount(); ++index) caches.push_back(mManager->GetCache(index));
    return caches;
  }

  std::unique_ptr<mrl::Game> mGame;
  std::unique_ptr<tvk::CacheManager> mManager;
};

TEST_F(GameCacheTest, EveryCacheIsInvalidatedOnceAFrame) {
  std::array<CountingCache, 3> caches;
  Frame();
  Frame();
  for (const CountingCache& cache : caches) EXPECT_EQ(cache.mInvalidations, 2);
}

// Starting from [a,b,c,d], removing b moves d into index 1, giving [a,d,c]. Removing d then moves
// c into index 1, giving [a,c]. Removing c, now last, just shortens the array to [a].
TEST_F(GameCacheTest, RemovalMovesTheLastCacheIntoThePlaceOfTheRemovedOne) {
  auto a = std::make_unique<CountingCache>();
  auto b = std::make_unique<CountingCache>();
  auto c = std::make_unique<CountingCache>();
  auto d = std::make_unique<CountingCache>();
  ASSERT_EQ(Held(), (std::vector<tvk::Cache*>{a.get(), b.get(), c.get(), d.get()}));
  b.reset();
  EXPECT_EQ(Held(), (std::vector<tvk::Cache*>{a.get(), d.get(), c.get()}));
  d.reset();  // now in the middle
  EXPECT_EQ(Held(), (std::vector<tvk::Cache*>{a.get(), c.get()}));
  c.reset();  // the last one
  EXPECT_EQ(Held(), (std::vector<tvk::Cache*>{a.get()}));
  Frame();
  EXPECT_EQ(a->mInvalidations, 1);
}

TEST_F(GameCacheTest, AfterARemovalTheNextFrameStillReachesEveryRemainingCacheOnce) {
  std::vector<std::unique_ptr<CountingCache>> caches;
  for (int i = 0; i < 6; ++i) caches.push_back(std::make_unique<CountingCache>());
  // Starting from [0,1,2,3,4,5], removing 2 gives [0,1,5,3,4]. Removing 0 then gives [4,1,5,3].
  // The frame must reach each of these four exactly once.
  caches[2].reset();
  caches[0].reset();
  Frame();
  for (const auto& cache : caches) {
    if (!cache) continue;
    EXPECT_EQ(cache->mInvalidations, 1);
  }
  EXPECT_EQ(mManager->GetCount(), 4u);
}

TEST_F(GameCacheTest, ACacheAddedAfterTheManagersUpdateIsFirstInvalidatedNextFrame) {
  Frame();
  CountingCache late;
  EXPECT_EQ(late.mInvalidations, 0);
  Frame();
  EXPECT_EQ(late.mInvalidations, 1);
}

// Shutdown empties the array without invalidating anything, so the cache's later destruction has
// nothing to remove.
TEST_F(GameCacheTest, ShutdownForgetsTheCachesWithoutCallingThem) {
  auto cache = std::make_unique<CountingCache>();
  mGame->Shutdown();
  EXPECT_EQ(mManager->GetCount(), 0u);
  EXPECT_EQ(cache->mInvalidations, 0);
  cache.reset();  // finds nothing to remove
  EXPECT_EQ(mManager->GetCount(), 0u);
}

// A cache built before the manager exists was never added, so its destruction leaves the manager's
// one entry, other at index 0, in place.
TEST(GameCacheWithoutManager, ACacheBuiltOrDestroyedWithoutAManagerJoinsNothing) {
  ASSERT_EQ(mrl::Services::Get<tvk::CacheManager>(), nullptr);
  auto cache = std::make_unique<CountingCache>();
  mrl::Game game("GameCacheTest");
  tvk::CacheManager manager(game);
  mrl::Services::Add<tvk::CacheManager>(&manager);
  CountingCache other;
  cache.reset();  // not held: the manager's array is unchanged
  EXPECT_EQ(manager.GetCount(), 1u);
  EXPECT_EQ(manager.GetCache(0), &other);
  mrl::Services::Remove<tvk::CacheManager>();
}

}  // namespace
