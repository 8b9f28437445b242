#pragma once
#include "mrl/Vector2.h"
#include "mrl/Vector3.h"

namespace tvk {

// Converts between window pixels and the world through the scene manager's
// active camera: a pixel becomes a world ray, a ray meets a plane or an
// axis-aligned box, and a world point becomes a pixel. Pixels count from
// the top-left corner of the client area, y down; the window size is the
// game window's. No state: every call reads the camera and the window
// afresh, so it holds right after a camera change.
class RayCaster {
 public:
  // What "raytoscreen" answers for a point that has no place on the screen
  // (behind the camera, or no camera or window): far off every window.
  static constexpr float kOffScreen = -65536.0f;

  // The ray through the centre of the pixel from the near plane to the far
  // plane: origin is its point on the near plane, direction reaches the far
  // plane (not normalised). False, with both outputs untouched, without an
  // active camera or a game window, or for a window of no area.
  static bool ScreenPointToRay(unsigned px, unsigned py, mrl::Vector3<float>& direction, mrl::Vector3<float>& origin);

  // Where the pixel's ray meets the plane, written into point only on a
  // hit. False when there is no ray or the ray does not run against the
  // normal (along the plane or from behind it). A plane behind the near
  // plane still gives its point.
  static bool ClickToPlane(unsigned px, unsigned py, mrl::Vector3<float>& point, const mrl::Vector3<float>& planePoint,
                           const mrl::Vector3<float>& planeNormal);

  // The pixel position of the world point (not rounded, possibly outside
  // the window). False for a point behind the camera or level with it, or
  // without a camera or a window of some area; x and y are then untouched.
  static bool WorldToScreen(float& x, float& y, const mrl::Vector3<float>& world);

  // Whole pixels (truncated toward zero), or (kOffScreen, kOffScreen) when
  // the point has no screen position.
  static mrl::Vector2<float> ToScreen(const mrl::Vector3<float>& world);
  // The same, kept marginX / 2 and marginY / 2 pixels inside the window;
  // margins wider than the window swap the bounds and still clamp. The
  // off-screen value is clamped like any other.
  static mrl::Vector2<float> ToScreenClamped(const mrl::Vector3<float>& world, float marginX, float marginY);

  // The slab test of the ray from its origin forward against the box of the
  // half extents around centre. A direction component below 2^-11 in size
  // counts as parallel to its slab (the ray misses unless its origin lies
  // within that slab); a ray no slab narrows (a zero direction) misses. On a
  // hit, hit = origin + direction × the entry distance (the origin itself
  // when it lies inside the box).
  static bool IntersectRayBox(const mrl::Vector3<float>& centre, const mrl::Vector3<float>& origin,
                              const mrl::Vector3<float>& direction, const mrl::Vector3<float>& halfExtents,
                              mrl::Vector3<float>& hit);
};

}  // namespace tvk
