#pragma once
// How each type of member is kept in XML. A typed member is one element
// named after its type, with the attribute "name"; MemberTraits<T> gives the
// element's type name and how its content is written and read:
//   sTypeName      the element name ("Float32", "Vector3", ...);
//   Write(e, v)    fills a new element with the value;
//   Accepts(e)     whether a matching element can be read (scalars with no
//                  text are passed over and the search goes on);
//   Read(e, v)     reads the value; what cannot be read leaves it unchanged.
// The building blocks below cover scalars, flags, texts, enumerations and
// compounds; a type outside this library (an enumeration of the game, a
// quaternion, a bounding box) gets its traits by specialising MemberTraits
// with one of them, for example
//   template <> struct vlm::XMLTools::MemberTraits<tvk::LatchType>
//       : vlm::XMLTools::EnumMember<"LatchType", tvk::LatchType> {};
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>

#include "mrl/Colour.h"
#include "mrl/Types.h"
#include "mrl/Vector2.h"
#include "mrl/Vector3.h"
#include "vlm/Xml/Element.h"
#include "vlm/util/StringList.h"

namespace vlm::XMLTools {

// A string literal usable as a template argument: MemberTraits carry their
// element names in their types.
template <std::size_t N>
struct TypeName {
  char text[N]{};
  constexpr TypeName(const char (&literal)[N]) { std::copy_n(literal, N, text); }
};

template <typename T>
struct MemberTraits {
  static_assert(sizeof(T) == 0, "No XML member traits for this type: specialise vlm::XMLTools::MemberTraits");
};

inline constexpr const char* sNameAttribute = "name";

// Logs at level 4 that the element could not be read and was skipped,
// naming the file being read (ReadSource) and the element's line.
void ReportSkipped(const xml::Element& element, const std::string& reason);

// The element of one member, appended to the parent after its children.
template <typename T>
void WriteMember(xml::Element& parent, const char* typeName, const std::string& name, const T& value) {
  xml::Element element = parent.AppendElement(typeName);
  element.SetAttribute(sNameAttribute, name);
  MemberTraits<T>::Write(element, value);
}

// Reads the first readable child of the type name whose "name" is exactly the
// member name (a child without "name" never matches). False when there is
// none; the value is then untouched.
template <typename T>
bool ReadMember(const xml::Element& parent, const char* typeName, const std::string& name, T& value) {
  for (xml::Element child = parent.FirstChildElement(typeName); child; child = child.NextSiblingElement(typeName)) {
    if (!child.HasAttribute(sNameAttribute) || child.GetAttribute(sNameAttribute) != name) continue;
    if (!MemberTraits<T>::Accepts(child)) continue;
    MemberTraits<T>::Read(child, value);
    return true;
  }
  return false;
}

// A value kept as text through the standard streams (numbers).
template <TypeName Name, typename T>
struct TextMember {
  static constexpr const char* sTypeName = Name.text;
  static void Write(xml::Element& element, const T& value) { element.SetText(xml::FormatText(value)); }
  static bool Accepts(const xml::Element& element) { return element.HasText(); }
  static void Read(const xml::Element& element, T& value) {
    if (!xml::ParseText(element.GetText(), value)) ReportSkipped(element, "its text is not a " + std::string(Name.text));
  }
};

// "true" or "false"; read in any case; any other word leaves the flag.
struct BooleanMember {
  static constexpr const char* sTypeName = "Boolean";
  static void Write(xml::Element& element, bool value) { element.SetText(value ? "true" : "false"); }
  static bool Accepts(const xml::Element& element) { return element.HasText(); }
  static void Read(const xml::Element& element, bool& value) {
    std::string text = element.GetText();
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    if (text == "true")
      value = true;
    else if (text == "false")
      value = false;
    else
      ReportSkipped(element, "its text is neither true nor false");
  }
};

// The text itself. The first match is taken even without text, which then
// reads as the empty text.
struct StringMember {
  static constexpr const char* sTypeName = "String";
  static void Write(xml::Element& element, const std::string& value) { element.SetText(value); }
  static bool Accepts(const xml::Element&) { return true; }
  static void Read(const xml::Element& element, std::string& value) { value = element.GetText(); }
};

struct StringListMember {
  static constexpr const char* sTypeName = "StringList";
  static void Write(xml::Element& element, const StringList& value) { element.SetText(value.Join()); }
  static bool Accepts(const xml::Element& element) { return element.HasText(); }
  static void Read(const xml::Element& element, StringList& value) { value = StringList::Split(element.GetText()); }
};

// An enumeration kept as its value in signed decimal, under the
// enumeration's own name. A number outside the enumeration's underlying
// type leaves the member unchanged.
template <TypeName Name, typename E>
struct EnumMember {
  static_assert(std::is_enum_v<E>);
  using Underlying = std::underlying_type_t<E>;
  static constexpr const char* sTypeName = Name.text;
  static void Write(xml::Element& element, E value) {
    element.SetText(xml::FormatText(static_cast<long long>(static_cast<Underlying>(value))));
  }
  static bool Accepts(const xml::Element& element) { return element.HasText(); }
  static void Read(const xml::Element& element, E& value) {
    long long number = 0;
    if (xml::ParseText(element.GetText(), number) && std::in_range<Underlying>(number))
      value = static_cast<E>(static_cast<Underlying>(number));
    else
      ReportSkipped(element, "its text is not a " + std::string(Name.text));
  }
};

// One field of a compound: a child member named Tag, of the field's own type.
template <typename Pointer>
struct MemberPointer;
template <typename Owner_, typename Value_>
struct MemberPointer<Value_ Owner_::*> {
  using Owner = Owner_;
  using Value = Value_;
};

template <TypeName Tag, auto Pointer>
struct Field {
  using Owner = typename MemberPointer<decltype(Pointer)>::Owner;
  using Value = typename MemberPointer<decltype(Pointer)>::Value;
  static void Write(xml::Element& element, const Owner& object) {
    WriteMember(element, MemberTraits<Value>::sTypeName, Tag.text, object.*Pointer);
  }
  static void Read(const xml::Element& element, Owner& object) {
    ReadMember(element, MemberTraits<Value>::sTypeName, Tag.text, object.*Pointer);
  }
};

// A value kept as child members, written in the order of the fields. The
// first matching element is read, field by field; a missing field keeps its
// value. Also the shape of a whole record saved to a file, whose root
// element is named after the record.
template <TypeName Name, typename... Fields>
struct CompoundMember {
  static constexpr const char* sTypeName = Name.text;
  static constexpr bool sIsCompound = true;
  template <typename T>
  static void Write(xml::Element& element, const T& value) {
    (Fields::Write(element, value), ...);
  }
  static bool Accepts(const xml::Element&) { return true; }
  template <typename T>
  static void Read(const xml::Element& element, T& value) {
    (Fields::Read(element, value), ...);
  }
};

template <typename T>
concept CompoundType = requires { requires MemberTraits<T>::sIsCompound; };

template <>
struct MemberTraits<float> : TextMember<"Float32", float> {};
template <>
struct MemberTraits<mrl::Int32> : TextMember<"Int32", mrl::Int32> {};
template <>
struct MemberTraits<mrl::Uint32> : TextMember<"Uint32", mrl::Uint32> {};
template <>
struct MemberTraits<mrl::Uint16> : TextMember<"Uint16", mrl::Uint16> {};
template <>
struct MemberTraits<bool> : BooleanMember {};
template <>
struct MemberTraits<std::string> : StringMember {};
template <>
struct MemberTraits<StringList> : StringListMember {};

template <>
struct MemberTraits<mrl::Vector2<float>>
    : CompoundMember<"Vector2", Field<"X", &mrl::Vector2<float>::x>, Field<"Y", &mrl::Vector2<float>::y>> {};
template <>
struct MemberTraits<mrl::Vector3<float>>
    : CompoundMember<"Vector3", Field<"X", &mrl::Vector3<float>::x>, Field<"Y", &mrl::Vector3<float>::y>,
                     Field<"Z", &mrl::Vector3<float>::z>> {};
template <>
struct MemberTraits<mrl::Colour> : CompoundMember<"Colour", Field<"R", &mrl::Colour::r>, Field<"G", &mrl::Colour::g>,
                                                  Field<"B", &mrl::Colour::b>, Field<"A", &mrl::Colour::a>> {};

// A quaternion stored w first, with float fields w, x, y, z; written X, Y, Z, W.
template <typename Q>
struct QuaternionMember
    : CompoundMember<"Quaternion", Field<"X", &Q::x>, Field<"Y", &Q::y>, Field<"Z", &Q::z>, Field<"W", &Q::w>> {};

// A box of two vector corners (fields named by the caller, in whatever order
// the box stores them); written "Min" first, then "Max".
template <auto MinCorner, auto MaxCorner>
struct BoundingBoxMember : CompoundMember<"BoundingBox", Field<"Min", MinCorner>, Field<"Max", MaxCorner>> {};

}  // namespace vlm::XMLTools
