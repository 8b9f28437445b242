#pragma once
#include "mrl/Vector3.h"
#include "mrl/Vector4.h"

namespace mrl {

// A 4x4 float matrix stored as four rows. Vectors are rows multiplied on the
// left: a point p becomes p.x·row0 + p.y·row1 + p.z·row2 + row3, so a world
// matrix holds its axes in rows 0 to 2 and its position in row 3.
//
// A.Concatenate(B) is the transform that applies B first and then A.
//
// The 16-value constructor takes the matrix as it is written on paper with
// column vectors, i.e. transposed: argument 4i + j becomes value i of row j,
// so the last of each group of four arguments lands in row 3:
//   Matrix4(sx, 0, 0, tx,  0, sy, 0, ty,  0, 0, sz, tz,  0, 0, 0, 1)
// scales by s and then translates by t. FromRows takes rows as they are.
//
// A default matrix is all zeros, not the identity.
class Matrix4 {
 public:
  constexpr Matrix4() = default;
  constexpr Matrix4(float a0, float a1, float a2, float a3, float a4, float a5, float a6, float a7, float a8,
                    float a9, float a10, float a11, float a12, float a13, float a14, float a15)
      : m{{a0, a4, a8, a12}, {a1, a5, a9, a13}, {a2, a6, a10, a14}, {a3, a7, a11, a15}} {}
  static constexpr Matrix4 FromRows(const Vector4<float>& row0, const Vector4<float>& row1,
                                    const Vector4<float>& row2, const Vector4<float>& row3) {
    Matrix4 result;
    const Vector4<float>* rows[4] = {&row0, &row1, &row2, &row3};
    for (int i = 0; i < 4; ++i) {
      result.m[i][0] = rows[i]->x;
      result.m[i][1] = rows[i]->y;
      result.m[i][2] = rows[i]->z;
      result.m[i][3] = rows[i]->w;
    }
    return result;
  }

  static const Matrix4 IDENTITY;
  static const Matrix4 ZERO;

  // The transforms below are built as rows.
  static Matrix4 Translation(float x, float y, float z);
  static Matrix4 Translation(const Vector3<float>& offset) { return Translation(offset.x, offset.y, offset.z); }
  static Matrix4 Scaling(float x, float y, float z);
  static Matrix4 Scaling(const Vector3<float>& scale) { return Scaling(scale.x, scale.y, scale.z); }
  static Matrix4 Scaling(float uniform) { return Scaling(uniform, uniform, uniform); }
  // Right-handed rotations by an angle in radians: RotationX turns +Y onto
  // +Z, RotationY turns +Z onto +X, RotationZ turns +X onto +Y.
  static Matrix4 RotationX(float radians);
  static Matrix4 RotationY(float radians);
  static Matrix4 RotationZ(float radians);

  // Row i (0 to 3): its four floats, so m[i][j] is value j of row i.
  float* operator[](unsigned row);
  const float* operator[](unsigned row) const;

  // The first three values of row i, or of column i.
  Vector3<float> GetRow3(unsigned row) const;
  Vector3<float> GetColumn3(unsigned column) const;
  Vector4<float> GetRow(unsigned row) const;

  // The transform applying `first` and then this matrix.
  [[nodiscard]] Matrix4 Concatenate(const Matrix4& first) const;
  // Value i of row j swapped with value j of row i; this matrix is unchanged.
  [[nodiscard]] Matrix4 Transpose() const;
  // The inverse; a singular matrix is reported and gives the identity.
  [[nodiscard]] Matrix4 Inverse() const;
  float Determinant() const;

  // A point: x·row0 + y·row1 + z·row2 + row3 (no division by w).
  Vector3<float> operator*(const Vector3<float>& point) const;
  // x·row0 + y·row1 + z·row2 + w·row3.
  Vector4<float> operator*(const Vector4<float>& v) const;
  // A direction: x·row0 + y·row1 + z·row2, without the translation.
  Vector3<float> TransformDirection(const Vector3<float>& direction) const;

  bool operator==(const Matrix4& other) const;
  bool operator!=(const Matrix4& other) const { return !(*this == other); }

  float m[4][4] = {};
};

inline constexpr Matrix4 Matrix4::IDENTITY{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
inline constexpr Matrix4 Matrix4::ZERO{};

}  // namespace mrl
