#pragma once
#include <cstddef>
#include <cstdint>

namespace tvk {

// Text built in a fixed buffer without touching the heap, so that it can be
// used inside a signal handler. Text that does not fit is cut off; Fits()
// tells whether everything appended so far was kept.
template <size_t Capacity>
class FixedText {
 public:
  FixedText() { mBuffer[0] = '\0'; }

  FixedText& Append(const char* text) {
    for (; text && *text; ++text) AppendChar(*text);
    return *this;
  }
  FixedText& Append(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) AppendChar(text[i]);
    return *this;
  }
  FixedText& AppendDecimal(uint64_t value) {
    char digits[20];
    size_t count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (count > 0) AppendChar(digits[--count]);
    return *this;
  }
  FixedText& AppendSignedDecimal(int64_t value) {
    if (value < 0) {
      AppendChar('-');
      return AppendDecimal(0 - static_cast<uint64_t>(value));
    }
    return AppendDecimal(static_cast<uint64_t>(value));
  }
  // Lower-case hexadecimal digits without a prefix, padded with zeros to at
  // least minDigits.
  FixedText& AppendHex(uint64_t value, int minDigits = 1) {
    char digits[16];
    int count = 0;
    do {
      digits[count++] = "0123456789abcdef"[value & 0xf];
      value >>= 4;
    } while (value != 0);
    while (count < minDigits && count < 16) digits[count++] = '0';
    while (count > 0) AppendChar(digits[--count]);
    return *this;
  }

  const char* c_str() const { return mBuffer; }
  size_t Length() const { return mLength; }
  bool Fits() const { return !mTruncated; }
  void Clear() {
    mLength = 0;
    mTruncated = false;
    mBuffer[0] = '\0';
  }

 private:
  void AppendChar(char c) {
    if (mLength + 1 >= Capacity) {
      mTruncated = true;
      return;
    }
    mBuffer[mLength++] = c;
    mBuffer[mLength] = '\0';
  }

  char mBuffer[Capacity];
  size_t mLength = 0;
  bool mTruncated = false;
};

}  // namespace tvk
