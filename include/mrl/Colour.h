#pragma once
#include "mrl/Types.h"

namespace mrl {

// An RGBA colour of four floats, nominally 0 to 1; r, g, b and a are read and
// written directly. A default colour is opaque white.
struct Colour {
  float r = 1.0f;
  float g = 1.0f;
  float b = 1.0f;
  float a = 1.0f;

  constexpr Colour() = default;
  // One value for all four channels, alpha included.
  constexpr explicit Colour(float value) : r(value), g(value), b(value), a(value) {}
  constexpr explicit Colour(double value) : Colour(static_cast<float>(value)) {}
  constexpr Colour(float red, float green, float blue, float alpha = 1.0f) : r(red), g(green), b(blue), a(alpha) {}
  // Packed 0xRRGGBBAA, each byte scaled to 0..1. (A plain int literal is
  // ambiguous on purpose: write 1.0f for a value, 0x...u for packed bytes.)
  constexpr explicit Colour(Uint32 rgba)
      : r(static_cast<float>((rgba >> 24) & 0xFFu) / 255.0f),
        g(static_cast<float>((rgba >> 16) & 0xFFu) / 255.0f),
        b(static_cast<float>((rgba >> 8) & 0xFFu) / 255.0f),
        a(static_cast<float>(rgba & 0xFFu) / 255.0f) {}

  // Packs to 0xRRGGBBAA; channels are clamped to 0..1 and rounded.
  Uint32 ToRGBA() const;

  constexpr Colour operator+(const Colour& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
  constexpr Colour operator-(const Colour& o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
  // Channel by channel.
  constexpr Colour operator*(const Colour& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  constexpr Colour operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
  constexpr Colour& operator+=(const Colour& o) { return *this = *this + o; }
  constexpr Colour& operator-=(const Colour& o) { return *this = *this - o; }
  constexpr Colour& operator*=(const Colour& o) { return *this = *this * o; }
  constexpr Colour& operator*=(float s) { return *this = *this * s; }
  constexpr bool operator==(const Colour& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
  constexpr bool operator!=(const Colour& o) const { return !(*this == o); }

  static const Colour WHITE;
  static const Colour BLACK;
  static const Colour RED;
  static const Colour GREEN;
  static const Colour BLUE;
  static const Colour YELLOW;
  static const Colour CYAN;
  static const Colour MAGENTA;
  static const Colour GREY;
  static const Colour TRANSPARENT_BLACK;
};

inline constexpr Colour Colour::WHITE{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Colour Colour::BLACK{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Colour Colour::RED{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Colour Colour::GREEN{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Colour Colour::BLUE{0.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Colour Colour::YELLOW{1.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Colour Colour::CYAN{0.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Colour Colour::MAGENTA{1.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Colour Colour::GREY{0.5f, 0.5f, 0.5f, 1.0f};
inline constexpr Colour Colour::TRANSPARENT_BLACK{0.0f, 0.0f, 0.0f, 0.0f};

}  // namespace mrl
