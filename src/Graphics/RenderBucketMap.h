#pragma once
// The render buckets: the visible models of a frame grouped by (mesh,
// material) and ordered so that the passes bind each material and mesh once.
//
// Buckets are ordered by material first, then mesh, so buckets of one
// material follow one another. Keys hold the whole pointer values: cutting
// them to 32 bits would let two meshes (or materials) share a bucket on a
// 64-bit machine. Within a bucket the models are ordered by view depth, the
// z of the model's origin in view space, largest (nearest the camera)
// first; models of equal depth keep the order in which they were added.
#include <cstdint>
#include <utility>
#include <vector>

#include "Graphics/SortedVectorMap.h"
#include "mrl/Matrix4.h"
#include "mrl/Types.h"

namespace tvk {

struct Material;
class Mesh;

namespace OC {
class Model;
}

struct RenderBucketKey {
  std::uintptr_t mMesh = 0;
  std::uintptr_t mMaterial = 0;

  RenderBucketKey() = default;
  RenderBucketKey(const Mesh* mesh, const Material* material)
      : mMesh(reinterpret_cast<std::uintptr_t>(mesh)), mMaterial(reinterpret_cast<std::uintptr_t>(material)) {}

  const Mesh* GetMesh() const { return reinterpret_cast<const Mesh*>(mMesh); }
  const Material* GetMaterial() const { return reinterpret_cast<const Material*>(mMaterial); }

  bool operator<(const RenderBucketKey& other) const {
    if (mMaterial != other.mMaterial) return mMaterial < other.mMaterial;
    return mMesh < other.mMesh;
  }
  bool operator==(const RenderBucketKey& other) const = default;
};

// The models of one bucket, nearest first.
class RenderBucket {
 public:
  using Entry = std::pair<float, OC::Model*>;
  using Entries = std::vector<Entry>;

  // Placed after every entry of the same or a larger depth.
  void Add(float depth, OC::Model* model);
  // Erases the first entry holding the model; false when there is none.
  bool Remove(const OC::Model* model);
  void Clear() { mEntries.clear(); }

  const Entries& GetEntries() const { return mEntries; }
  bool Empty() const { return mEntries.empty(); }
  size_t Size() const { return mEntries.size(); }

 private:
  Entries mEntries;
};

class RenderBucketMap : public SortedVectorMap<RenderBucketKey, RenderBucket> {
 public:
  explicit RenderBucketMap(bool sortOnInsert = true) : SortedVectorMap(sortOnInsert) {}

  // Adds the model under the key of its mesh and material, making the bucket
  // when it is new. A model without a mesh is never bucketed: false then.
  bool Add(float depth, OC::Model* model);
  // The same with the depth of the model's origin in the view (its world
  // matrix refreshed first when stale).
  bool AddByView(const mrl::Matrix4& view, OC::Model* model);
  // Erases the first entry holding the model, buckets in order; the bucket
  // stays even when it is left empty.
  void Remove(const OC::Model* model);
  // Empties every bucket; keys and storage stay, so refilling with the same
  // meshes and materials sorts nothing.
  void Clear();
  // Erases every bucket, keys too; the storage stays.
  void RemoveAll();

  // Walking model by model: Begin, then Next until it gives null. Next sets
  // newBucket (when given) exactly for the first model of each bucket that
  // holds any; empty buckets are passed over.
  void Begin();
  OC::Model* Next(bool* newBucket = nullptr);
  // The key of the bucket of the model Next gave last.
  const RenderBucketKey& GetCurrentKey() const { return mCurrentKey; }

  mrl::Uint32 GetModelCount() const { return mModelCount; }

  // The z of the model's origin in view space: element 2 of row 3 of the
  // view concatenated with the world matrix.
  static float ViewDepth(const mrl::Matrix4& view, const mrl::Matrix4& world);

 private:
  mrl::Uint32 mModelCount = 0;
  bool mNewBucket = false;
  size_t mCurrentPair = 0;
  size_t mCurrentEntry = 0;
  RenderBucketKey mCurrentKey;
};

}  // namespace tvk
