#include "vlm/util/XMLObject.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "mrl/FileInfo.h"
#include "mrl/FileSystem.h"
#include "mrl/LogManager.h"
#include "mrl/ObjectRegistry.h"
#include "vlm/Xml/Document.h"
#include "vlm/Xml/Element.h"
#include "vlm/Xml/Exception.h"
#include "vlm/util/XMLTools.h"

namespace vlm {

const char* const XMLObject::sObjectTagName = "Object";
const char* const XMLObject::sObjectResourceAttributeName = "resource";
const char* const XMLObject::sComponentTagName = "Component";
const char* const XMLObject::sComponentTypeAttributeName = "type";
const char* const XMLObject::sComponentResourceAttributeName = "resource";
const char* const XMLObject::sComponentInitOrderAttributeName = "initorder";

namespace {

// File errors are logged under a fixed source and line per direction, so
// that log readers can tell a failed save from a failed load.
constexpr const char* kLogSource = "XMLObject";
constexpr int kWriteLogLine = 171;
constexpr int kReadLogLine = 183;

// The templates being read or merged, outermost first: a template that
// turns up again would make the chain endless.
using TemplateChain = std::vector<std::string>;

bool Contains(const TemplateChain& chain, const std::string& key) {
  return std::find(chain.begin(), chain.end(), key) != chain.end();
}

// The file of a resource id, or null when the id is empty or unknown.
const mrl::FileInfo* FindResource(const std::string& id) {
  return id.empty() ? nullptr : mrl::FileSystem::Instance().GetResource(mrl::Hash(id));
}

// The leading decimal integer of the text ("12abc" is 12, "abc" is 0),
// kept within the range of an int.
int LeadingInteger(const std::string& text) {
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

bool HasChildElement(const xml::Element& element) { return static_cast<bool>(element.FirstChildElement()); }

// The value of the first child node: an element's text, or empty.
std::string FirstChildValue(const xml::Element& element) {
  const xml::Node first = element.FirstChild();
  return first ? first.Value() : std::string();
}

// 1 when both elements have the same name and the same attributes (at least
// one), -1 when they have the same name and no attributes, 0 otherwise.
int CompareElements(const xml::Element& a, const xml::Element& b) {
  if (a.Value() != b.Value()) return 0;
  const std::vector<xml::Element::Attribute> attributesA = a.GetAttributes();
  const std::vector<xml::Element::Attribute> attributesB = b.GetAttributes();
  if (attributesA.empty() && attributesB.empty()) return -1;
  if (attributesA.size() != attributesB.size()) return 0;
  for (const xml::Element::Attribute& attribute : attributesA)
    if (std::find(attributesB.begin(), attributesB.end(), attribute) == attributesB.end()) return 0;
  return 1;
}

// Lays the source's children into the target: leaves are appended (so the
// first of equal leaves is the nearest template's), compounds are merged
// into the target's matching compound or appended when there is none.
void MergeElements(const xml::Element& source, xml::Element target) {
  for (xml::Element child = source.FirstChildElement(); child; child = child.NextSiblingElement()) {
    if (!HasChildElement(child)) {
      target.AppendCopy(child);
      continue;
    }
    xml::Element match = target.FirstChildElement();
    while (match && CompareElements(match, child) != 1) match = match.NextSiblingElement();
    if (match)
      MergeElements(child, match);
    else
      target.AppendCopy(child);
  }
}

// Builds in the target the merged content of the chain of object templates
// that starts at the id. Depth 0 merges every template and names the first
// one in the target's "resource"; each level of depth skips one template.
// Unknown or unreadable templates end the chain without a message.
void MergeObjectTemplate(xml::Element target, const std::string& id, unsigned int depth, TemplateChain& chain) {
  if (Contains(chain, id)) {
    MRL_LOG(mrl::LOG_ERROR) << "Object template " << id << " refers back to itself through its \""
                            << XMLObject::sObjectResourceAttributeName << "\"; the template chain stops there";
    return;
  }
  const mrl::FileInfo* file = FindResource(id);
  if (!file) return;
  chain.push_back(id);
  try {
    xml::Document document;
    document.LoadFile(file->GetPath());
    const xml::Element templateElement = document.FirstChildElement(XMLObject::sObjectTagName);
    if (!templateElement) return;
    if (depth == 0) MergeElements(templateElement, target);
    const std::string parent = templateElement.GetAttribute(XMLObject::sObjectResourceAttributeName);
    if (!parent.empty()) MergeObjectTemplate(target, parent, depth == 0 ? 0 : depth - 1, chain);
    // After the parents: the nearest merged template is the one named.
    if (depth == 0) target.SetAttribute(XMLObject::sObjectResourceAttributeName, id);
  } catch (const xml::Exception&) {
    // A template that cannot be read merges nothing.
  }
}

// The first "Component" element of the component file with the id; null
// (the document left empty) when the id is unknown or the file unreadable.
xml::Element LoadComponentTemplate(const std::string& id, xml::Document& document) {
  const mrl::FileInfo* file = FindResource(id);
  if (!file) return xml::Element();
  try {
    document.LoadFile(file->GetPath());
    return document.FirstChildElement(XMLObject::sComponentTagName);
  } catch (const xml::Exception&) {
    return xml::Element();
  }
}

xml::Element FindComponentElement(const xml::Element& parent, const std::string& type) {
  for (xml::Element element = parent.FirstChildElement(XMLObject::sComponentTagName); element;
       element = element.NextSiblingElement(XMLObject::sComponentTagName))
    if (element.GetAttribute(XMLObject::sComponentTypeAttributeName) == type) return element;
  return xml::Element();
}

xml::Element WriteComponentElement(const mrl::ObjectComponent& component, xml::Element parent) {
  xml::Element element = parent.AppendElement(XMLObject::sComponentTagName);
  element.SetAttribute(XMLObject::sComponentTypeAttributeName, component.GetType().GetText());
  if (component.mInitOrder != 0) element.SetAttribute(XMLObject::sComponentInitOrderAttributeName, component.mInitOrder);
  if (!component.GetResource().IsEmpty())
    element.SetAttribute(XMLObject::sComponentResourceAttributeName, component.GetResource().GetText());
  if (const auto* serialisable = dynamic_cast<const XMLSerialisable*>(&component)) serialisable->Serialise(&element);
  return element;
}

// The init order an element gives its component when read: its leading
// integer, 0 when absent or not a number.
int InitOrderOf(const xml::Element& element) {
  return LeadingInteger(element.GetAttribute(XMLObject::sComponentInitOrderAttributeName));
}

// A written component element that the template makes redundant may go only
// when the template would bring back the same init order and resource too.
// Init orders are compared as the numbers they are read as ("0", "00" and
// none are all 0), resources as ids.
bool SameComponentAttributes(const xml::Element& written, const xml::Element& templateElement) {
  return InitOrderOf(written) == InitOrderOf(templateElement) &&
         written.GetAttribute(XMLObject::sComponentResourceAttributeName) ==
             templateElement.GetAttribute(XMLObject::sComponentResourceAttributeName);
}

// Whether reading an element reads the template it names first: always,
// but for the object's own template at the top of a read, which the object
// manager read already when it made the object from that id. Read again, it
// would add its list entries (region points, scripts) a second time.
enum class TemplateRead { kAlways, kUnlessOwn };

void ReadObjectElement(XMLObject& object, const xml::Element& element, TemplateChain& chain,
                       TemplateRead templateRead = TemplateRead::kAlways);

void ReadObjectFile(XMLObject& object, const mrl::FileInfo& file, TemplateChain& chain) {
  if (Contains(chain, file.GetPath())) {
    MRL_LOG(mrl::LOG_ERROR) << "Object template " << file.GetPath()
                            << " is already being read: the template chain refers to itself and stops there";
    return;
  }
  chain.push_back(file.GetPath());
  try {
    xml::Document document;
    document.LoadFile(file.GetPath());
    const XMLTools::ReadSource source(file.GetPath());
    ReadObjectElement(object, document.RequireFirstChildElement(XMLObject::sObjectTagName), chain);
  } catch (const xml::Exception& error) {
    mrl::LogLine(mrl::LOG_ERROR, kLogSource, kReadLogLine) << error.what();
  }
  chain.pop_back();
}

void ReadComponentElement(XMLObject& object, const xml::Element& element) {
  const std::string type = element.GetAttribute(XMLObject::sComponentTypeAttributeName);
  if (type.empty()) return;
  const std::string resource = element.GetAttribute(XMLObject::sComponentResourceAttributeName);
  const std::string initOrder = element.GetAttribute(XMLObject::sComponentInitOrderAttributeName);

  mrl::ObjectComponentTable& components = object.GetComponents();
  mrl::ObjectComponent* component = components.Get(mrl::Hash(type));
  // The table logs a type that the registry does not know.
  if (!component) component = components.AddUninitialised(mrl::Hash(type), mrl::Hash(resource));
  if (!component) {
    XMLTools::ReportSkipped(element, "no component of the type " + type + " could be made");
    return;
  }

  if (HasChildElement(element))
    if (auto* serialisable = dynamic_cast<XMLSerialisable*>(component)) serialisable->Deserialise(&element);
  if (!initOrder.empty())
    if (const int order = LeadingInteger(initOrder); order != 0) component->mInitOrder = order;
}

void ReadObjectElement(XMLObject& object, const xml::Element& element, TemplateChain& chain,
                       TemplateRead templateRead) {
  const std::string resource = element.GetAttribute(XMLObject::sObjectResourceAttributeName);
  const bool ownTemplate = !resource.empty() && mrl::Hash(resource) == object.GetResource();
  const bool readTemplate = templateRead == TemplateRead::kAlways || !ownTemplate;
  if (const mrl::FileInfo* file = readTemplate ? FindResource(resource) : nullptr) ReadObjectFile(object, *file, chain);
  for (xml::Element child = element.FirstChildElement(XMLObject::sComponentTagName); child;
       child = child.NextSiblingElement(XMLObject::sComponentTagName))
    ReadComponentElement(object, child);
}

}  // namespace

const bool XMLObject::sRegistered =
    mrl::ObjectRegistry::Instance().RegisterObject(mrl::Hash("XMLObject"), &XMLObject::CreateXMLObject);

XMLObject::XMLObject() = default;

XMLObject::~XMLObject() = default;

mrl::Object* XMLObject::CreateXMLObject() { return new XMLObject(); }

void XMLObject::Serialise(const mrl::FileInfo& file) const {
  try {
    xml::Document document;
    xml::Element root = document.AppendElement(sObjectTagName);
    Serialise(&root, 1);
    document.SaveFile(file.GetPath());
  } catch (const xml::Exception& error) {
    mrl::LogLine(mrl::LOG_ERROR, kLogSource, kWriteLogLine) << error.what();
  }
}

void XMLObject::Deserialise(const mrl::FileInfo& file) {
  TemplateChain chain;
  ReadObjectFile(*this, file, chain);
}

void XMLObject::Serialise(xml::Node* node) const { Serialise(node, 0); }

void XMLObject::Deserialise(const xml::Node* node) {
  const xml::Element element = node ? node->ToElement() : xml::Element();
  if (!element) return;
  TemplateChain chain;
  ReadObjectElement(*this, element, chain, TemplateRead::kUnlessOwn);
}

void XMLObject::Serialise(xml::Node* node, unsigned int depth) const {
  xml::Element output = node ? node->ToElement() : xml::Element();
  if (!output) return;

  xml::Document scratch;
  xml::Element merged = scratch.AppendElement(sObjectTagName);
  if (!GetResource().IsEmpty()) {
    TemplateChain chain;
    MergeObjectTemplate(merged, GetResource().GetText(), depth, chain);
    std::string resource = merged.GetAttribute(sObjectResourceAttributeName);
    // Inside a level the object keeps naming its own template even when it
    // cannot be read now, so that the link survives a save.
    if (resource.empty() && depth == 0) resource = GetResource().GetText();
    output.SetAttribute(sObjectResourceAttributeName, resource);
  }
  const bool hasTemplate = HasChildElement(merged);

  for (const mrl::ObjectComponent* component : GetComponents()) {
    xml::Element written = WriteComponentElement(*component, output);
    const std::string& componentResource = component->GetResource().GetText();
    if (hasTemplate) {
      xml::Element found = FindComponentElement(merged, component->GetType().GetText());
      if (!found) continue;
      xml::Document componentDocument;
      if (const xml::Element componentTemplate = LoadComponentTemplate(componentResource, componentDocument))
        MergeElements(componentTemplate, found);
      RemoveRedundantNodes(&written, &found);
      if (written.NoChildren() && SameComponentAttributes(written, found)) output.RemoveChild(written);
    } else {
      xml::Document componentDocument;
      // Kept even when empty: reading it creates the component.
      if (const xml::Element componentTemplate = LoadComponentTemplate(componentResource, componentDocument))
        RemoveRedundantNodes(&written, &componentTemplate);
    }
  }
}

void XMLObject::RemoveRedundantNodes(xml::Element* written, const xml::Element* templateElement) {
  xml::Element next;
  for (xml::Element child = written->FirstChildElement(); child; child = next) {
    next = child.NextSiblingElement();

    xml::Element match = templateElement->FirstChildElement();
    for (; match; match = match.NextSiblingElement()) {
      const int comparison = CompareElements(match, child);
      if (comparison == 1) break;
      if (comparison == -1 && !HasChildElement(match) && !HasChildElement(child) && match.FirstChild() &&
          child.FirstChild() && match.FirstChild().Value() == child.FirstChild().Value())
        break;
    }
    if (!match) continue;

    if (HasChildElement(match)) {
      RemoveRedundantNodes(&child, &match);
      if (child.NoChildren()) written->RemoveChild(child);
    } else if (FirstChildValue(match) == FirstChildValue(child)) {
      written->RemoveChild(child);
    }
  }
}

}  // namespace vlm
