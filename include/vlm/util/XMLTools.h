#pragma once
// Typed XML members: every value kept in XML (a component's members, a
// settings record, a level's properties) is one child element named after
// the value's type, with the member's name in the attribute "name":
//   <Float32 name="NearPlane">0.1</Float32>
//   <Vector3 name="Position"><Float32 name="X">1</Float32>...</Vector3>
// A serialiser writes or reads its members as one chain:
//   MemberWriter writer{this, element};
//   SaveValue(SaveValue(writer, "Title", mTitle), "Style", mStyle);
// The member functions never throw; text that does not read as the member's
// type is logged at level 4 (with the file of the ReadSource that is open)
// and leaves the member. The file functions catch the XML layer's exceptions
// and log them.
#include <functional>
#include <string>

#include "vlm/Xml/Element.h"
#include "vlm/util/XMLMemberTraits.h"

namespace vlm::XMLTools {

// Names the file being read while it lives, for the lines that report what
// could not be read; sources nest, the innermost one counts.
class ReadSource {
 public:
  explicit ReadSource(std::string path);
  ~ReadSource();
  ReadSource(const ReadSource&) = delete;
  ReadSource& operator=(const ReadSource&) = delete;

  // The innermost open source; empty when none is open.
  static const std::string& Current();

 private:
  std::string mPath;
  const ReadSource* mOuter;
};

// A serialisation in progress: the object being written and the element its
// members are appended to.
struct MemberWriter {
  const void* object = nullptr;
  xml::Element element;
};

// A deserialisation in progress: the object being read and the element its
// members are looked up in.
struct MemberReader {
  void* object = nullptr;
  xml::Element element;
};

// Appends the member's element to the writer's element.
template <typename T>
MemberWriter SaveValue(MemberWriter writer, const std::string& name, const T& value) {
  if (writer.element) WriteMember(writer.element, MemberTraits<T>::sTypeName, name, value);
  return writer;
}

// A literal text is written as a "String".
inline MemberWriter SaveValue(MemberWriter writer, const std::string& name, const char* value) {
  return SaveValue(writer, name, std::string(value ? value : ""));
}

// The same under another element name of the same content, for members kept
// under a name of their own ("Vector3f" for a Vector3, "bool" for a flag).
template <typename T>
MemberWriter SaveValue(MemberWriter writer, const std::string& name, const T& value, const char* typeName) {
  if (writer.element) WriteMember(writer.element, typeName, name, value);
  return writer;
}

// Reads the member from the first matching child of the reader's element;
// without one the member keeps its value.
template <typename T>
MemberReader LoadValue(MemberReader reader, const std::string& name, T& value) {
  if (reader.element) ReadMember(reader.element, MemberTraits<T>::sTypeName, name, value);
  return reader;
}

template <typename T>
MemberReader LoadValue(MemberReader reader, const std::string& name, T& value, const char* typeName) {
  if (reader.element) ReadMember(reader.element, typeName, name, value);
  return reader;
}

// Only the field children of a compound, into or from an element that the
// caller already holds.
template <CompoundType T>
void SaveFields(xml::Element element, const T& value) {
  if (element) MemberTraits<T>::Write(element, value);
}

template <CompoundType T>
void LoadFields(const xml::Element& element, T& value) {
  if (element) MemberTraits<T>::Read(element, value);
}

// A whole object as one XML file: a document (no declaration) whose root
// element is named rootName and holds what writeMembers appends. An XML
// error is logged at level 8 and gives false; no file is then written.
bool SaveToFile(const std::string& rootName, const std::string& path,
                const std::function<void(xml::Element&)>& writeMembers);

// Loads the file and hands its first root-level element named rootName to
// readMembers. False, logged at level 8, when the file cannot be loaded or
// parsed or holds no such element; the object then keeps every value that
// was not read.
bool LoadFromFile(const std::string& rootName, const std::string& path,
                  const std::function<void(const xml::Element&)>& readMembers);

// A record with compound traits (a settings record), its root element named
// after the record.
template <CompoundType T>
bool SaveToFile(const T& object, const std::string& path) {
  return SaveToFile(MemberTraits<T>::sTypeName, path, [&object](xml::Element& root) { SaveFields(root, object); });
}

template <CompoundType T>
bool LoadFromFile(T& object, const std::string& path) {
  return LoadFromFile(MemberTraits<T>::sTypeName, path, [&object](const xml::Element& root) { LoadFields(root, object); });
}

}  // namespace vlm::XMLTools
