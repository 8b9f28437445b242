/*
 * 4x4 float matrices for row vectors: a point is multiplied on the left, so translation sits in
 * row 3 and Concatenate(first) applies first, then this matrix. Builders start from the identity;
 * row and column accessors fall back to index 0 after asserting. Determinant and Inverse share one
 * set of 2x2 minors, and Inverse returns the identity when the determinant is zero or not finite.
 */
#include "mrl/Matrix4.h"

#include <cmath>

namespace mrl {

Matrix4 Matrix4::Translation(float x, float y, float z) {
  Matrix4 result = IDENTITY;
  // Points are row vectors with an implied w of 1, so Translation(1,2,3) maps (0,0,0) to (1,2,3).
  result.m[3][0] = x;
  result.m[3][1] = y;
  result.m[3][2] = z;
  return result;
}

Matrix4 Matrix4::Scaling(float x, float y, float z) {
  Matrix4 result = IDENTITY;
  result.m[0][0] = x;
  result.m[1][1] = y;
  result.m[2][2] = z;
  return result;
}

Matrix4 Matrix4::RotationX(float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  // With row vectors the sines sit transposed from the column-vector form; a quarter turn maps
  // (0,1,0) through row 1, (0, c, s), to (0,0,1).
  return FromRows({1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1});
}

Matrix4 Matrix4::RotationY(float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  return FromRows({c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1});
}

Matrix4 Matrix4::RotationZ(float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  return FromRows({c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1});
}

float* Matrix4::operator[](unsigned row) {
  MRL_ASSERT(row < 4);
  return m[row < 4 ? row : 0];
}

const float* Matrix4::operator[](unsigned row) const {
  MRL_ASSERT(row < 4);
  return m[row < 4 ? row : 0];
}

Vector3<float> Matrix4::GetRow3(unsigned row) const {
  const float* r = (*this)[row];
  return {r[0], r[1], r[2]};
}

Vector3<float> Matrix4::GetColumn3(unsigned column) const {
  MRL_ASSERT(column < 4);
  if (column >= 4) column = 0;
  return {m[0][column], m[1][column], m[2][column]};
}

Vector4<float> Matrix4::GetRow(unsigned row) const {
  const float* r = (*this)[row];
  return {r[0], r[1], r[2], r[3]};
}

Matrix4 Matrix4::Concatenate(const Matrix4& first) const {
  // Row vectors: p · first · this.
  Matrix4 result;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      result.m[i][j] = first.m[i][0] * m[0][j] + first.m[i][1] * m[1][j] + first.m[i][2] * m[2][j] +
                       first.m[i][3] * m[3][j];
  return result;
}

Matrix4 Matrix4::Transpose() const {
  Matrix4 result;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) result.m[i][j] = m[j][i];
  return result;
}

namespace {

// Determinants of the 2x2 minors of rows 0-1 and rows 2-3 (columns a, b),
// shared by the determinant and the inverse.
struct Minors {
  float s[6];  // rows 0 and 1
  float c[6];  // rows 2 and 3
};

// s[i] and c[i] use the same column pair, from (0,1) at 0 to (2,3) at 5, so s[i] and c[5-i] cover
// complementary columns.
Minors ComputeMinors(const float (&m)[4][4]) {
  Minors k;
  k.s[0] = m[0][0] * m[1][1] - m[1][0] * m[0][1];
  k.s[1] = m[0][0] * m[1][2] - m[1][0] * m[0][2];
  k.s[2] = m[0][0] * m[1][3] - m[1][0] * m[0][3];
  k.s[3] = m[0][1] * m[1][2] - m[1][1] * m[0][2];
  k.s[4] = m[0][1] * m[1][3] - m[1][1] * m[0][3];
  k.s[5] = m[0][2] * m[1][3] - m[1][2] * m[0][3];
  k.c[5] = m[2][2] * m[3][3] - m[3][2] * m[2][3];
  k.c[4] = m[2][1] * m[3][3] - m[3][1] * m[2][3];
  k.c[3] = m[2][1] * m[3][2] - m[3][1] * m[2][2];
  k.c[2] = m[2][0] * m[3][3] - m[3][0] * m[2][3];
  k.c[1] = m[2][0] * m[3][2] - m[3][0] * m[2][2];
  k.c[0] = m[2][0] * m[3][1] - m[3][0] * m[2][1];
  return k;
}

float DeterminantOf(const Minors& k) {
  // Laplace expansion over rows 0 and 1, each term pairing complementary columns with its sign;
  // for the identity only s[0] and c[5] are 1, giving 1.
  return k.s[0] * k.c[5] - k.s[1] * k.c[4] + k.s[2] * k.c[3] + k.s[3] * k.c[2] - k.s[4] * k.c[1] +
         k.s[5] * k.c[0];
}

}  // namespace

float Matrix4::Determinant() const { return DeterminantOf(ComputeMinors(m)); }

Matrix4 Matrix4::Inverse() const {
  const Minors k = ComputeMinors(m);
  const float determinant = DeterminantOf(k);
  // A zero, infinite or NaN determinant would make the scale below meaningless, so the assert
  // reports it and the identity is returned.
  if (determinant == 0.0f || !std::isfinite(determinant)) {
    Assert("determinant != 0", "Matrix is singular; the identity is used.", __FILE__, __LINE__);
    return IDENTITY;
  }
  const float* s = k.s;
  const float* c = k.c;
  Matrix4 r;
  r.m[0][0] = (m[1][1] * c[5] - m[1][2] * c[4] + m[1][3] * c[3]);
  r.m[0][1] = (-m[0][1] * c[5] + m[0][2] * c[4] - m[0][3] * c[3]);
  r.m[0][2] = (m[3][1] * s[5] - m[3][2] * s[4] + m[3][3] * s[3]);
  r.m[0][3] = (-m[2][1] * s[5] + m[2][2] * s[4] - m[2][3] * s[3]);
  r.m[1][0] = (-m[1][0] * c[5] + m[1][2] * c[2] - m[1][3] * c[1]);
  r.m[1][1] = (m[0][0] * c[5] - m[0][2] * c[2] + m[0][3] * c[1]);
  r.m[1][2] = (-m[3][0] * s[5] + m[3][2] * s[2] - m[3][3] * s[1]);
  r.m[1][3] = (m[2][0] * s[5] - m[2][2] * s[2] + m[2][3] * s[1]);
  r.m[2][0] = (m[1][0] * c[4] - m[1][1] * c[2] + m[1][3] * c[0]);
  r.m[2][1] = (-m[0][0] * c[4] + m[0][1] * c[2] - m[0][3] * c[0]);
  r.m[2][2] = (m[3][0] * s[4] - m[3][1] * s[2] + m[3][3] * s[0]);
  r.m[2][3] = (-m[2][0] * s[4] + m[2][1] * s[2] - m[2][3] * s[0]);
  r.m[3][0] = (-m[1][0] * c[3] + m[1][1] * c[1] - m[1][2] * c[0]);
  r.m[3][1] = (m[0][0] * c[3] - m[0][1] * c[1] + m[0][2] * c[0]);
  r.m[3][2] = (-m[3][0] * s[3] + m[3][1] * s[1] - m[3][2] * s[0]);
  r.m[3][3] = (m[2][0] * s[3] - m[2][1] * s[1] + m[2][2] * s[0]);
  const float scale = 1.0f / determinant;
  for (auto& row : r.m)
    for (float& value : row) value *= scale;
  return r;
}

Vector3<float> Matrix4::operator*(const Vector3<float>& p) const {
  // Points take an implied w of 1, so row 3 adds the translation, column 3 is ignored and nothing
  // is divided by w.
  return {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
          p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
          p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]};
}

Vector4<float> Matrix4::operator*(const Vector4<float>& v) const {
  return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0] + v.w * m[3][0],
          v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1] + v.w * m[3][1],
          v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2] + v.w * m[3][2],
          v.x * m[0][3] + v.y * m[1][3] + v.z * m[2][3] + v.w * m[3][3]};
}

// Directions take w of 0: only the upper 3x3 applies, so translation does not move them.
Vector3<float> Matrix4::TransformDirection(const Vector3<float>& d) const {
  return {d.x * m[0][0] + d.y * m[1][0] + d.z * m[2][0], d.x * m[0][1] + d.y * m[1][1] + d.z * m[2][1],
          d.x * m[0][2] + d.y * m[1][2] + d.z * m[2][2]};
}

bool Matrix4::operator==(const Matrix4& other) const {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (m[i][j] != other.m[i][j]) return false;
  return true;
}

}  // namespace mrl
