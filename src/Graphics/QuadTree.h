#pragma once
// The static models of a level in a tree that splits the ground plane (X and
// Z) into quarters, so that the scene's cull rejects whole regions with one
// box test. A tree is a snapshot: boxes and membership are fixed when it is
// built (after a level load and after a checkpoint restore).
//
// A model is pushed down into the quarters it overlaps until it covers a
// node's whole ground area: there it stays, since every quarter below would
// hold it too. So models much larger than a node (a floor, a ceiling) cost
// entries along their edges only, and the tree stays small however many of
// them overlap.
//
// A static model that shuts down between two builds leaves every node that
// holds it (Remove), so culling never reaches a destroyed model.
#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Math/BoundingBox.h"
#include "mrl/Matrix4.h"
#include "mrl/Types.h"

namespace tvk {

class Frustum;
class RenderBucketMap;

namespace OC {
class Model;
}

class QuadTree {
 public:
  // Child order: low X / high Z, high X / high Z, low X / low Z, high X / low Z.
  enum Child : unsigned { kLowXHighZ, kHighXHighZ, kLowXLowZ, kHighXLowZ };

  struct Node {
    BoundingBox mBox;
    // The leaves' models, and in inner nodes the models that cover the
    // node's whole ground area.
    std::vector<OC::Model*> mModels;
    // Null for a quarter that received no model.
    std::array<std::unique_ptr<Node>, 4> mChildren;
  };

  static constexpr unsigned kMaxDepth = 10;
  // A node narrower than this in X or Z (half extent) is not split.
  static constexpr float kMinHalfExtent = 0.8f;

  QuadTree() = default;
  QuadTree(const QuadTree&) = delete;
  QuadTree& operator=(const QuadTree&) = delete;
  ~QuadTree();

  // Replaces any tree with one built from the models' current world boxes,
  // in order. Logs the number of models before and the number of leaf
  // entries after; an empty list builds no tree.
  void Build(const std::vector<OC::Model*>& models);
  // Adds every visible model met in a node that meets the frustum, once per
  // frame, when its own box meets the frustum too. The caller clears each
  // model's visited flag before.
  void Cull(const Frustum& frustum, const mrl::Matrix4& view, RenderBucketMap& buckets) const;
  // Takes the model out of every node that holds it; nothing when none does.
  void Remove(const OC::Model* model);
  void Destroy();

  const Node* GetRoot() const { return mRoot.get(); }
  // Entries: a model held by several nodes counts once per node.
  mrl::Uint32 GetModelCount() const { return mModelCount; }
  mrl::Uint32 GetNodeCount() const { return mNodeCount; }

 private:
  struct Entry {
    OC::Model* mModel;
    BoundingBox mBox;
  };

  std::unique_ptr<Node> BuildNode(const BoundingBox& box, const std::vector<const Entry*>& entries, unsigned depth);
  std::unique_ptr<Node> MakeNode(const BoundingBox& box);
  void Hold(Node& node, OC::Model* model);

  std::unique_ptr<Node> mRoot;
  mrl::Uint32 mModelCount = 0;
  mrl::Uint32 mNodeCount = 0;
  // The nodes that hold each model, so a model leaves the tree without a walk.
  std::unordered_map<const OC::Model*, std::vector<Node*>> mNodesOf;
};

}  // namespace tvk
