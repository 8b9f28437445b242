#pragma once
#include <string>
#include <string_view>

class TiXmlNode;

namespace vlm::xml {

class Element;

enum class NodeType { None, Document, Element, Comment, Text, Declaration, Unknown };

// A handle on one node of a document: cheap to copy, never owning. A default
// handle is null; lookups that find nothing return null handles rather than
// throwing. A handle is valid while its document lives and the node has not
// been removed.
class Node {
 public:
  Node() = default;

  explicit operator bool() const { return mNode != nullptr; }
  bool IsNull() const { return mNode == nullptr; }
  bool operator==(const Node& other) const { return mNode == other.mNode; }

  NodeType GetType() const;
  // The element's tag name, a text node's text, a comment's content.
  std::string Value() const;
  // The line of the source text the node was parsed from; 0 when unknown.
  int Row() const;
  // The same node as an element; null when it is none.
  Element ToElement() const;

  Node FirstChild() const;
  Node NextSibling() const;
  bool NoChildren() const;

  // Child and sibling elements, optionally only those with the tag name.
  Element FirstChildElement(std::string_view name = {}) const;
  Element NextSiblingElement(std::string_view name = {}) const;
  // As FirstChildElement, but throws Exception when there is none.
  Element RequireFirstChildElement(std::string_view name) const;

  // Appends a new, empty element after the existing children.
  Element AppendElement(const std::string& name);
  // Appends a deep copy of the node (from this or another document).
  Node AppendCopy(const Node& node);
  // Removes and destroys a child of this node; handles on it become invalid.
  void RemoveChild(const Node& child);

 protected:
  explicit Node(TiXmlNode* node) : mNode(node) {}
  static Node Wrap(TiXmlNode* node) { return Node(node); }
  // Throws when the handle is null: every operation below needs a node.
  TiXmlNode* Get() const;
  // Throws when the node cannot hold children (a text, a comment).
  TiXmlNode* GetParentable() const;

  TiXmlNode* mNode = nullptr;
};

}  // namespace vlm::xml
