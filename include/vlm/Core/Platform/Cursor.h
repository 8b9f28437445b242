#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace vlm::platform {

// A pointer shape. The desktop shows one shape at a time for the whole
// application; Apply() chooses it, or hides the pointer over our windows.
class Cursor {
 public:
  // A colour cursor from an image file in any format the texture loader
  // reads (PNG, BMP, TGA, ICO/CUR, ...). Cursor files keep their hot spot;
  // other images point with their top-left corner. Null, after logging why,
  // when the file does not load or there is no display.
  static std::unique_ptr<Cursor> LoadFromFile(const std::string& path);

  // The standard arrow, owned by the layer; null without a display.
  static Cursor* Arrow();

  // Shows the pointer with this shape, or hides it when null.
  static void Apply(Cursor* cursor);
  static Cursor* GetApplied();
  static bool IsPointerShown();

  // Moves the system pointer to a point on the screen.
  static void WarpTo(int32_t screenX, int32_t screenY);
  // Where the system pointer is on the screen; false when unknown.
  static bool GetPosition(int32_t& screenX, int32_t& screenY);

  ~Cursor();
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;

  int32_t GetWidth() const { return mWidth; }
  int32_t GetHeight() const { return mHeight; }
  int32_t GetHotSpotX() const { return mHotSpotX; }
  int32_t GetHotSpotY() const { return mHotSpotY; }

 private:
  Cursor() = default;
  void* mSystemCursor = nullptr;
  int32_t mWidth = 0;
  int32_t mHeight = 0;
  int32_t mHotSpotX = 0;
  int32_t mHotSpotY = 0;
};

}  // namespace vlm::platform
