#pragma once
// A small associative container for the renderer: (key, value) pairs in one
// vector, found by binary search while the vector is known to be in key order
// and by a linear scan otherwise. With sort-on-insert the vector is re-sorted
// only when a new key arrives, so lookups of a settled map stay binary.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace tvk {

template <class Key, class Value, class Less = std::less<Key>>
class SortedVectorMap {
 public:
  using Pair = std::pair<Key, Value>;
  using Container = std::vector<Pair>;
  using iterator = typename Container::iterator;
  using const_iterator = typename Container::const_iterator;

  explicit SortedVectorMap(bool sortOnInsert = true) : mSortOnInsert(sortOnInsert) {}

  void Reserve(size_t count) { mPairs.reserve(count); }

  iterator Find(const Key& key) { return mPairs.begin() + FindIndex(key); }
  const_iterator Find(const Key& key) const { return mPairs.begin() + FindIndex(key); }

  // False, changing nothing, when the key is present.
  bool Insert(const Key& key, const Value& value) {
    if (FindIndex(key) != mPairs.size()) return false;
    mPairs.emplace_back(key, value);
    Reorder();
    return true;
  }

  // The last pair takes the erased one's place.
  void Erase(iterator position) {
    if (mPairs.empty() || position == mPairs.end()) return;
    if (position != mPairs.end() - 1) *position = std::move(mPairs.back());
    mPairs.pop_back();
    Reorder();
  }

  void Clear() {
    mPairs.clear();
    mSorted = true;
  }

  iterator begin() { return mPairs.begin(); }
  iterator end() { return mPairs.end(); }
  const_iterator begin() const { return mPairs.begin(); }
  const_iterator end() const { return mPairs.end(); }
  size_t Size() const { return mPairs.size(); }
  bool Empty() const { return mPairs.empty(); }
  bool IsSorted() const { return mSorted; }

 private:
  // The index of the key's pair, or the size when absent.
  size_t FindIndex(const Key& key) const {
    const Less less;
    if (mSorted) {
      const auto found = std::lower_bound(mPairs.begin(), mPairs.end(), key,
                                          [&less](const Pair& pair, const Key& k) { return less(pair.first, k); });
      if (found != mPairs.end() && !less(key, found->first)) return static_cast<size_t>(found - mPairs.begin());
      return mPairs.size();
    }
    for (size_t i = 0; i < mPairs.size(); ++i) {
      if (!less(mPairs[i].first, key) && !less(key, mPairs[i].first)) return i;
    }
    return mPairs.size();
  }

  void Reorder() {
    if (mSortOnInsert) {
      std::sort(mPairs.begin(), mPairs.end(), [](const Pair& a, const Pair& b) { return Less()(a.first, b.first); });
      mSorted = true;
    } else {
      mSorted = false;
    }
  }

  bool mSortOnInsert;
  Container mPairs;
  bool mSorted = true;
};

}  // namespace tvk
