#pragma once

namespace mrl {
class FileInfo;
}
namespace vlm::xml {
class Node;
}

namespace tvk {

// How the scene manager sees one drawable entry of the scene: whether it
// moves (then it is culled one by one every frame and kept out of the
// static quad tree) and whether the last cull found it in view.
//
// Its one member, "IsDynamic", is a typed XML member ("Boolean"). A class
// that also derives from an XML component declares the serialisers of both
// bases with one override each, writing the scene node's member first
// (WriteSceneNodeMembers / ReadSceneNodeMembers). The node does not derive from
// vlm::XMLSerialisable itself, so such a class has that base only once.
class SceneNode {
 public:
  SceneNode() = default;
  SceneNode(const SceneNode&) = delete;
  SceneNode& operator=(const SceneNode&) = delete;
  virtual ~SceneNode() = default;

  // Brings the cached matrices up to date (after a level has loaded, before
  // the quad tree is built from them).
  virtual void UpdateMatrices() = 0;

  // The member alone, appended to the element / read from its first
  // "Boolean" child named "IsDynamic" ("true" or "false" in any case; any
  // other text, or no element, leaves the flag).
  virtual void Serialise(vlm::xml::Node* node) const;
  // A document whose element "Component" holds the member; XML errors are
  // logged at level 8 and no file is written.
  virtual void Serialise(const mrl::FileInfo& file) const;
  virtual void Deserialise(const vlm::xml::Node* node);
  virtual void Deserialise(const mrl::FileInfo& file);

  // Set by the scene manager's cull for every model that entered a render
  // bucket this frame, cleared for all others.
  bool mInView = false;
  // A dynamic node is culled on its own every frame and kept out of the
  // quad tree.
  bool mIsDynamic = false;

 protected:
  void WriteSceneNodeMembers(vlm::xml::Node* node) const;
  void ReadSceneNodeMembers(const vlm::xml::Node* node);
};

}  // namespace tvk
