/*
 * Maps between window pixels and world space through the active camera, and tests rays against
 * planes and axis-aligned boxes. FindView gathers the camera and window size on every call.
 * ScreenPointToRay builds a ray between the camera's near and far planes, and ClickToPlane meets
 * that ray with a plane. WorldToScreen projects the other way, and ToScreen and ToScreenClamped
 * round or bound its result. IntersectRayBox needs neither camera nor window.
 */
#include "Math/RayCaster.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "Graphics/SceneManager.h"
#include "Math/Frustum.h"
#include "ObjectComponents/Type_Camera.h"
#include "mrl/Matrix4.h"
#include "mrl/Services.h"
#include "mrl/Vector4.h"
#include "vlm/Core/GameWindow.h"

namespace tvk {

namespace {

// Turns the camera's field of view, kept in degrees, into radians before its half angle goes to
// std::tan.
constexpr float kDegreesToRadians = 0.017453292f;
// Direction components smaller than this count as parallel to their slab.
constexpr float kParallel = 0.00048828125f;

// The active camera and the window size, when both exist.
struct View {
  OC::Type_Camera* camera = nullptr;
  float width = 0.0f;
  float height = 0.0f;
};

// A window of no area has no pixels to map, and would divide by zero.
bool FindView(View& view) {
  // Missing services or camera return false with view untouched. A window of no area returns false
  // after the fields are written, so callers read view only on true.
  const SceneManager* scene = mrl::Services::Get<SceneManager>();
  const vlm::GameWindow* window = mrl::Services::Get<vlm::GameWindow>();
  if (!scene || !window || !scene->GetActiveCamera()) return false;
  view.camera = scene->GetActiveCamera();
  view.width = static_cast<float>(window->GetWindowDimensions().Width);
  view.height = static_cast<float>(window->GetWindowDimensions().Height);
  return view.width > 0.0f && view.height > 0.0f;
}

// The window size even without a camera; zero without a window.
mrl::Vector2<float> WindowSize() {
  // Without a window this gives (0, 0), so ToScreenClamped's upper bounds fall below its lower
  // ones and ClampBetween swaps them.
  const vlm::GameWindow* window = mrl::Services::Get<vlm::GameWindow>();
  if (!window) return {};
  return {static_cast<float>(window->GetWindowDimensions().Width),
          static_cast<float>(window->GetWindowDimensions().Height)};
}

// value raised to lo when below it, else lowered to hi when above it.
float ClampBetween(float value, float lo, float hi) {
  // Swapping lets inverted bounds still clamp: lo 10 and hi -10 become the range -10..10, so a
  // value of 50 gives 10.
  if (lo > hi) std::swap(lo, hi);
  if (value < lo) return lo;
  if (value > hi) return hi;
  return value;
}

}  // namespace

bool RayCaster::ScreenPointToRay(unsigned px, unsigned py, mrl::Vector3<float>& direction,
                                 mrl::Vector3<float>& origin) {
  View view;
  if (!FindView(view)) return false;
  OC::Type_Camera& camera = *view.camera;
  const float halfWidth = view.width * 0.5f;
  const float halfHeight = view.height * 0.5f;
  const float aspect = view.width / view.height;
  // Maps the pixel's centre into -1..1. In an 800-wide window, px 0 gives (0 - 400 + 0.5) / 400 =
  // -0.99875 and px 799 gives 0.99875. Y is negated because pixels count down and camera space
  // counts up.
  const float nx = (static_cast<float>(px) - halfWidth + 0.5f) / halfWidth;
  const float ny = -((static_cast<float>(py) - halfHeight + 0.5f) / halfHeight);
  // Half the view's height per unit of depth; times aspect it gives half the width.
  const float spread = std::tan(camera.mCurFOV * kDegreesToRadians * 0.5f);
  const float nearPlane = camera.mCurNearPlane;
  const float farPlane = camera.mCurFarPlane;
  // The pixel's points on the near and far planes in camera space, where the camera looks down
  // negative Z.
  const mrl::Vector3<float> nearPoint{spread * nearPlane * aspect * nx, spread * nearPlane * ny, -nearPlane};
  const mrl::Vector3<float> farPoint{spread * farPlane * aspect * nx, spread * farPlane * ny, -farPlane};
  camera.UpdateViewMatrix();
  const mrl::Vector3<float> nearWorld = camera.mWorld * nearPoint;
  const mrl::Vector3<float> farWorld = camera.mWorld * farPoint;
  direction = farWorld - nearWorld;
  origin = nearWorld;
  return true;
}

bool RayCaster::ClickToPlane(unsigned px, unsigned py, mrl::Vector3<float>& point,
                             const mrl::Vector3<float>& planePoint, const mrl::Vector3<float>& planeNormal) {
  mrl::Vector3<float> direction;
  mrl::Vector3<float> origin;
  if (!ScreenPointToRay(px, py, direction, origin)) return false;
  // Only a negative value means the ray runs against the normal. Zero (parallel) or positive (from
  // behind) returns false, which also keeps the division below away from zero.
  const float denominator = planeNormal.Dot(direction);
  if (!(denominator < 0.0f)) return false;
  // The distance is in units of direction: 0 is the near-plane point, 1 the far-plane point, and a
  // negative value lies behind the near plane. Normal (0,1,0), plane at y 0, origin y 5 and
  // direction y -100 give -5 / -100 = 0.05.
  const float distance = planeNormal.Dot(planePoint - origin) / denominator;
  point = direction * distance + origin;
  return true;
}

bool RayCaster::WorldToScreen(float& x, float& y, const mrl::Vector3<float>& world) {
  View view;
  if (!FindView(view)) return false;
  OC::Type_Camera& camera = *view.camera;
  const mrl::Vector3<float> relative = world - camera.GetPosition();
  // Only points in front of the camera, negative along its back vector, are projected.
  if (!(camera.GetBackVector().Dot(relative) < 0.0f)) return false;
  const mrl::Matrix4 projection = Frustum::CreatePerspectiveMatrix(camera.mCurFOV, camera.mCurNearPlane,
                                                                    camera.mCurFarPlane, view.width / view.height);
  camera.UpdateViewMatrix();
  const mrl::Vector4<float> clip = projection * (camera.mView * mrl::Vector4<float>(world, 1.0f));
  const float ndcX = clip.x / clip.w;
  const float ndcY = clip.y / clip.w;
  // NDC -1 lands on pixel 0 and 1 on the width; y is flipped so NDC 1 is the top row. In an 800 ×
  // 600 window NDC (0.5, 0.5) gives (600, 150).
  x = (ndcX * 0.5f + 0.5f) * view.width;
  y = (0.5f - ndcY * 0.5f) * view.height;
  return true;
}

mrl::Vector2<float> RayCaster::ToScreen(const mrl::Vector3<float>& world) {
  float x = 0.0f;
  float y = 0.0f;
  if (!WorldToScreen(x, y, world)) return {kOffScreen, kOffScreen};
  // Truncation goes toward zero, so -3.7 becomes -3 and 3.7 becomes 3.
  return {std::trunc(x), std::trunc(y)};
}

mrl::Vector2<float> RayCaster::ToScreenClamped(const mrl::Vector3<float>& world, float marginX, float marginY) {
  const mrl::Vector2<float> pixel = ToScreen(world);
  const mrl::Vector2<float> size = WindowSize();
  // Half of each margin on either side: marginX 40 in an 800-wide window keeps x within 20..780.
  const float loX = marginX * 0.5f;
  const float loY = marginY * 0.5f;
  return {ClampBetween(pixel.x, loX, size.x - loX), ClampBetween(pixel.y, loY, size.y - loY)};
}

bool RayCaster::IntersectRayBox(const mrl::Vector3<float>& centre, const mrl::Vector3<float>& origin,
                                const mrl::Vector3<float>& direction, const mrl::Vector3<float>& halfExtents,
                                mrl::Vector3<float>& hit) {
  // entry and exit bound the stretch of the ray inside every slab seen so far. entry starts at 0,
  // so only the part ahead of the origin counts.
  float entry = 0.0f;
  float exit = FLT_MAX;
  const float centres[3] = {centre.x, centre.y, centre.z};
  const float halves[3] = {halfExtents.x, halfExtents.y, halfExtents.z};
  const float starts[3] = {origin.x, origin.y, origin.z};
  const float steps[3] = {direction.x, direction.y, direction.z};
  for (int axis = 0; axis < 3; ++axis) {
    const float lo = centres[axis] - halves[axis];
    const float hi = centres[axis] + halves[axis];
    const float start = starts[axis];
    const float step = steps[axis];
    if (std::fabs(step) < kParallel) {
      if (start < lo || start > hi) return false;
      continue;
    }
    // These are the distances where the ray crosses the slab's two faces. A negative step reverses
    // their order, hence the swap.
    float enter = (lo - start) / step;
    float leave = (hi - start) / step;
    if (enter > leave) std::swap(enter, leave);
    entry = std::max(entry, enter);
    exit = std::min(exit, leave);
  }
  // If entry and exit still hold their starting values, no slab narrowed them because every
  // component counted as parallel. That ray misses even with its origin inside the box.
  const bool narrowed = !(std::fabs(entry) < kParallel && std::fabs(exit - FLT_MAX) < kParallel);
  // exit below zero puts the box behind the origin; entry past exit means the slabs never overlap
  // along the ray.
  if (!narrowed || exit < 0.0f || entry > exit) return false;
  // With the origin inside the box entry stays 0, so hit is the origin itself.
  hit = origin + direction * entry;
  return true;
}

}  // namespace tvk
