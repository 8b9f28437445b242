/*
 * Computes curve points from script-given control points in two ways: nested linear interpolation
 * for the Bezier curve, and a natural cubic spline. The spline's linear system, one per
 * control-point count, is built in the constructor and solved per coordinate at each calculation.
 * Both calculations clear the previous curve, refuse non-finite counts and oversized curves by
 * throwing, and leave mCurvePoints as the only result, which GetCurvePoint and PlaceChainObject
 * read afterwards. The interpolation reuses member scratch vectors rather than allocating on each
 * call.
 */
#include "Math/BezierCurves.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

#include "Math/Quaternion.h"
#include "ObjectComponents/Model.h"
#include "ObjectComponents/Transform.h"
#include "mrl/LogManager.h"
#include "mrl/ObjectManager.h"

namespace tvk::gamemath {

namespace {

// (x)³ for x > 0, else 0: the truncated power of the spline's knots.
double TruncatedCube(double x) { return x > 0.0 ? x * x * x : 0.0; }

// i / count with 0 / 0 taken as 0, so a count of 0 still gives its one
// point at the start instead of NaN.
double Parameter(double i, double count) { return count == 0.0 ? 0.0 : i / count; }

// Mixes in double as from · u + to · t, with u = 1 − t passed in so every coordinate uses the same
// rounded pair.
mrl::Vector3<float> Lerp(const mrl::Vector3<float>& a, const mrl::Vector3<float>& b, float t, float u) {
  const auto mix = [t, u](float from, float to) {
    return static_cast<float>(static_cast<double>(from) * u + static_cast<double>(to) * t);
  };
  return {mix(a.x, b.x), mix(a.y, b.y), mix(a.z, b.z)};
}

// Below this squared length a direction counts as none.
constexpr float kNoDirection = 1e-12f;

// The points one run over [0, count] gives: trunc(count) + 1, none for a
// negative count. A count that is not a finite number would never end the
// run: it is the script's error.
double PointsPerRun(float count, const char* function) {
  if (!std::isfinite(count)) {
    std::ostringstream text;
    text << function << ": the count " << count << " is not a finite number";
    throw std::invalid_argument(text.str());
  }
  // Example: 2.7 gives trunc 2 + 1 = 3 points (i = 0, 1, 2), and −0.5 gives none.
  return count < 0.0f ? 0.0 : std::trunc(static_cast<double>(count)) + 1.0;
}

// Refuses a curve of more points than kMaxCurvePoints before any is made.
void CheckCurveSize(double points, const char* function) {
  // The comparison is done in double, so a huge count cannot overflow an integer first.
  if (points <= static_cast<double>(BezierCurves::kMaxCurvePoints)) return;
  std::ostringstream text;
  text << function << ": " << points << " curve points asked for, at most " << BezierCurves::kMaxCurvePoints;
  throw std::out_of_range(text.str());
}

}  // namespace

BezierCurves::BezierCurves() {
  // The vector is indexed by control-point count, so entries 0 and 1 stay empty matrices.
  mSplineMatrices.resize(kMaxSplinePoints + 1);
  for (size_t count = kMinSplinePoints; count <= kMaxSplinePoints; ++count)
    mSplineMatrices[count] = BuildSplineMatrix(count);
}

void BezierCurves::AddControlPoint(const mrl::Vector3<float>& point) { mControlPoints.push_back(point); }

void BezierCurves::ClearControlPoints() { mControlPoints.clear(); }

void BezierCurves::CalculateNestedLinearInterpolation(float count) {
  mCurvePoints.clear();
  mLevel.clear();
  mNextLevel.clear();
  mResults.clear();
  const double points = PointsPerRun(count, "calcNLI");
  // With no control points nothing is produced, so any finite count passes.
  if (!mControlPoints.empty()) CheckCurveSize(points, "calcNLI");
  const double last = points - 1.0;
  if (!mControlPoints.empty()) {
    // Example: count 2 with three control points runs i = 0, 1, 2 at t = 0, 0.5, 1. At t = 1, u is
    // 0, so the last point is exactly the last control point.
    for (double i = 0.0; i <= last; ++i) {
      const float t = static_cast<float>(Parameter(i, count));
      const float u = static_cast<float>(1.0 - static_cast<double>(t));
      InterpolateLevels(t, u);
      // After the rounds only one point is left in the level: the curve point at t.
      mResults.push_back(mLevel.front());
    }
  }
  mCurvePoints.swap(mResults);
}

// De Casteljau's scheme. Each round replaces n points by the n − 1 blends of neighbours, so n
// control points take n − 1 rounds to reach one. A single control point takes no round and is
// returned as it is.
void BezierCurves::InterpolateLevels(float t, float u) {
  mLevel = mControlPoints;
  for (size_t round = 1; round < mControlPoints.size(); ++round) {
    for (size_t j = 1; j < mLevel.size(); ++j) mNextLevel.push_back(Lerp(mLevel[j - 1], mLevel[j], t, u));
    mLevel.swap(mNextLevel);
    mNextLevel.clear();
  }
}

void BezierCurves::CalculateCubicSpline(float steps) {
  mCurvePoints.clear();
  const size_t count = mControlPoints.size();
  // Outside the prebuilt range there is no matrix to solve, so the curve stays empty.
  if (count < kMinSplinePoints || count > kMaxSplinePoints) {
    MRL_LOG(mrl::LOG_ERROR) << "BezierCurves: a cubic spline needs 2 to 11 control points, not " << count
                            << "; the curve is left empty.";
    return;
  }
  // Example: steps 4 with 5 control points checks 5 × 4 = 20 points, the number the loops below
  // make.
  CheckCurveSize(PointsPerRun(steps, "calccubicspline") * static_cast<double>(count - 1), "calccubicspline");
  Row coefficients[3];
  // A failed solve for any coordinate leaves the curve empty.
  if (!SolveSplineCoordinates(count, coefficients)) return;
  for (size_t segment = 0; segment + 1 < count; ++segment) {
    // Each segment starts at its first control point's parameter. With a whole steps value, the
    // last sample of one segment and the first of the next share a parameter, so interior control
    // points appear twice.
    for (double j = 0.0; j <= steps; ++j) {
      const double t = Parameter(j, steps) + static_cast<double>(segment);
      mCurvePoints.push_back({EvaluateSpline(coefficients[0], t), EvaluateSpline(coefficients[1], t),
                              EvaluateSpline(coefficients[2], t)});
    }
  }
}

bool BezierCurves::SolveSplineCoordinates(size_t count, Row (&coefficients)[3]) const {
  for (unsigned axis = 0; axis < 3; ++axis) {
    // N values come from the control points, followed by two zeros for the zero-curvature end
    // conditions.
    Row rhs(count + 2, 0.0);
    for (size_t i = 0; i < count; ++i) rhs[i] = mControlPoints[i][axis];
    double residual = 0.0;
    // Any failure code abandons all three coordinates.
    if (SolveSystem(mSplineMatrices[count], std::move(rhs), coefficients[axis], residual) != kSolved) return false;
  }
  return true;
}

float BezierCurves::EvaluateSpline(const Row& c, double t) {
  float sum = static_cast<float>(c[0]);
  sum = static_cast<float>(sum + c[1] * t);
  sum = static_cast<float>(sum + c[2] * (t * t));
  sum = static_cast<float>(sum + c[3] * (t * t * t));
  // Truncated cubes for knots 1 to N − 2. Since c has N + 2 values, k + 3 stops at its end.
  for (size_t k = 1; k + 3 < c.size(); ++k) {
    const double offset = t - static_cast<double>(k);
    if (offset > 0.0) sum = static_cast<float>(sum + c[k + 3] * (offset * offset * offset));
  }
  return sum;
}

mrl::Vector3<float> BezierCurves::GetCurvePoint(int index) const {
  // The cast turns a negative index into a large one, which the bound check rejects.
  const auto at = static_cast<unsigned>(index);
  return at < mCurvePoints.size() ? mCurvePoints[at] : mrl::Vector3<float>();
}

void BezierCurves::PlaceChainObject(const std::string& objectName, int index) const {
  const auto at = static_cast<unsigned>(index);
  if (at >= mCurvePoints.size()) return;
  mrl::Object* object = mrl::ObjectManager::Instance().Get(mrl::Hash(objectName));
  if (!object) return;
  // For index 0 the earlier point is the origin, so the object sits halfway to the first curve
  // point.
  const mrl::Vector3<float> a = at == 0 ? mrl::Vector3<float>() : mCurvePoints[at - 1];
  const mrl::Vector3<float>& b = mCurvePoints[at];
  const mrl::Vector3<float> position = (a + b) * 0.5f;
  if (OC::Model* model = object->GetComponents().Get<OC::Model>()) model->mVisible = true;
  OC::Transform* transform = object->GetComponents().Get<OC::Transform>();
  if (!transform) return;
  transform->mPosition = position;

  const mrl::Vector3<float> forward = (a - b).GetNormalised();
  // Crossing with world up gives the side. It is near zero when forward is vertical or the two
  // points coincide, and the orientation is then left alone.
  mrl::Vector3<float> side = forward.Cross({0.0f, 1.0f, 0.0f});
  if (side.LengthSquared() < kNoDirection) return;
  side.Normalise();
  const mrl::Vector3<float> up = forward.Cross(side).GetNormalised();
  transform->mOrientation = Quaternion::CreateFromAxes(forward, up, -side);
}

const BezierCurves::Matrix& BezierCurves::GetSplineMatrix(size_t count) const {
  // A static empty matrix gives a valid reference for any count beyond the table.
  static const Matrix kNone;
  return count < mSplineMatrices.size() ? mSplineMatrices[count] : kNone;
}

BezierCurves::Matrix BezierCurves::BuildSplineMatrix(size_t count) {
  // There are N + 2 unknowns: the cubic's four coefficients plus one truncated cube per interior
  // knot from 1 to N − 2. Rows 0 to N − 1 make the spline pass through control point i at t = i.
  // Example N = 3, row 2: 1, 2, 4, 8, (2 − 1)³ = 1.
  const size_t size = count + 2;
  Matrix matrix(size, Row(size, 0.0));
  for (size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i);
    Row& row = matrix[i];
    row[0] = 1.0;
    row[1] = t;
    row[2] = t * t;
    row[3] = t * t * t;
    for (size_t k = 1; k + 2 <= count; ++k) row[k + 3] = TruncatedCube(t - static_cast<double>(k));
  }
  // Natural ends: no curvature at t = 0 and at t = N − 1.
  matrix[count][2] = 2.0;
  // Row N + 1 is the second derivative at t = N − 1: 2·c2 + 6t·c3, plus 6(t − k) for each knot
  // below t. Row N holds 2·c2 alone, since every truncated cube is zero at 0.
  Row& end = matrix[count + 1];
  const double last = static_cast<double>(count - 1);
  end[2] = 2.0;
  end[3] = 6.0 * last;
  for (size_t k = 1; k + 2 <= count; ++k) {
    const double offset = last - static_cast<double>(k);
    end[k + 3] = offset > 0.0 ? 6.0 * offset : 0.0;
  }
  return matrix;
}

int BezierCurves::SolveSystem(Matrix a, Row rhs, Row& solution, double& residual) {
  // Unscaled copies are kept for the residual check after solving.
  const Matrix original = a;
  const Row originalRhs = rhs;
  const size_t size = a.size();
  for (size_t i = 0; i < size; ++i) {
    double largest = 0.0;
    // Each row is divided by its largest magnitude so that pivot choice compares rows on one
    // scale. An all-zero row makes the system singular.
    for (double value : a[i]) largest = std::max(largest, std::fabs(value));
    if (largest == 0.0) return kZeroRow;
    const double scale = 1.0 / largest;
    for (double& value : a[i]) value *= scale;
    rhs[i] *= scale;
  }
  for (size_t k = 0; k + 1 < size; ++k) {
    // Partial pivoting: the row with the largest remaining value in column k moves up.
    size_t pivot = k;
    for (size_t i = k + 1; i < size; ++i)
      if (std::fabs(a[i][k]) > std::fabs(a[pivot][k])) pivot = i;
    if (a[pivot][k] == 0.0) return kZeroPivot;
    std::swap(a[pivot], a[k]);
    std::swap(rhs[pivot], rhs[k]);
    for (size_t i = k + 1; i < size; ++i) {
      const double factor = a[i][k] / a[k][k];
      for (size_t j = k + 1; j < size; ++j) a[i][j] -= factor * a[k][j];
      rhs[i] -= factor * rhs[k];
    }
  }
  // Elimination never tests the last column, so its diagonal is checked here; an empty system also
  // ends here.
  if (size == 0 || a[size - 1][size - 1] == 0.0) return kZeroLastDiagonal;
  Row x(size, 0.0);
  // Counting down with i-- > 0 reaches row 0 without unsigned wrap-around.
  for (size_t i = size; i-- > 0;) {
    double sum = rhs[i];
    for (size_t j = i + 1; j < size; ++j) sum -= a[i][j] * x[j];
    x[i] = sum / a[i][i];
  }
  residual = 0.0;
  // The residual is taken on the original, unscaled system.
  for (size_t i = 0; i < size; ++i) {
    double sum = -originalRhs[i];
    for (size_t j = 0; j < size; ++j) sum += original[i][j] * x[j];
    residual = std::max(residual, std::fabs(sum));
  }
  solution = std::move(x);
  return kSolved;
}

}  // namespace tvk::gamemath
