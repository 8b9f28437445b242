#pragma once
#include <string>
#include <vector>

#include "mrl/Vector3.h"

namespace tvk::gamemath {

// A curve that scripts fill with control points: either the Bezier curve of
// the points, by nested linear interpolation, or the natural cubic spline
// through them (control point i at parameter i). The computed points are
// kept until the next calculation and can place a game object between two
// consecutive points, turned along the curve.
//
// The spline's linear systems for 2 to 11 control points are built once, in
// the constructor; a calculation only copies and solves one.
class BezierCurves {
 public:
  using Row = std::vector<double>;
  using Matrix = std::vector<Row>;

  static constexpr size_t kMinSplinePoints = 2;
  static constexpr size_t kMaxSplinePoints = 11;
  // The most points one calculation makes.
  static constexpr size_t kMaxCurvePoints = 16384;

  // Codes of SolveSystem.
  static constexpr int kSolved = 0;
  static constexpr int kZeroRow = -1;
  static constexpr int kZeroPivot = -2;
  static constexpr int kZeroLastDiagonal = -3;

  BezierCurves();

  void AddControlPoint(const mrl::Vector3<float>& point);
  // The curve stays until the next calculation.
  void ClearControlPoints();

  // The Bezier curve at t = i / count for i = 0 to trunc(count); no points
  // for a negative count. A count of 0 gives one point, the first control
  // point (0 / 0 is taken as 0).
  // Both calculations throw (a script error) and leave the curve empty for
  // a count that is not finite or asks for more than kMaxCurvePoints.
  void CalculateNestedLinearInterpolation(float count);
  // floor(steps) + 1 samples of each segment of the natural cubic spline,
  // t = j / steps from its first control point; none for negative steps.
  // Steps of 0 give one point per segment, at its first control point. With
  // fewer than 2 or more than 11 control points, or a system that cannot be
  // solved, the curve stays empty (the count is logged).
  void CalculateCubicSpline(float steps);

  size_t GetCurveSize() const { return mCurvePoints.size(); }
  // A copy of the point; the zero vector for an index not below the size
  // (taken as unsigned, so negative indices too).
  mrl::Vector3<float> GetCurvePoint(int index) const;
  // Places the named object halfway between curve points index − 1 (the
  // origin for index 0) and index, makes its model visible and turns it to
  // look from the later point back to the earlier one. Two points that
  // coincide or lie straight above each other give no direction: the
  // object is placed and keeps its orientation.
  void PlaceChainObject(const std::string& objectName, int index) const;

  const std::vector<mrl::Vector3<float>>& GetControlPoints() const { return mControlPoints; }
  const std::vector<mrl::Vector3<float>>& GetCurvePoints() const { return mCurvePoints; }
  // The system of the spline through `count` control points (N + 2 rows of
  // N + 2 values); empty outside 2 to 11.
  const Matrix& GetSplineMatrix(size_t count) const;

  // Solves a · x = rhs (square, double precision) with rows scaled by their
  // largest value and partial pivoting. Returns kSolved with the solution
  // and the largest absolute residual of the unscaled system, or one of the
  // failure codes (solution and residual then unchanged).
  static int SolveSystem(Matrix a, Row rhs, Row& solution, double& residual);
  // The spline's system for N control points.
  static Matrix BuildSplineMatrix(size_t count);

 private:
  // The spline of one coordinate at parameter t: the terms summed in double
  // and rounded to float after each.
  static float EvaluateSpline(const Row& coefficients, double t);
  bool SolveSplineCoordinates(size_t count, Row (&coefficients)[3]) const;
  void InterpolateLevels(float t, float u);

  std::vector<mrl::Vector3<float>> mControlPoints;
  std::vector<mrl::Vector3<float>> mCurvePoints;
  std::vector<Matrix> mSplineMatrices;
  // Scratch of the interpolation, kept to reuse its storage.
  std::vector<mrl::Vector3<float>> mLevel;
  std::vector<mrl::Vector3<float>> mNextLevel;
  std::vector<mrl::Vector3<float>> mResults;
};

}  // namespace tvk::gamemath
