/*
 * Wraps one TinyXML node pointer, which may be null. Most members reach it through Get, which
 * throws on null, while GetType, Row and ToElement answer a null node with None, 0 or a null
 * Element. Navigation returns wrappers that may hold null, for the caller to test. Children are
 * added only through GetParentable.
 */
#include "vlm/Xml/Node.h"

#include <tinyxml.h>

#include <string>

#include "vlm/Xml/Element.h"
#include "vlm/Xml/Exception.h"

namespace vlm::xml {

TiXmlNode* Node::Get() const {
  if (!mNode) throw Exception("Operation on a null XML node");
  return mNode;
}

// Text, comment and declaration nodes fail here, with their value in the message, before any child
// is linked.
TiXmlNode* Node::GetParentable() const {
  TiXmlNode* node = Get();
  if (!node->ToElement() && !node->ToDocument())
    throw Exception("XML node \"" + std::string(node->Value()) + "\" cannot hold child nodes");
  return node;
}

NodeType Node::GetType() const {
  if (!mNode) return NodeType::None;
  switch (mNode->Type()) {
    case TiXmlNode::TINYXML_DOCUMENT: return NodeType::Document;
    case TiXmlNode::TINYXML_ELEMENT: return NodeType::Element;
    case TiXmlNode::TINYXML_COMMENT: return NodeType::Comment;
    case TiXmlNode::TINYXML_TEXT: return NodeType::Text;
    case TiXmlNode::TINYXML_DECLARATION: return NodeType::Declaration;
    default: return NodeType::Unknown;
  }
}

std::string Node::Value() const { return Get()->ValueStr(); }

int Node::Row() const { return mNode ? mNode->Row() : 0; }

Element Node::ToElement() const { return Element(mNode ? mNode->ToElement() : nullptr); }

Node Node::FirstChild() const { return Node(Get()->FirstChild()); }

Node Node::NextSibling() const { return Node(Get()->NextSibling()); }

bool Node::NoChildren() const { return Get()->NoChildren(); }

// An empty name stands for any element.
Element Node::FirstChildElement(std::string_view name) const {
  TiXmlNode* node = Get();
  // The copy to std::string is needed because a string_view need not end in a NUL.
  return Element(name.empty() ? node->FirstChildElement() : node->FirstChildElement(std::string(name)));
}

Element Node::NextSiblingElement(std::string_view name) const {
  TiXmlNode* node = Get();
  return Element(name.empty() ? node->NextSiblingElement() : node->NextSiblingElement(std::string(name)));
}

Element Node::RequireFirstChildElement(std::string_view name) const {
  Element child = FirstChildElement(name);
  if (!child) throw Exception("Child element \"" + std::string(name) + "\" not found in \"" + Value() + "\"");
  return child;
}

Element Node::AppendElement(const std::string& name) {
  TiXmlNode* parent = GetParentable();
  // LinkEndChild takes ownership of the new element, so the parent's tree deletes it.
  return Element(parent->LinkEndChild(new TiXmlElement(name))->ToElement());
}

Node Node::AppendCopy(const Node& node) {
  TiXmlNode* parent = GetParentable();
  const TiXmlNode* source = node.Get();
  if (source->ToDocument()) throw Exception("A whole document cannot be copied into a node");
  // InsertEndChild links a clone and leaves the source in its own tree; the result wraps the
  // clone.
  return Node(parent->InsertEndChild(*source));
}

void Node::RemoveChild(const Node& child) {
  TiXmlNode* parent = Get();
  TiXmlNode* removed = child.Get();
  // TinyXML's RemoveChild also deletes the node, so `child` and any other wrapper of it must not
  // be used afterwards.
  if (removed->Parent() != parent)
    throw Exception("XML node \"" + removed->ValueStr() + "\" is not a child of \"" + parent->ValueStr() + "\"");
  parent->RemoveChild(removed);
}

}  // namespace vlm::xml
