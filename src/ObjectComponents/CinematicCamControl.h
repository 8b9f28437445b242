#pragma once
#include <deque>

#include "Math/Quaternion.h"
#include "ObjectComponents/GameTickedComponent.h"
#include "mrl/Vector3.h"

namespace tvk::OC {

class Transform;
class Type_Camera;

// Moves its object's camera through a queue of points for cut scenes: each
// point is a position, optionally with an orientation, reached after its
// travel time along a quadratic ease-in-out; the next point starts from
// where the camera then stands. The camera moves only while it is the
// scene's active camera. Ticks in the game's updatables, so it moves while
// object updates are paused.
//
// Points queued by position keep the camera offset that Reset measures
// (from the point where the camera's view meets the level floor to the
// camera), so the camera frames a floor point as the game camera framed its
// own. The camera and Transform are looked up at each use: without them
// (never there, or removed later) the control idles.
class CinematicCamControl final : public GameTickedComponent {
 public:
  struct Point {
    mrl::Vector3<float> position;
    Quaternion orientation;
    float travelTime = 0.0f;
    bool hasOrientation = false;
  };

  explicit CinematicCamControl(mrl::Object& owner);
  ~CinematicCamControl() override;

  void Initialise() override {}
  void Shutdown() override {}
  void Update(const mrl::GameTime& gameTime) override;

  // Appends a point at the position plus the camera offset, pushed back
  // along the camera's back axis by the zoom; the start pose is captured
  // first when the queue was empty.
  void QueuePoint(const mrl::Vector3<float>& position, float travelTime, float zoom);
  // With an empty queue: the camera's current pose becomes the start pose
  // and the progress 0.
  void CaptureStartPose();
  void AppendPoint(const Point& point);
  // Places the camera at the active camera's pose (when another camera is
  // active) and measures the camera offset over the level floor; a camera
  // looking level or upwards keeps the old offset.
  void Reset();
  void ClearPoints() { mPoints.clear(); }

  bool HasPoints() const { return !mPoints.empty(); }
  int GetPointCount() const { return static_cast<int>(mPoints.size()); }
  // Progress over the front point's travel time; 0 with an empty queue, 1
  // for a point of no travel time.
  float GetPointRatio() const;
  const std::deque<Point>& GetPoints() const { return mPoints; }

  mrl::Vector3<float> mCameraOffset{0.0f, 0.0f, 0.0f};
  float mProgress = 0.0f;
  mrl::Vector3<float> mStartPosition{0.0f, 0.0f, 0.0f};
  Quaternion mStartOrientation;

 private:
  Type_Camera* FindCamera() const;
  Transform* FindTransform() const;
  bool IsActiveCamera(const Type_Camera* camera) const;
  // Moves the Transform along the front point for this frame.
  void FollowFrontPoint(Transform& transform, float seconds);
  void MeasureCameraOffset(Type_Camera& camera, const Transform& transform);

  std::deque<Point> mPoints;
};

}  // namespace tvk::OC
