/*
 * Implements the Transform component: start-up objects register it with a script class, its three
 * members are read and written as XML, and matrices are built from a quaternion's axes. GetAxes
 * turns the orientation into three row vectors. UpdateWorldMatrix scales those rows and appends
 * the position, and the result stays cached until Invalidate clears the flag. The static helpers
 * invert such a rigid row matrix by transposing the axes and negating the position's projections,
 * so the view and world matrices they build agree with one another.
 */
#include "ObjectComponents/Transform.h"

#include "ObjectComponents/ComponentPattern.h"
#include "vlm/Xml/Element.h"
#include "vlm/util/XMLTools.h"

namespace tvk::OC {

namespace {

// Position, scale and orientation are bound as the members themselves, so a script write changes
// them at once, but the cached world matrix keeps its old value until Invalidate clears
// mWorldMatrixValid.
void BindTransformMembers(bind::Class<Transform, mrl::ObjectComponent>& scriptClass) {
  scriptClass.Func("getupvector", &Transform::GetUpVector)
      .Func("getrightvector", &Transform::GetRightVector)
      .Func("getforwardvector", &Transform::GetForwardVector)
      .Var("position", &Transform::mPosition)
      .Var("scale", &Transform::mScale)
      .Var("orientation", &Transform::mOrientation);
}

// These are built during static initialisation, one each for the component, its accessors and its
// script class with the member list above.
const ComponentRegistrar<Transform> sRegistrar;
const ComponentAccessorBinding<Transform> sAccessors;
const ScriptClassBinding<Transform> sScriptClass(&BindTransformMembers);

// Rows 0 to 2 get w = 0 because they are directions; row 3 gets w = 1 so that it carries the
// translation. For example, row3 (5,0,2) becomes (5,0,2,1).
mrl::Matrix4 MatrixFromRows(const mrl::Vector3<float>& row0, const mrl::Vector3<float>& row1,
                            const mrl::Vector3<float>& row2, const mrl::Vector3<float>& row3) {
  return mrl::Matrix4::FromRows({row0.x, row0.y, row0.z, 0.0f}, {row1.x, row1.y, row1.z, 0.0f},
                                {row2.x, row2.y, row2.z, 0.0f}, {row3.x, row3.y, row3.z, 1.0f});
}

// Builds a right-handed basis. With eye (0,0,5), target at the origin and up (0,1,0): z = (0,0,1),
// x = up × z = (1,0,0), and y = z × x = (0,1,0).
Transform::Axes LookAtAxes(const mrl::Vector3<float>& eye, const mrl::Vector3<float>& target,
                           const mrl::Vector3<float>& up) {
  Transform::Axes axes;
  axes.z = (eye - target).GetNormalised();
  axes.x = up.Cross(axes.z).GetNormalised();
  axes.y = axes.z.Cross(axes.x).GetNormalised();
  return axes;
}

}  // namespace

Transform::Transform(mrl::Object& owner) : WithComponentFile<vlm::XMLObjectComponent>(owner) {}

// Scripts may hold the position through a camera's "position": their
// references go stale here instead of pointing at freed memory.
Transform::~Transform() { bind::Forget(&mPosition); }

void Transform::Serialise(vlm::xml::Node* node) const {
  using namespace vlm::XMLTools;
  const MemberWriter writer{this, node ? node->ToElement() : vlm::xml::Element()};
  // The calls are nested, and each returns the writer for the next, so the elements are written in
  // the order Position, Scale, Orientation.
  SaveValue(SaveValue(SaveValue(writer, "Position", mPosition), "Scale", mScale), "Orientation", mOrientation);
}

void Transform::Deserialise(const vlm::xml::Node* node) {
  using namespace vlm::XMLTools;
  const MemberReader reader{this, node ? node->ToElement() : vlm::xml::Element()};
  // Loading leaves mWorldMatrixValid as it was, so the cached matrix shows the loaded values only
  // after the next Invalidate.
  LoadValue(LoadValue(LoadValue(reader, "Position", mPosition), "Scale", mScale), "Orientation", mOrientation);
}

// Converts the quaternion to a rotation matrix using doubled products. The identity (w = 1) gives
// the unit rows. For 90° about Z (w = z = √½) the rows are (0,1,0), (-1,0,0) and (0,0,1). An
// all-zero quaternion also yields the identity rows.
Transform::Axes Transform::GetAxes(const Quaternion& q) {
  const float x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;
  const float xx2 = q.x * x2, yy2 = q.y * y2, zz2 = q.z * z2;
  const float xy2 = q.x * y2, xz2 = q.x * z2, yz2 = q.y * z2;
  const float wx2 = q.w * x2, wy2 = q.w * y2, wz2 = q.w * z2;
  return Axes{{1.0f - (yy2 + zz2), xy2 + wz2, xz2 - wy2},
              {xy2 - wz2, 1.0f - (xx2 + zz2), yz2 + wx2},
              {xz2 + wy2, yz2 - wx2, 1.0f - (xx2 + yy2)}};
}

void Transform::UpdateWorldMatrix() {
  const Axes axes = GetAxes(mOrientation);
  // With an identity orientation and scale (2,1,1), row 0 becomes (2,0,0,0), so the scale acts
  // along the object's own axes before the rotation.
  mWorldMatrix = MatrixFromRows(axes.x * mScale.x, axes.y * mScale.y, axes.z * mScale.z, mPosition);
  mWorldMatrixValid = true;
}

const mrl::Matrix4& Transform::GetWorldMatrix() {
  if (!mWorldMatrixValid) UpdateWorldMatrix();
  return mWorldMatrix;
}

// Each getter recomputes the axes from the stored orientation rather than reading the cached
// matrix, so the result is unscaled and current even when that matrix is stale.
mrl::Vector3<float> Transform::GetUpVector() const { return GetAxes(mOrientation).y; }

mrl::Vector3<float> Transform::GetRightVector() const { return GetAxes(mOrientation).x; }

mrl::Vector3<float> Transform::GetForwardVector() const { return GetAxes(mOrientation).z; }

mrl::Matrix4 Transform::MakeViewFromAxes(const Axes& axes, const mrl::Vector3<float>& p) {
  // The first three rows hold the axes as columns, which is the transpose. With identity axes and
  // p = (1,2,3), the last row becomes (-1,-2,-3,1).
  return MatrixFromRows({axes.x.x, axes.y.x, axes.z.x}, {axes.x.y, axes.y.y, axes.z.y},
                        {axes.x.z, axes.y.z, axes.z.z}, {-axes.x.Dot(p), -axes.y.Dot(p), -axes.z.Dot(p)});
}

mrl::Matrix4 Transform::MakeViewMatrix(const Quaternion& orientation, const mrl::Vector3<float>& position) {
  return MakeViewFromAxes(GetAxes(orientation.GetNormalised()), position);
}

mrl::Matrix4 Transform::MakeCameraWorldMatrix(const Quaternion& orientation, const mrl::Vector3<float>& position) {
  const Axes axes = GetAxes(orientation.GetNormalised());
  // Negating the third axis makes row 2 point along the direction of view.
  return MatrixFromRows(axes.x, axes.y, -axes.z, position);
}

mrl::Matrix4 Transform::MakeLookAtWorldMatrix(const mrl::Vector3<float>& eye, const mrl::Vector3<float>& target,
                                              const mrl::Vector3<float>& up) {
  const Axes axes = LookAtAxes(eye, target, up);
  return MatrixFromRows(axes.x, axes.y, axes.z, eye);
}

mrl::Matrix4 Transform::MakeLookAtViewMatrix(const mrl::Vector3<float>& eye, const mrl::Vector3<float>& target,
                                             const mrl::Vector3<float>& up) {
  return MakeViewFromAxes(LookAtAxes(eye, target, up), eye);
}

}  // namespace tvk::OC
