/*
 * A keyed store of typed values: bool, float, signed and unsigned 32-bit integers, vectors with a
 * Relative flag, colours and strings. They are held in mData by name Hash, with script bindings
 * and XML reading and writing. mRemoved remembers names removed from the store, so Serialise can
 * write "Removed" markers that later drop those entries on reading; adding or reading an entry of
 * that name clears the mark. Add never overwrites, Set changes only an existing entry of the same
 * type, and Read logs and returns a fallback when the name or type does not match. Relative
 * vectors are read as offsets from the object's Transform position.
 */
#include "ObjectComponents/DataStore.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

#include "ObjectComponents/ComponentPattern.h"
#include "ObjectComponents/Transform.h"
#include "mrl/LogManager.h"
#include "vlm/Xml/Element.h"
#include "vlm/util/XMLTools.h"

namespace tvk::OC {

namespace {

// How each type of entry is named in log lines and in XML, by type tag.
struct EntryTypeNames {
  const char* setName;
  const char* readName;
  const char* element;
};

// NamesOf indexes this array by a type's index in DataStore::DataEntry, so the rows must stay in
// the order of the variant's alternatives.
constexpr EntryTypeNames kEntryTypes[std::variant_size_v<DataStore::DataEntry>] = {
    {"bool", "bool", "Boolean"},           {"mrl::Real", "mrl::Real", "Float32"}, {"mrl::Int32", "mrl::Int32", "Int32"},
    {"mrl::Uint32", "mrl::Uint32", "Uint32"}, {"Vector3", "Vector3f", "Vector3"},   {"Colour", "Colour", "Colour"},
    {"mrl::String", "mrl::String", "String"},
};

// A recursive compile-time search of the variant's alternatives. A type that is not in DataEntry
// fails to compile once Index runs past the end.
template <class T, size_t Index = 0>
constexpr size_t TypeTagOf() {
  if constexpr (std::is_same_v<std::variant_alternative_t<Index, DataStore::DataEntry>, T>)
    return Index;
  else
    return TypeTagOf<T, Index + 1>();
}

template <class T>
constexpr const EntryTypeNames& NamesOf() {
  return kEntryTypes[TypeTagOf<T>()];
}

constexpr const char* kRelativeField = "Relative";
// A written element that says an entry is gone: the template would bring it
// back otherwise.
constexpr const char* kRemovedElement = "Removed";

// Characters are cast to unsigned char before tolower, which keeps negative char values out of it.
// Lowering lets "TRUE" and "True" read as true.
std::string Lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

void LogMissing(const char* name) { MRL_LOG(mrl::LOG_ERROR) << "Data " << name << " does not exist."; }

// The element's "name" when it is present and not empty.
bool EntryName(const vlm::xml::Element& element, std::string& name) {
  name = element.GetAttribute(vlm::XMLTools::sNameAttribute);
  if (!name.empty()) return true;
  vlm::XMLTools::ReportSkipped(element, "a data entry needs a name");
  return false;
}

void WriteEntry(vlm::xml::Element& parent, const std::string& name, const DataStore::DataEntry& entry) {
  // Each entry becomes an element named after its type, with a name attribute. A vector writes its
  // fields plus a Boolean child named "Relative", a colour writes its channel fields, and the
  // other types write their value as text.
  std::visit(
      [&](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        vlm::xml::Element element = parent.AppendElement(NamesOf<T>().element);
        element.SetAttribute(vlm::XMLTools::sNameAttribute, name);
        if constexpr (std::is_same_v<T, DataStore::RelativeVector>) {
          vlm::XMLTools::SaveFields(element, value.vector);
          vlm::XMLTools::WriteMember(element, "Boolean", kRelativeField, value.relative);
        } else if constexpr (std::is_same_v<T, mrl::Colour>) {
          vlm::XMLTools::SaveFields(element, value);
        } else {
          vlm::XMLTools::MemberTraits<T>::Write(element, value);
        }
      },
      entry);
}

}  // namespace

namespace {

using DataStoreClass = bind::Class<DataStore, mrl::ObjectComponent>;

// An add method takes one more trailing argument of any kind, which it
// ignores. Stored converts the script's value to the entry's type.
template <class Script, class Stored = std::decay_t<Script>>
void BindAdd(DataStoreClass& scriptClass, const char* method) {
  scriptClass
      .Func(method, [](DataStore& store, const std::string& name,
                       Script value) { store.AddData(name.c_str(), static_cast<Stored>(value)); })
      .Func(method, [](DataStore& store, const std::string& name, Script value, const std::string&) {
        store.AddData(name.c_str(), static_cast<Stored>(value));
      });
}

template <class Script, class Stored = std::decay_t<Script>>
void BindSetAndRead(DataStoreClass& scriptClass, const char* setMethod, const char* readMethod) {
  scriptClass
      .Func(setMethod, [](DataStore& store, const std::string& name,
                          Script value) { store.SetData(name.c_str(), static_cast<Stored>(value)); })
      .Func(readMethod, [](const DataStore& store, const std::string& name) {
        // The stored value is cast back to the script type, so an unsigned value of 2^31 or more
        // comes back negative.
        return static_cast<std::decay_t<Script>>(store.ReadData<Stored>(name.c_str()));
      });
}

void BindVectorMethods(DataStoreClass& scriptClass) {
  using Vector = mrl::Vector3<float>;
  BindAdd<const Vector&>(scriptClass, "addvecdata");
  scriptClass
      .Func("addvecdata", [](DataStore& store, const std::string& name, float x, float y,
                             float z) { store.AddData(name.c_str(), x, y, z); })
      .Func("addvecdata", [](DataStore& store, const std::string& name, float x, float y, float z,
                             const std::string&) { store.AddData(name.c_str(), x, y, z); })
      .Func("addvecdata", [](DataStore& store, const std::string& name, float x, float y, float z, bool relative,
                             const std::string&) { store.AddData(name.c_str(), x, y, z, relative); })
      .Func("setvecdata", [](DataStore& store, const std::string& name,
                             const Vector& value) { store.SetData(name.c_str(), value); })
      .Func("setvecdata", [](DataStore& store, const std::string& name, float x, float y,
                             float z) { store.SetData(name.c_str(), Vector(x, y, z)); })
      .Func("readvecdata",
            [](const DataStore& store, const std::string& name) { return store.ReadData<Vector>(name.c_str()); })
      .Func("setvecrelative", [](DataStore& store, const std::string& name,
                                 bool relative) { store.SetVectorRelative(name.c_str(), relative); })
      .Func("isvecrelative",
            [](const DataStore& store, const std::string& name) { return store.IsVectorRelative(name.c_str()); });
}

void BindColourMethods(DataStoreClass& scriptClass) {
  BindAdd<const mrl::Colour&>(scriptClass, "addcoldata");
  scriptClass
      .Func("addcoldata", [](DataStore& store, const std::string& name, float r, float g, float b,
                             float a) { store.AddData(name.c_str(), r, g, b, a); })
      .Func("addcoldata", [](DataStore& store, const std::string& name, float r, float g, float b, float a,
                             const std::string&) { store.AddData(name.c_str(), r, g, b, a); })
      .Func("setcoldata", [](DataStore& store, const std::string& name,
                             const mrl::Colour& value) { store.SetData(name.c_str(), value); })
      .Func("setcoldata", [](DataStore& store, const std::string& name, float r, float g, float b,
                             float a) { store.SetData(name.c_str(), mrl::Colour(r, g, b, a)); })
      .Func("readcoldata", [](const DataStore& store, const std::string& name) {
        return store.ReadData<mrl::Colour>(name.c_str());
      });
}

// Script integers are 32-bit: an unsigned entry keeps the bit pattern, so
// values of 2^31 and more read back negative.
void BindDataStoreMembers(DataStoreClass& scriptClass) {
  BindAdd<bool>(scriptClass, "addbooldata");
  BindAdd<float>(scriptClass, "addfltdata");
  BindAdd<mrl::Int32>(scriptClass, "addintdata");
  // Script -1 is stored as 4294967295 and reads back through readuintdata as -1.
  BindAdd<mrl::Int32, mrl::Uint32>(scriptClass, "adduintdata");
  BindVectorMethods(scriptClass);
  BindColourMethods(scriptClass);
  BindAdd<const std::string&>(scriptClass, "addstrdata");
  scriptClass.Func("dataexists",
                   [](const DataStore& store, const std::string& name) { return store.DataExists(name.c_str()); });
  BindSetAndRead<bool>(scriptClass, "setbooldata", "readbooldata");
  BindSetAndRead<float>(scriptClass, "setfltdata", "readfltdata");
  BindSetAndRead<mrl::Int32>(scriptClass, "setintdata", "readintdata");
  BindSetAndRead<mrl::Int32, mrl::Uint32>(scriptClass, "setuintdata", "readuintdata");
  BindSetAndRead<const std::string&>(scriptClass, "setstrdata", "readstrdata");
  scriptClass.Func("removedata",
                   [](DataStore& store, const std::string& name) { store.RemoveData(name.c_str()); });
}

const ComponentRegistrar<DataStore> sRegistrar;
const ComponentAccessorBinding<DataStore> sAccessors;
const ScriptClassBinding<DataStore> sScriptClass(&BindDataStoreMembers);

}  // namespace

DataStore::DataStore(mrl::Object& owner) : WithComponentFile<vlm::XMLObjectComponent>(owner) {}

DataStore::~DataStore() = default;

// Entries are written in the unordered map's order, which can differ between saves; reading does
// not depend on it.
void DataStore::Serialise(vlm::xml::Node* node) const {
  vlm::xml::Element parent = node ? node->ToElement() : vlm::xml::Element();
  if (!parent) return;
  for (const auto& [name, entry] : mData) WriteEntry(parent, name.GetText(), entry);
  // Only names removed since loading or a previous save are listed here, since adding or reading
  // an entry clears its mark.
  for (const mrl::Hash& name : mRemoved)
    parent.AppendElement(kRemovedElement).SetAttribute(vlm::XMLTools::sNameAttribute, name.GetText());
}

namespace {

// The scalar entries: each element with a name and text replaces the entry
// of that name. Text that is not a number is logged and skipped.
template <class T>
void ReadScalarEntries(const vlm::xml::Element& parent, std::unordered_map<mrl::Hash, DataStore::DataEntry>& data) {
  for (vlm::xml::Element element = parent.FirstChildElement(NamesOf<T>().element); element;
       element = element.NextSiblingElement(NamesOf<T>().element)) {
    std::string name;
    if (!EntryName(element, name)) continue;
    if (!element.HasText()) {
      vlm::XMLTools::ReportSkipped(element, "it holds no value");
      continue;
    }
    T value{};
    if constexpr (std::is_same_v<T, bool>) {
      // Any text other than "true", in any case, reads as false without an error.
      value = Lowered(element.GetText()) == "true";
    } else if (!vlm::xml::ParseText(element.GetText(), value)) {
      vlm::XMLTools::ReportSkipped(element, std::string("its text is not a ") + NamesOf<T>().element);
      continue;
    }
    // Replaces an entry of the same name whatever its type.
    data.insert_or_assign(mrl::Hash(name), DataStore::DataEntry(value));
  }
}

// Each "Removed" element drops the entry it names and keeps the removal.
void ReadRemovals(const vlm::xml::Element& parent, std::unordered_map<mrl::Hash, DataStore::DataEntry>& data,
                  std::unordered_set<mrl::Hash>& removed) {
  std::string name;
  for (vlm::xml::Element element = parent.FirstChildElement(kRemovedElement); element;
       element = element.NextSiblingElement(kRemovedElement)) {
    if (!EntryName(element, name)) continue;
    // The mark is kept even when no entry was there, so a later save writes it out again.
    data.erase(mrl::Hash(name));
    removed.insert(mrl::Hash(name));
  }
}

}  // namespace

// Removals first, then entries type by type in a fixed order, so an
// element of a later type replaces an entry of the same name read earlier.
void DataStore::Deserialise(const vlm::xml::Node* node) {
  const vlm::xml::Element parent = node ? node->ToElement() : vlm::xml::Element();
  if (!parent) return;
  // Removals are read first, so an entry that the same element also holds is read back afterwards
  // and un-removed by the final erase_if.
  ReadRemovals(parent, mData, mRemoved);
  ReadScalarEntries<bool>(parent, mData);
  ReadScalarEntries<float>(parent, mData);
  ReadScalarEntries<mrl::Int32>(parent, mData);
  ReadScalarEntries<mrl::Uint32>(parent, mData);

  std::string name;
  for (vlm::xml::Element element = parent.FirstChildElement("Vector3"); element;
       element = element.NextSiblingElement("Vector3")) {
    if (!EntryName(element, name)) continue;
    // Only a first "Boolean" child named "Relative" with text gives the flag.
    std::optional<bool> relative;
    const vlm::xml::Element flag = element.FirstChildElement("Boolean");
    // The flag is read only when the first Boolean child is the Relative one; otherwise the
    // entry's flag is left as it was.
    if (flag && flag.HasText() && flag.GetAttribute(vlm::XMLTools::sNameAttribute) == kRelativeField)
      relative = Lowered(flag.GetText()) == "true";
    auto found = mData.find(mrl::Hash(name));
    // An entry of another type becomes a vector from (0, 0, 0), so the
    // fields the element leaves out are zero rather than left-over bits.
    if (found == mData.end() || !std::holds_alternative<RelativeVector>(found->second))
      found = mData.insert_or_assign(mrl::Hash(name), DataEntry(RelativeVector{})).first;
    RelativeVector& entry = std::get<RelativeVector>(found->second);
    // Fields missing from the element keep the entry's values: an entry of (1, 2, 3) read from an
    // element giving only y = 5 becomes (1, 5, 3).
    vlm::XMLTools::LoadFields(element, entry.vector);
    // Without a flag in the element, an existing vector keeps its flag.
    if (relative) entry.relative = *relative;
  }

  for (vlm::xml::Element element = parent.FirstChildElement("Colour"); element;
       element = element.NextSiblingElement("Colour")) {
    if (!EntryName(element, name)) continue;
    // Merged like a vector: the writer leaves out the channels equal to the
    // template's. A new colour starts white.
    auto found = mData.find(mrl::Hash(name));
    if (found == mData.end() || !std::holds_alternative<mrl::Colour>(found->second))
      found = mData.insert_or_assign(mrl::Hash(name), DataEntry(mrl::Colour(1.0f, 1.0f, 1.0f, 1.0f))).first;
    vlm::XMLTools::LoadFields(element, std::get<mrl::Colour>(found->second));
  }

  // An element without text is an empty text: that is how one is written.
  for (vlm::xml::Element element = parent.FirstChildElement("String"); element;
       element = element.NextSiblingElement("String")) {
    if (!EntryName(element, name)) continue;
    // Replaces an entry of any type with the text.
    mData.insert_or_assign(mrl::Hash(name), DataEntry(element.GetText()));
  }

  // This pass only reports element types that none of the loops above reads; it changes no
  // entries.
  for (vlm::xml::Element element = parent.FirstChildElement(); element; element = element.NextSiblingElement()) {
    const std::string type = element.Value();
    if (type != "Boolean" && type != "Float32" && type != "Int32" && type != "Uint32" && type != "Vector3" &&
        type != "Colour" && type != "String" && type != kRemovedElement)
      vlm::XMLTools::ReportSkipped(element, "a data store holds no entries of this type");
  }
  // An entry read is there again, whatever was removed before.
  std::erase_if(mRemoved, [this](const mrl::Hash& name) { return mData.contains(name); });
}


template <class T>
void DataStore::Add(const char* name, T value) {
  // try_emplace leaves an existing entry, even one of another type, untouched and reports no
  // error. Only a new entry clears its removal mark.
  if (mData.try_emplace(mrl::Hash(name), DataEntry(std::move(value))).second) mRemoved.erase(mrl::Hash(name));
}

void DataStore::AddData(const char* name, bool value) { Add(name, value); }
void DataStore::AddData(const char* name, float value) { Add(name, value); }
void DataStore::AddData(const char* name, mrl::Int32 value) { Add(name, value); }
void DataStore::AddData(const char* name, mrl::Uint32 value) { Add(name, value); }
void DataStore::AddData(const char* name, const std::string& value) { Add(name, value); }
void DataStore::AddData(const char* name, const mrl::Vector3<float>& value, bool relative) {
  Add(name, RelativeVector{value, relative});
}
void DataStore::AddData(const char* name, float x, float y, float z, bool relative) {
  Add(name, RelativeVector{{x, y, z}, relative});
}
void DataStore::AddData(const char* name, const mrl::Colour& value) { Add(name, value); }
// Builds the colour from its four channels.
void DataStore::AddData(const char* name, float r, float g, float b, float a) { Add(name, mrl::Colour(r, g, b, a)); }

template <class T>
void DataStore::Set(const char* name, const T& value) {
  // A missing name and a type mismatch are both logged and leave the store unchanged; otherwise
  // the value is replaced in place.
  auto found = mData.find(mrl::Hash(name));
  if (found == mData.end()) return LogMissing(name);
  if (!std::holds_alternative<T>(found->second)) {
    MRL_LOG(mrl::LOG_ERROR) << "Invalid data type. " << NamesOf<T>().setName << " expected.";
    return;
  }
  found->second = value;
}

void DataStore::SetData(const char* name, bool value) { Set(name, value); }
void DataStore::SetData(const char* name, float value) { Set(name, value); }
void DataStore::SetData(const char* name, mrl::Int32 value) { Set(name, value); }
void DataStore::SetData(const char* name, mrl::Uint32 value) { Set(name, value); }
void DataStore::SetData(const char* name, const std::string& value) { Set(name, value); }
void DataStore::SetData(const char* name, const mrl::Colour& value) { Set(name, value); }
void DataStore::SetData(const char* name, const mrl::Vector3<float>& value) {
  // The vector keeps its Relative flag.
  Set(name, RelativeVector{value, IsVectorRelative(name)});
}

template <class T>
T DataStore::Read(const char* name, T fallback) const {
  // Same lookup as Set, but the caller's fallback is returned on a miss.
  auto found = mData.find(mrl::Hash(name));
  if (found == mData.end()) {
    LogMissing(name);
    return fallback;
  }
  if (!std::holds_alternative<T>(found->second)) {
    MRL_LOG(mrl::LOG_ERROR) << "Invalid data type: " << name << " is not a " << NamesOf<T>().readName << "!";
    return fallback;
  }
  return std::get<T>(found->second);
}

template <>
bool DataStore::ReadData<bool>(const char* name) const {
  // The fallbacks for the other types are 0 for the numbers, an empty string, white for colours,
  // and a default RelativeVector for vectors.
  return Read(name, false);
}
template <>
float DataStore::ReadData<float>(const char* name) const {
  return Read(name, 0.0f);
}
template <>
mrl::Int32 DataStore::ReadData<mrl::Int32>(const char* name) const {
  return Read<mrl::Int32>(name, 0);
}
template <>
mrl::Uint32 DataStore::ReadData<mrl::Uint32>(const char* name) const {
  return Read<mrl::Uint32>(name, 0);
}
template <>
std::string DataStore::ReadData<std::string>(const char* name) const {
  return Read(name, std::string());
}
template <>
mrl::Colour DataStore::ReadData<mrl::Colour>(const char* name) const {
  return Read(name, mrl::Colour::WHITE);
}
template <>
mrl::Vector3<float> DataStore::ReadData<mrl::Vector3<float>>(const char* name) const {
  // The fallback goes through ApplyRelative just as a found entry does.
  return ApplyRelative(Read(name, RelativeVector{}));
}

mrl::Vector3<float> DataStore::ApplyRelative(const RelativeVector& entry) const {
  // Example: a relative entry of (0, 2, 0) on an object at (5, 0, 5) reads as (5, 2, 5); without a
  // Transform it reads as the bare offset.
  if (!entry.relative) return entry.vector;
  const Transform* transform = mObject->GetComponents().Get<Transform>();
  return transform ? entry.vector + transform->mPosition : entry.vector;
}

bool DataStore::DataExists(const char* name) const { return mData.contains(mrl::Hash(name)); }

void DataStore::RemoveData(const char* name) {
  // Removing a missing name logs nothing and leaves no mark.
  if (mData.erase(mrl::Hash(name)) != 0) mRemoved.insert(mrl::Hash(name));
}

// A missing name or a non-vector entry is ignored without a log.
void DataStore::SetVectorRelative(const char* name, bool relative) {
  auto found = mData.find(mrl::Hash(name));
  if (found != mData.end())
    if (auto* vector = std::get_if<RelativeVector>(&found->second)) vector->relative = relative;
}

bool DataStore::IsVectorRelative(const char* name) const {
  auto found = mData.find(mrl::Hash(name));
  if (found == mData.end()) return false;
  const auto* vector = std::get_if<RelativeVector>(&found->second);
  // False both for a missing name and for an entry that is not a vector.
  return vector && vector->relative;
}

}  // namespace tvk::OC
