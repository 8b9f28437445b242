/*
 * Fills the render buckets and walks them model by model. Add finds or creates the (mesh,
 * material) bucket and inserts the model by view depth, largest first. Next keeps its position as
 * a bucket index plus an entry index between calls, so Begin must reset that position before a
 * walk. mModelCount counts successful adds and drops on each successful remove.
 */
#include "Graphics/RenderBucketMap.h"

#include <algorithm>

#include "ObjectComponents/Model.h"

namespace tvk {

// For example, with depths [5, 3, 3, 1], adding 3 lands after both 3s and before 1.
void RenderBucket::Add(float depth, OC::Model* model) {
  // Upper bound in descending order: after every entry not nearer than this
  // one, so equal depths keep the order of addition.
  const auto place = std::upper_bound(mEntries.begin(), mEntries.end(), depth,
                                      [](float value, const Entry& entry) { return value > entry.first; });
  mEntries.insert(place, Entry(depth, model));
}

bool RenderBucket::Remove(const OC::Model* model) {
  const auto found =
      std::find_if(mEntries.begin(), mEntries.end(), [model](const Entry& entry) { return entry.second == model; });
  if (found == mEntries.end()) return false;
  mEntries.erase(found);
  return true;
}

bool RenderBucketMap::Add(float depth, OC::Model* model) {
  if (!model || !model->GetMesh()) return false;
  const RenderBucketKey key(model->GetMesh(), model->GetMaterial());
  auto bucket = Find(key);
  if (bucket == end()) {
    Insert(key, RenderBucket());
    // The bucket is looked up again after Insert instead of reusing the earlier result.
    bucket = Find(key);
  }
  bucket->second.Add(depth, model);
  ++mModelCount;
  return true;
}

bool RenderBucketMap::AddByView(const mrl::Matrix4& view, OC::Model* model) {
  if (!model || !model->GetMesh()) return false;
  return Add(ViewDepth(view, model->GetWorldMatrix()), model);
}

// The world translation sits in row 3, so this is the z of the model's origin in view space. With
// an identity view, an origin at z -5 gives -5 and one at z -2 gives -2; the latter is larger and
// sorts first.
float RenderBucketMap::ViewDepth(const mrl::Matrix4& view, const mrl::Matrix4& world) {
  // Row 3 of world times column 2 of view: the one element of the product
  // that is needed.
  return world[3][0] * view[0][2] + world[3][1] * view[1][2] + world[3][2] * view[2][2] + world[3][3] * view[3][2];
}

// Stops after the first bucket that held the model, so the count drops by at most one per call.
void RenderBucketMap::Remove(const OC::Model* model) {
  for (auto& pair : *this) {
    if (pair.second.Remove(model)) {
      --mModelCount;
      return;
    }
  }
}

void RenderBucketMap::Clear() {
  for (auto& pair : *this) pair.second.Clear();
  mModelCount = 0;
}

void RenderBucketMap::RemoveAll() {
  SortedVectorMap::Clear();
  mModelCount = 0;
  // The stored indices would point into erased buckets, so the walk position is reset.
  Begin();
}

void RenderBucketMap::Begin() {
  mCurrentPair = 0;
  mCurrentEntry = 0;
  mNewBucket = true;
  mCurrentKey = RenderBucketKey();
}

// For example, with buckets of sizes [0, 2] after Begin: the first call skips the empty bucket,
// flags a new bucket and returns its first model. The second call returns the next model without
// the flag. The third call runs past the last bucket and returns null.
OC::Model* RenderBucketMap::Next(bool* newBucket) {
  bool startsBucket = false;
  const auto pairs = begin();
  const size_t pairCount = Size();
  if (mCurrentPair >= pairCount) {
    if (newBucket) *newBucket = false;
    return nullptr;
  }
  while (mCurrentEntry >= pairs[mCurrentPair].second.Size()) {
    ++mCurrentPair;
    mCurrentEntry = 0;
    startsBucket = true;
    if (mCurrentPair >= pairCount) {
      if (newBucket) *newBucket = false;
      return nullptr;
    }
  }
  // Set by Begin, so the walk's first model is flagged even when bucket 0 already has entries and
  // the loop above never moved.
  if (mNewBucket) {
    startsBucket = true;
    mNewBucket = false;
  }
  if (newBucket) *newBucket = startsBucket;
  mCurrentKey = pairs[mCurrentPair].first;
  return pairs[mCurrentPair].second.GetEntries()[mCurrentEntry++].second;
}

}  // namespace tvk
