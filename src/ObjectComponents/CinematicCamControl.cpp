/*
 * Drives a camera through script-queued waypoints. The "queuepoint" overloads feed QueuePoint,
 * which turns each position into a destination (plus mCameraOffset and an optional zoom along the
 * camera's back axis); the first point into an empty queue also captures the start pose. Update
 * advances only the front point, through FollowFrontPoint. That method eases the position, and the
 * orientation when the point has one, from the start pose; once the point is reached it pops it
 * and makes the current pose the next start. Reset copies the pose of another active camera and
 * measures mCameraOffset, which every later QueuePoint adds.
 */
#include "ObjectComponents/CinematicCamControl.h"

#include <algorithm>

#include "Core/LevelManager.h"
#include "Graphics/SceneManager.h"
#include "Math/Interpolator.h"
#include "ObjectComponents/ComponentPattern.h"
#include "ObjectComponents/Transform.h"
#include "ObjectComponents/Type_Camera.h"
#include "mrl/Services.h"

namespace tvk::OC {

namespace {

using ControlClass = bind::Class<CinematicCamControl, mrl::ObjectComponent>;

// "queuepoint" on an object: its Transform position; nothing for null or an
// object without Transform.
void QueueObjectPoint(CinematicCamControl& control, const mrl::Object* object, float travelTime, float zoom) {
  const Transform* transform = object ? object->GetComponents().Get<Transform>() : nullptr;
  if (transform) control.QueuePoint(transform->mPosition, travelTime, zoom);
}

void BindControlMembers(ControlClass& scriptClass) {
  // Overloads without a zoom pass 0, which skips the zoom step in QueuePoint.
  scriptClass
      .Func("queuepoint",
            [](CinematicCamControl& control, float x, float y, float z, float travelTime) {
              control.QueuePoint({x, y, z}, travelTime, 0.0f);
            })
      .Func("queuepoint",
            [](CinematicCamControl& control, const mrl::Vector3<float>& position, float travelTime) {
              control.QueuePoint(position, travelTime, 0.0f);
            })
      .Overload("queuepoint",
                [](CinematicCamControl& control, const mrl::Object* object, float travelTime) {
                  QueueObjectPoint(control, object, travelTime, 0.0f);
                })
      .Func("queuepoint",
            [](CinematicCamControl& control, float x, float y, float z, float travelTime, float zoom) {
              control.QueuePoint({x, y, z}, travelTime, zoom);
            })
      .Func("queuepoint", &CinematicCamControl::QueuePoint)
      .Overload("queuepoint", &QueueObjectPoint)
      .Func("reset", &CinematicCamControl::Reset)
      .Func("clearpoints", &CinematicCamControl::ClearPoints)
      .Func("haspoints", &CinematicCamControl::HasPoints)
      .Func("pointcount", &CinematicCamControl::GetPointCount)
      .Func("pointratio", &CinematicCamControl::GetPointRatio);
}

const ComponentRegistrar<CinematicCamControl> sRegistrar;
const ComponentAccessorBinding<CinematicCamControl> sAccessors;
const ScriptClassBinding<CinematicCamControl> sScriptClass(&BindControlMembers);

// World up, used by MeasureCameraOffset to compare heights.
const mrl::Vector3<float> kUp{0.0f, 1.0f, 0.0f};

}  // namespace

CinematicCamControl::CinematicCamControl(mrl::Object& owner) : GameTickedComponent(owner) {}

CinematicCamControl::~CinematicCamControl() = default;

Type_Camera* CinematicCamControl::FindCamera() const { return mObject->GetComponents().Get<Type_Camera>(); }

Transform* CinematicCamControl::FindTransform() const { return mObject->GetComponents().Get<Transform>(); }

bool CinematicCamControl::IsActiveCamera(const Type_Camera* camera) const {
  const SceneManager* scene = mrl::Services::Get<SceneManager>();
  return camera && scene && scene->GetActiveCamera() == camera;
}

void CinematicCamControl::QueuePoint(const mrl::Vector3<float>& position, float travelTime, float zoom) {
  // Must come before AppendPoint: CaptureStartPose acts only on an empty queue, and after the
  // append the queue is never empty.
  CaptureStartPose();
  mrl::Vector3<float> destination = position + mCameraOffset;
  // With a zoom of 0 the camera is not looked up at all; without a camera the zoom is simply
  // dropped.
  if (zoom != 0.0f)
    if (Type_Camera* camera = FindCamera()) destination += camera->GetBackVector() * zoom;
  // Position-only points carry hasOrientation false, so FollowFrontPoint leaves the camera's
  // orientation alone for them.
  AppendPoint({destination, Quaternion::IDENTITY, travelTime, false});
}

void CinematicCamControl::CaptureStartPose() {
  if (!mPoints.empty()) return;
  // The progress is reset even when there is no Transform to take a pose from.
  mProgress = 0.0f;
  Transform* transform = FindTransform();
  if (!transform) return;
  transform->UpdateWorldMatrix();
  if (Type_Camera* camera = FindCamera()) camera->Invalidate();
  mStartPosition = transform->mPosition;
  mStartOrientation = transform->mOrientation;
}

void CinematicCamControl::AppendPoint(const Point& point) { mPoints.push_back(point); }

float CinematicCamControl::GetPointRatio() const {
  if (mPoints.empty()) return 0.0f;
  const float travelTime = mPoints.front().travelTime;
  // For example, a progress of 0.5 on a 2 s point gives 0.25. The progress can pass the travel
  // time by up to one frame before the point is popped, so the ratio can briefly exceed 1.
  return travelTime > 0.0f ? mProgress / travelTime : 1.0f;
}

void CinematicCamControl::Update(const mrl::GameTime& gameTime) {
  // While another camera is active the progress does not advance, so the move resumes where it
  // stopped.
  if (mPoints.empty() || !IsActiveCamera(FindCamera())) return;
  if (Transform* transform = FindTransform())
    FollowFrontPoint(*transform, static_cast<float>(gameTime.GetElapsedSeconds()));
}

void CinematicCamControl::FollowFrontPoint(Transform& transform, float seconds) {
  const Point& point = mPoints.front();
  // Reached once the progress has come to the travel time: the point's own
  // pose, so a travel time of 0 never divides by it.
  const bool reached = !(mProgress < point.travelTime);
  // Writes into the Transform the eased position for the current progress, between the start
  // position and the point.
  QuadraticEaseInOut::DoClamp(mProgress, point.travelTime, mStartPosition, point.position, transform.mPosition);
  if (point.hasOrientation) {
    // The easing factor is clamped to 0..1 before the slerp. Once the point is reached, its exact
    // orientation is used instead.
    const float k = reached ? 1.0f : std::clamp(QuadraticEaseInOut::Ease(mProgress, point.travelTime), 0.0f, 1.0f);
    transform.mOrientation = reached ? point.orientation : Quaternion::Slerp(k, mStartOrientation, point.orientation);
  }
  // The progress advances after the pose is set. For a 1 s point at 0.4 s frames, the progress
  // runs 0, 0.4, 0.8, 1.2; the fourth frame sets the point's own pose and pops it.
  if (!reached) {
    mProgress += seconds;
    return;
  }
  mPoints.pop_front();
  if (mPoints.empty()) return;
  // The next leg starts from where this one ended. The start orientation is renewed only when the
  // next point uses one, since otherwise it is not read.
  mStartPosition = transform.mPosition;
  if (mPoints.front().hasOrientation) mStartOrientation = transform.mOrientation;
  // Reached only when another point follows; with the queue emptied, CaptureStartPose resets the
  // progress on the next QueuePoint.
  mProgress = 0.0f;
}

void CinematicCamControl::Reset() {
  Type_Camera* camera = FindCamera();
  Transform* transform = FindTransform();
  if (!camera || !transform) return;
  const SceneManager* scene = mrl::Services::Get<SceneManager>();
  const Type_Camera* active = scene ? scene->GetActiveCamera() : nullptr;
  // When another camera is active this one takes over its pose, so the move starts from the
  // current view. If this camera is active, or none is, it keeps its own pose.
  if (active && active != camera) {
    const Transform* activeTransform = active->GetObject()->GetComponents().Get<Transform>();
    if (activeTransform) {
      transform->mPosition = activeTransform->mPosition;
      transform->mOrientation = activeTransform->mOrientation;
      transform->UpdateWorldMatrix();
    }
  }
  camera->Invalidate();
  MeasureCameraOffset(*camera, *transform);
  camera->Invalidate();
  camera->UpdateViewMatrix();
}

void CinematicCamControl::MeasureCameraOffset(Type_Camera& camera, const Transform& transform) {
  const mrl::Vector3<float> forward = -camera.GetBackVector();
  // Negative when the camera looks downward, since forward then has a downward component.
  const float descent = forward.Dot(kUp);
  // The negated test also rejects a NaN dot product; the old offset stays.
  if (!(descent < 0.0f)) return;
  LevelManager* levels = mrl::Services::Get<LevelManager>();
  // Without a LevelManager the floor is the level plane through the origin; only the floor point's
  // height along kUp matters.
  const mrl::Vector3<float> floor = levels ? levels->GetFloorPosition() : mrl::Vector3<float>{0.0f, 0.0f, 0.0f};
  // Example: a camera at height 10 over a floor at 0, looking along (0, -0.6, 0.8): descent -0.6,
  // distance (0 - 10) / -0.6 ≈ 16.67. The hit is 13.33 ahead at height 0, so the offset is (0, 10,
  // -13.33).
  const float distance = (floor - transform.mPosition).Dot(kUp) / descent;
  const mrl::Vector3<float> hit = transform.mPosition + forward * distance;
  mCameraOffset = transform.mPosition - hit;
}

}  // namespace tvk::OC
