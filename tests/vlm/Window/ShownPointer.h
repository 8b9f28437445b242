#pragma once
// The pointer image the X server shows where the pointer is, read back from
// the test display as a person would see it.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace windowtest {

class ShownPointer {
 public:
  // False when the display cannot be opened or does not say.
  bool Read();

  int32_t Width() const { return mWidth; }
  int32_t Height() const { return mHeight; }
  // 0xAARRGGBB, alpha premultiplied, at (x, y) from the top left.
  uint32_t At(int32_t x, int32_t y) const { return mArgb[static_cast<std::size_t>(y) * mWidth + x]; }

 private:
  int32_t mWidth = 0;
  int32_t mHeight = 0;
  std::vector<uint32_t> mArgb;
};

}  // namespace windowtest
