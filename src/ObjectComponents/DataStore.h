#pragma once
#include "ObjectComponents/MemberComponent.h"
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "mrl/Colour.h"
#include "mrl/Hash.h"
#include "mrl/Types.h"
#include "mrl/Vector3.h"
#include "vlm/util/XMLObjectComponent.h"

namespace tvk::OC {

// Named, typed values that designers set in an object's XML and scripts add,
// change and read at run time. They travel with the object into level and
// checkpoint files. A vector may be Relative: it then holds an offset from
// the object and reads back as a world position that follows its Transform.
class DataStore final : public WithComponentFile<vlm::XMLObjectComponent> {
 public:
  struct RelativeVector {
    mrl::Vector3<float> vector;
    bool relative = false;
    bool operator==(const RelativeVector&) const = default;
  };

  // The value of one entry; its index is the entry's type tag (0 bool,
  // 1 float, 2 Int32, 3 Uint32, 4 Vector3, 5 Colour, 6 String).
  using DataEntry = std::variant<bool, float, mrl::Int32, mrl::Uint32, RelativeVector, mrl::Colour, std::string>;

  explicit DataStore(mrl::Object& owner);
  ~DataStore() override;

  using vlm::XMLObjectComponent::Deserialise;
  using vlm::XMLObjectComponent::Serialise;

  void Initialise() override {}
  void Shutdown() override {}
  // One element per entry, named after its type, with the entry's name in
  // "name", and a "Removed" element naming each entry removed since the
  // store was read (one its template holds would come back otherwise).
  // Reading drops the entries "Removed" names, then replaces entries by
  // name; Vector3 and Colour entries merge field by field. Elements that
  // cannot be read are logged and skipped.
  void Serialise(vlm::xml::Node* node) const override;
  void Deserialise(const vlm::xml::Node* node) override;

  // Adds an entry when the name is free; an existing entry of any type is
  // left as it is, silently.
  void AddData(const char* name, bool value);
  void AddData(const char* name, float value);
  void AddData(const char* name, mrl::Int32 value);
  void AddData(const char* name, mrl::Uint32 value);
  void AddData(const char* name, const std::string& value);
  void AddData(const char* name, const mrl::Vector3<float>& value, bool relative = false);
  void AddData(const char* name, float x, float y, float z, bool relative = false);
  void AddData(const char* name, const mrl::Colour& value);
  void AddData(const char* name, float r, float g, float b, float a);

  // Replaces the value of an existing entry of the same type (a vector keeps
  // its Relative flag); otherwise logs and changes nothing.
  void SetData(const char* name, bool value);
  void SetData(const char* name, float value);
  void SetData(const char* name, mrl::Int32 value);
  void SetData(const char* name, mrl::Uint32 value);
  void SetData(const char* name, const std::string& value);
  void SetData(const char* name, const mrl::Vector3<float>& value);
  void SetData(const char* name, const mrl::Colour& value);

  // The entry's value when it exists with type T; otherwise logs and gives
  // the fallback (false, 0, "", (0, 0, 0), white). A Relative vector reads
  // as the stored offset plus the Transform's position, when there is one.
  template <class T>
  T ReadData(const char* name) const;

  bool DataExists(const char* name) const;
  // Nothing happens for a missing name. The removal is written with the
  // store, so that it outlasts a save and a restore.
  void RemoveData(const char* name);
  // Only on a Vector3 entry; silent otherwise.
  void SetVectorRelative(const char* name, bool relative);
  bool IsVectorRelative(const char* name) const;

  const std::unordered_map<mrl::Hash, DataEntry>& GetEntries() const { return mData; }

 private:
  template <class T>
  void Add(const char* name, T value);
  template <class T>
  void Set(const char* name, const T& value);
  template <class T>
  T Read(const char* name, T fallback) const;
  mrl::Vector3<float> ApplyRelative(const RelativeVector& entry) const;

  std::unordered_map<mrl::Hash, DataEntry> mData;
  // Names removed and not added again since.
  std::unordered_set<mrl::Hash> mRemoved;
};

template <>
bool DataStore::ReadData<bool>(const char* name) const;
template <>
float DataStore::ReadData<float>(const char* name) const;
template <>
mrl::Int32 DataStore::ReadData<mrl::Int32>(const char* name) const;
template <>
mrl::Uint32 DataStore::ReadData<mrl::Uint32>(const char* name) const;
template <>
std::string DataStore::ReadData<std::string>(const char* name) const;
template <>
mrl::Vector3<float> DataStore::ReadData<mrl::Vector3<float>>(const char* name) const;
template <>
mrl::Colour DataStore::ReadData<mrl::Colour>(const char* name) const;

}  // namespace tvk::OC
