// The render buckets: key order, depth order within a bucket and the walk.
// Models and assets stand in by pointer value only; the map never follows
// these pointers when it is filled bucket by bucket.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Graphics/RenderBucketMap.h"

namespace tvk::test {
namespace {

template <class T>
T* Fake(std::uintptr_t value) {
  return reinterpret_cast<T*>(value);
}

RenderBucketKey Key(std::uintptr_t mesh, std::uintptr_t material) {
  return RenderBucketKey(Fake<const Mesh>(mesh), Fake<const Material>(material));
}

// Puts the model into the bucket of the key, making the bucket when new.
void Put(RenderBucketMap& map, const RenderBucketKey& key, float depth, OC::Model* model) {
  map.Insert(key, RenderBucket());
  map.Find(key)->second.Add(depth, model);
}

struct Walked {
  OC::Model* model;
  bool newBucket;
  bool operator==(const Walked&) const = default;
};

std::vector<Walked> Walk(RenderBucketMap& map) {
  std::vector<Walked> walked;
  map.Begin();
  bool newBucket = false;
  while (OC::Model* model = map.Next(&newBucket)) walked.push_back({model, newBucket});
  return walked;
}

OC::Model* const kA = Fake<OC::Model>(0x1000);
OC::Model* const kB = Fake<OC::Model>(0x2000);
OC::Model* const kC = Fake<OC::Model>(0x3000);

TEST(RenderBucketKeyTest, MaterialSortsFirstThenMesh) {
  struct Case {
    const char* what;
    RenderBucketKey before;
    RenderBucketKey after;
  };
  const Case cases[] = {
      {"material 100 / mesh 300 before material 200 / mesh 50", Key(300, 100), Key(50, 200)},
      {"one material: the smaller mesh first", Key(50, 100), Key(300, 100)},
      // 64-bit pointers that agree in their low 32 bits stay apart.
      {"meshes differing only above bit 31", Key(0x100000010ULL, 7), Key(0x200000010ULL, 7)},
      {"materials differing only above bit 31", Key(1, 0x100000010ULL), Key(1, 0x200000010ULL)},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.what);
    EXPECT_TRUE(item.before < item.after);
    EXPECT_FALSE(item.after < item.before);
    EXPECT_FALSE(item.before == item.after);
  }
}

TEST(RenderBucketMapTest, BucketsComeInKeyOrderAndModelsNearestFirst) {
  RenderBucketMap map;
  Put(map, Key(50, 200), -1.0f, kC);
  Put(map, Key(300, 100), -5.0f, kA);
  Put(map, Key(300, 100), -2.0f, kB);
  EXPECT_EQ(Walk(map), (std::vector<Walked>{{kB, true}, {kA, false}, {kC, true}}));
  EXPECT_EQ(map.Size(), 2u);
}

TEST(RenderBucketMapTest, EqualDepthsKeepTheOrderAdded) {
  RenderBucket bucket;
  bucket.Add(-3.0f, kC);
  bucket.Add(-3.0f, kA);
  bucket.Add(-1.0f, kB);
  bucket.Add(-3.0f, kB);
  const RenderBucket::Entries expected = {{-1.0f, kB}, {-3.0f, kC}, {-3.0f, kA}, {-3.0f, kB}};
  EXPECT_EQ(bucket.GetEntries(), expected);
}

TEST(RenderBucketMapTest, NextPassesOverEmptiedBuckets) {
  RenderBucketMap map;
  Put(map, Key(1, 1), 0.0f, kA);
  Put(map, Key(2, 1), 0.0f, kB);
  Put(map, Key(3, 1), 0.0f, kC);
  map.Remove(kB);  // the middle bucket stays, empty
  EXPECT_EQ(map.Size(), 3u);
  EXPECT_EQ(Walk(map), (std::vector<Walked>{{kA, true}, {kC, true}}));

  map.Remove(kA);  // the first one too
  EXPECT_EQ(Walk(map), (std::vector<Walked>{{kC, true}}));
  EXPECT_EQ(map.GetCurrentKey(), Key(3, 1));

  map.Clear();  // keys stay, models go
  EXPECT_EQ(map.Size(), 3u);
  EXPECT_EQ(map.GetModelCount(), 0u);
  EXPECT_TRUE(Walk(map).empty());

  map.RemoveAll();
  EXPECT_EQ(map.Size(), 0u);
  EXPECT_TRUE(Walk(map).empty());
}

TEST(RenderBucketMapTest, RemoveTakesOnlyTheFirstEntryOfAModel) {
  RenderBucketMap map;
  Put(map, Key(1, 1), -1.0f, kA);
  Put(map, Key(1, 1), -2.0f, kA);
  Put(map, Key(2, 1), -1.0f, kA);
  map.Remove(kA);
  EXPECT_EQ(Walk(map), (std::vector<Walked>{{kA, true}, {kA, true}}));
  map.Remove(kC);  // absent: nothing
  EXPECT_EQ(Walk(map).size(), 2u);
}

TEST(RenderBucketMapTest, ViewDepthIsTheZOfTheOriginInView) {
  // A camera at z = 10 looking down -Z: view translates by -10 in z.
  const mrl::Matrix4 view = mrl::Matrix4::Translation(0.0f, 0.0f, -10.0f);
  const mrl::Matrix4 world = mrl::Matrix4::Translation(3.0f, 4.0f, 2.0f);
  EXPECT_FLOAT_EQ(RenderBucketMap::ViewDepth(view, world), view.Concatenate(world)[3][2]);
  EXPECT_FLOAT_EQ(RenderBucketMap::ViewDepth(view, world), -8.0f);
}

}  // namespace
}  // namespace tvk::test
