#pragma once
#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>

#include "mrl/Hash.h"

namespace mrl {

// An ordered set of object names: each name at most once, in the order the
// names were added. Removing a name leaves the iterators of the other names
// valid.
class ObjectNameList {
 public:
  using List = std::list<Hash>;
  using Iterator = List::const_iterator;

  // False when the name is already listed or empty.
  bool Add(const Hash& name);
  // False when the name is not listed.
  bool Remove(const Hash& name);
  // Puts the new name in the old one's place; when the new name is already
  // listed, the old one is only removed. False when the old one is absent.
  bool Rename(const Hash& oldName, const Hash& newName);
  bool Contains(const Hash& name) const;
  void Clear();

  size_t Size() const { return mNames.size(); }
  bool IsEmpty() const { return mNames.empty(); }
  Iterator Begin() const { return mNames.begin(); }
  Iterator End() const { return mNames.end(); }
  Iterator begin() const { return Begin(); }
  Iterator end() const { return End(); }

 private:
  List mNames;
  std::unordered_map<uint32_t, List::iterator> mIndex;
};

}  // namespace mrl
