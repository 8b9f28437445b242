#pragma once
#include "Core/ScriptedEvents/TimedEvent.h"
#include "mrl/Vector3.h"

namespace tvk::SE {

// The names of an easing curve: the type name of its moving event and the
// suffix of the batch commands that append one.
template <int Curve>
struct MoveCurveNames;
template <>
struct MoveCurveNames<0> {
  static constexpr const char* kTypeName = "MoveObjectEvent_Linear";
  static constexpr const char* kCommandSuffix = "linear";
};
template <>
struct MoveCurveNames<4> {
  static constexpr const char* kTypeName = "MoveObjectEvent_CubicEaseIn";
  static constexpr const char* kCommandSuffix = "cubicin";
};
template <>
struct MoveCurveNames<5> {
  static constexpr const char* kTypeName = "MoveObjectEvent_CubicEaseOut";
  static constexpr const char* kCommandSuffix = "cubicout";
};
template <>
struct MoveCurveNames<6> {
  static constexpr const char* kTypeName = "MoveObjectEvent_CubicEaseInOut";
  static constexpr const char* kCommandSuffix = "cubicinout";
};

// Moves an object in a straight line over the duration along an easing
// curve of tvk::Interpolator (0 linear, 4 cubic ease-in, 5 cubic ease-out,
// 6 cubic ease-in-out). The object is the one named, or the batch's focus
// object for an empty name, found when the step begins; a relative target
// is an offset from where it stands then. The object stands at its start in
// the first update and exactly at the target when the step ends.
//
// Without an object the step ends in its first update; an object without a
// Transform only waits out the duration. The object is held by name: once
// it is destroyed (or loses its Transform) the step ends without effect.
template <int Curve>
class MoveObjectEvent : public TimedEvent {
 public:
  MoveObjectEvent(const mrl::Hash& objectName, const mrl::Vector3<float>& target, bool relative, float duration);
  void Begin() override;
  bool Update(float seconds) override;
  const mrl::Hash& GetTypeName() const override;

  const mrl::Vector3<float>& GetTarget() const { return mTarget; }
  bool IsRelative() const { return mRelative; }

 private:
  enum class Mode { NoObject, NoTransform, Moving };

  mrl::Hash mObjectName;
  // The object found at Begin.
  mrl::Hash mMovedName;
  Mode mMode = Mode::NoObject;
  mrl::Vector3<float> mStart{0.0f, 0.0f, 0.0f};
  mrl::Vector3<float> mTarget;
  bool mRelative;
};

using MoveObjectEvent_Linear = MoveObjectEvent<0>;
using MoveObjectEvent_CubicEaseIn = MoveObjectEvent<4>;
using MoveObjectEvent_CubicEaseOut = MoveObjectEvent<5>;
using MoveObjectEvent_CubicEaseInOut = MoveObjectEvent<6>;

extern template class MoveObjectEvent<0>;
extern template class MoveObjectEvent<4>;
extern template class MoveObjectEvent<5>;
extern template class MoveObjectEvent<6>;

}  // namespace tvk::SE
