/*
 * Arranges a level's static models in a quadtree over the ground plane and answers frustum culls
 * from it. Build takes each model's current world box, wraps all of them in one root box and hands
 * the entry list to BuildNode, which recurses and pushes each model into every quarter its box
 * overlaps. Hold records every placement both in the node and in mNodesOf, so Remove can take a
 * model out later without a walk. Cull and Destroy both go through the tree breadth first with a
 * deque rather than recursing.
 */
#include "Graphics/QuadTree.h"

#include <algorithm>
#include <deque>

#include "Graphics/RenderBucketMap.h"
#include "Math/Frustum.h"
#include "ObjectComponents/Model.h"
#include "mrl/LogManager.h"

namespace tvk {

namespace {

// Inclusive on every axis: boxes that only touch count as overlapping, so a model lying on a split
// line goes into both quarters.
bool Overlap(const BoundingBox& a, const BoundingBox& b) {
  return a.mMin.x <= b.mMax.x && b.mMin.x <= a.mMax.x && a.mMin.y <= b.mMax.y && b.mMin.y <= a.mMax.y &&
         a.mMin.z <= b.mMax.z && b.mMin.z <= a.mMax.z;
}

// Whether the entry's box spans the node's box in X and Z.
bool CoversGround(const BoundingBox& entry, const BoundingBox& node) {
  return entry.mMin.x <= node.mMin.x && entry.mMax.x >= node.mMax.x && entry.mMin.z <= node.mMin.z &&
         entry.mMax.z >= node.mMax.z;
}

// The four quarters of the box in child order, each keeping the full Y range.
std::array<BoundingBox, 4> Quarters(const BoundingBox& box, float halfX, float halfZ) {
  // max - half and min + half are both the midpoint. For X from 0 to 10, halfX is 5, so the low
  // quarter spans 0..5 and the high quarter spans 5..10.
  const float lowXMax = box.mMax.x - halfX, highXMin = box.mMin.x + halfX;
  const float lowZMax = box.mMax.z - halfZ, highZMin = box.mMin.z + halfZ;
  const auto quarter = [&box](float minX, float maxX, float minZ, float maxZ) {
    return BoundingBox{{maxX, box.mMax.y, maxZ}, {minX, box.mMin.y, minZ}};
  };
  return {quarter(box.mMin.x, lowXMax, highZMin, box.mMax.z), quarter(highXMin, box.mMax.x, highZMin, box.mMax.z),
          quarter(box.mMin.x, lowXMax, box.mMin.z, lowZMax), quarter(highXMin, box.mMax.x, box.mMin.z, lowZMax)};
}

}  // namespace

QuadTree::~QuadTree() { Destroy(); }

void QuadTree::Build(const std::vector<OC::Model*>& models) {
  MRL_LOG(mrl::LOG_INFO) << "Creating quad tree from: " << models.size() << " static models.";
  Destroy();
  if (models.empty()) return;

  std::vector<Entry> entries;
  entries.reserve(models.size());
  for (OC::Model* model : models) entries.push_back({model, model->GetWorldBoundingBox()});

  // Starts from the first box and widens it to the union of all boxes. For example, boxes spanning
  // X 0..4 and -2..1 give a root spanning X -2..4.
  BoundingBox root = entries.front().mBox;
  for (const Entry& entry : entries) {
    root.mMax = {std::max(root.mMax.x, entry.mBox.mMax.x), std::max(root.mMax.y, entry.mBox.mMax.y),
                 std::max(root.mMax.z, entry.mBox.mMax.z)};
    root.mMin = {std::min(root.mMin.x, entry.mBox.mMin.x), std::min(root.mMin.y, entry.mBox.mMin.y),
                 std::min(root.mMin.z, entry.mBox.mMin.z)};
  }
  // These pointers refer to the local entries and are only used while building; nodes keep the
  // model pointers, never the entries.
  std::vector<const Entry*> all;
  all.reserve(entries.size());
  for (const Entry& entry : entries) all.push_back(&entry);
  mRoot = BuildNode(root, all, 0);
  MRL_LOG(mrl::LOG_INFO) << "Quad tree created! Models in quad tree: " << mModelCount << " in " << mNodeCount
                         << " nodes.";
}

std::unique_ptr<QuadTree::Node> QuadTree::BuildNode(const BoundingBox& box, const std::vector<const Entry*>& entries,
                                                    unsigned depth) {
  if (entries.empty()) return nullptr;
  auto node = MakeNode(box);
  const float halfX = (box.mMax.x - box.mMin.x) * 0.5f;
  const float halfZ = (box.mMax.z - box.mMin.z) * 0.5f;
  // Splitting stops at depth 10, or once half the node is under 0.8 wide in X or Z. A node 1.5
  // wide has a half of 0.75, so it becomes a leaf.
  const bool divisible = depth < kMaxDepth && halfX >= kMinHalfExtent && halfZ >= kMinHalfExtent;
  // Models covering the whole node stay here: each quarter would hold them.
  std::vector<const Entry*> partial;
  for (const Entry* entry : entries) {
    if (CoversGround(entry->mBox, box)) Hold(*node, entry->mModel);
    else partial.push_back(entry);
  }
  // A single leftover model gains nothing from splitting further, so the node keeps it and becomes
  // a leaf.
  if (!divisible || partial.size() <= 1) {
    for (const Entry* entry : partial) Hold(*node, entry->mModel);
    return node;
  }
  const std::array<BoundingBox, 4> quarters = Quarters(box, halfX, halfZ);
  std::array<std::vector<const Entry*>, 4> lists;
  for (const Entry* entry : partial)
    for (unsigned child = 0; child < 4; ++child)
      if (Overlap(entry->mBox, quarters[child])) lists[child].push_back(entry);
  // A quarter whose list is empty gets a null child from BuildNode, which is why Cull and Destroy
  // skip null children.
  for (unsigned child = 0; child < 4; ++child) node->mChildren[child] = BuildNode(quarters[child], lists[child], depth + 1);
  return node;
}

std::unique_ptr<QuadTree::Node> QuadTree::MakeNode(const BoundingBox& box) {
  auto node = std::make_unique<Node>();
  node->mBox = box;
  ++mNodeCount;
  return node;
}

void QuadTree::Hold(Node& node, OC::Model* model) {
  node.mModels.push_back(model);
  // A model can end up in several nodes, and each placement adds one to mModelCount.
  mNodesOf[model].push_back(&node);
  ++mModelCount;
}

void QuadTree::Cull(const Frustum& frustum, const mrl::Matrix4& view, RenderBucketMap& buckets) const {
  if (!mRoot) return;
  std::deque<const Node*> queue{mRoot.get()};
  while (!queue.empty()) {
    const Node* node = queue.front();
    queue.pop_front();
    // A node whose box misses the frustum is skipped along with its whole subtree, because its
    // children are never queued.
    if (!frustum.IntersectsBox(node->mBox)) continue;
    for (OC::Model* model : node->mModels) {
      // Tested once a frame, however many visible leaves hold it.
      if (!model->mVisible || model->mVisitedThisFrame) continue;
      model->mVisitedThisFrame = true;
      // The node only narrowed the search; the model's own box decides whether it is drawn.
      if (frustum.IntersectsBox(model->GetWorldBoundingBox())) buckets.AddByView(view, model);
    }
    for (const auto& child : node->mChildren)
      if (child) queue.push_back(child.get());
  }
}

void QuadTree::Remove(const OC::Model* model) {
  const auto found = mNodesOf.find(model);
  if (found == mNodesOf.end()) return;
  for (Node* node : found->second) {
    const auto held = std::find(node->mModels.begin(), node->mModels.end(), model);
    // Skips a node that no longer lists the model, so the count only drops for entries that were
    // actually erased.
    if (held == node->mModels.end()) continue;
    node->mModels.erase(held);
    --mModelCount;
  }
  mNodesOf.erase(found);
}

void QuadTree::Destroy() {
  // Freed breadth first, so a deep tree never recurses in the destructors.
  std::deque<std::unique_ptr<Node>> queue;
  if (mRoot) queue.push_back(std::move(mRoot));
  while (!queue.empty()) {
    // Each child is moved out into the queue before its parent is freed at the end of this
    // iteration.
    std::unique_ptr<Node> node = std::move(queue.front());
    queue.pop_front();
    for (auto& child : node->mChildren)
      if (child) queue.push_back(std::move(child));
  }
  mModelCount = 0;
  mNodeCount = 0;
  mNodesOf.clear();
}

}  // namespace tvk
