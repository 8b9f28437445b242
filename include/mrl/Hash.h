#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace mrl {

// The engine's name hash. The template parameter selects a hash family; only
// family 0 exists. Empty text hashes to 0, so a default Hash and a Hash of ""
// are the same key.
template <int Family = 0>
struct HashFunction {
  static constexpr uint32_t Generate(const char* text, size_t length) {
    if (length == 0) return 0;
    uint32_t value = 2166136261u;  // FNV-1a
    for (size_t i = 0; i < length; ++i) {
      value ^= static_cast<uint8_t>(text[i]);
      value *= 16777619u;
    }
    return value == 0 ? 1u : value;  // 0 stays reserved for the empty name
  }
  static constexpr uint32_t Generate(std::string_view text) { return Generate(text.data(), text.size()); }
};

// A name paired with its 32-bit hash. Keeps the text, which callers print and
// compare; equality and ordering use the value only.
class Hash {
 public:
  Hash() = default;
  Hash(const char* text) : mText(text ? text : ""), mValue(HashFunction<0>::Generate(mText)) {}
  Hash(std::string text) : mText(std::move(text)), mValue(HashFunction<0>::Generate(mText)) {}
  Hash(std::string_view text) : mText(text), mValue(HashFunction<0>::Generate(mText)) {}

  uint32_t GetValue() const { return mValue; }
  const std::string& GetText() const { return mText; }
  const char* c_str() const { return mText.c_str(); }
  bool IsEmpty() const { return mValue == 0; }

  bool operator==(const Hash& other) const { return mValue == other.mValue; }
  bool operator!=(const Hash& other) const { return mValue != other.mValue; }
  bool operator<(const Hash& other) const { return mValue < other.mValue; }

 private:
  std::string mText;
  uint32_t mValue = 0;
};

}  // namespace mrl

template <>
struct std::hash<mrl::Hash> {
  size_t operator()(const mrl::Hash& h) const noexcept { return h.GetValue(); }
};
