// Bezier curves and natural cubic splines: the script class run through the
// script manager, the spline against one solved independently, the
// solver's failure codes, chain objects and the instance pool.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "../../ObjectComponents/ComponentFixture.h"
#include "../MathTestSupport.h"
#include "Math/BezierCurves.h"
#include "ObjectComponents/Model.h"
#include "ObjectComponents/Transform.h"
#include "Tools/PooledScriptClass.h"

namespace tvk::test {
namespace {

using gamemath::BezierCurves;
using CurvePool = ScriptObjectPool<BezierCurves>;

// Script helpers: a curve of the listed points and a point as "x,y,z" text
// rounded to 1e-4.
const char* const kHelpers =
    "function curve(points) { local c = tvk.BezierCurves();"
    "  foreach (p in points) { local v = mrl.Vector3f(); v.X = p[0]; v.Y = p[1]; v.Z = p[2]; c.ctrlpoint(v); }"
    "  return c; }\n"
    "function r(x) { local s = (x * 10000 + (x < 0 ? -0.5 : 0.5)).tointeger() / 10000.0; return s == 0 ? 0 : s; }\n"
    "function pt(v) { return r(v.X) + \",\" + r(v.Y) + \",\" + r(v.Z); }\n"
    "function pts(c) { local t = \"\"; for (local i = 0; i < c.curvesize(); i++) t += (i ? \" \" : \"\") + pt(c.curvepoint(i));"
    "  return t; }\n";

// Loads the script helpers before each test; TearDown deletes the root slots tests make and then
// checks that every pooled curve was released.
class BezierScriptTest : public ComponentFixture {
 protected:
  void SetUp() override {
    ComponentFixture::SetUp();
    mScripts->RunString(kHelpers);
  }
  void TearDown() override {
    // Only slots that exist are deleted; dropping them releases the curves they held, so the pool
    // count below can be checked.
    RunScript("foreach (name in [\"c\", \"d\", \"_curves\", \"_extra\"])"
              " if (name in getroottable()) delete getroottable()[name];");
    EXPECT_EQ(CurvePool::CountInUse(), 0u) << "every curve of the test is released";
    ComponentFixture::TearDown();
  }
  // Runs the text through the script manager, as game scripts run.
  void RunThroughManager(const std::string& text) { mScripts->RunString(text); }
};

// A script that leaves a curve in the root slot c, and what pts(c) must give.
struct CurveCase {
  const char* script;
  const char* expected;  // pts(c)
};

// Lets gtest name a failing case by its script text instead of its bytes.
void PrintTo(const CurveCase& c, std::ostream* out) { *out << c.script; }

class BezierCaseTest : public BezierScriptTest, public ::testing::WithParamInterface<CurveCase> {};

TEST_P(BezierCaseTest, GivesTheExpectedCurvePoints) {
  RunThroughManager(GetParam().script);
  // "<no curve>" is what is compared when pts(c) fails, for instance when c was never made.
  EXPECT_EQ(Evaluate<std::string>("pts(c)", "<no curve>"), GetParam().expected);
}

// calcNLI(n) makes a point at t = i / n for i = 0, 1, ... while i ≤ n: n = 2 over three points
// gives t = 0, 0.5, 1, and for the second case the middle point is 0.25·(0,0,0) + 0.5·(0,2,0) +
// 0.25·(2,2,0) = (0.5,1.5,0). calccubicspline(n) makes n + 1 points per segment, so 2 over four
// points gives 3 × 3 = 9 and 0 gives one per segment. The clone keeps its own control points: c's
// four steps run over (0,0,0)–(2,0,0) after d was recalculated.
INSTANTIATE_TEST_SUITE_P(
    Cases, BezierCaseTest,
    ::testing::Values(
        CurveCase{"c <- curve([[0,0,0],[1,0,0],[2,0,0]]); c.calcNLI(2);", "0,0,0 1,0,0 2,0,0"},
        CurveCase{"c <- curve([[0,0,0],[0,2,0],[2,2,0]]); c.calcNLI(2);", "0,0,0 0.5,1.5,0 2,2,0"},
        CurveCase{"c <- curve([[0,0,0],[1,0,0],[2,0,0]]); c.calcNLI(-1);", ""},
        // t = 0, 0.4, 0.8: the last point short of the end.
        CurveCase{"c <- curve([[0,0,0],[1,0,0],[2,0,0]]); c.calcNLI(2.5);", "0,0,0 0.8,0,0 1.6,0,0"},
        // 0 / 0 is taken as 0: the first control point, no NaN.
        CurveCase{"c <- curve([[3,1,2],[1,0,0]]); c.calcNLI(0);", "3,1,2"},
        CurveCase{"c <- curve([[4,5,6]]); c.calcNLI(3);", "4,5,6 4,5,6 4,5,6 4,5,6"},
        CurveCase{"c <- curve([]); c.calcNLI(3);", ""},
        // Whole-numbered steps give each joint twice.
        CurveCase{"c <- curve([[0,0,0],[1,1,0],[2,2,0],[3,3,0]]); c.calccubicspline(2);",
                  "0,0,0 0.5,0.5,0 1,1,0 1,1,0 1.5,1.5,0 2,2,0 2,2,0 2.5,2.5,0 3,3,0"},
        CurveCase{"c <- curve([[0,0,0],[1,2,0],[2,0,0]]); c.calccubicspline(0);", "0,0,0 1,2,0"},
        CurveCase{"c <- curve([[0,0,0],[1,2,0],[2,0,0]]); c.calccubicspline(-1);", ""},
        // The curve changes only with a calculation.
        CurveCase{"c <- curve([[0,0,0],[2,0,0]]); c.calcNLI(1); c.clearctrlpoints(); c.ctrlpoint(mrl.Vector3f());",
                  "0,0,0 2,0,0"},
        // A clone is a curve of its own.
        CurveCase{"d <- curve([[0,0,0],[2,0,0]]); d.calcNLI(1); c <- clone d; d.calcNLI(2); c.calcNLI(4); d = null;",
                  "0,0,0 0.5,0,0 1,0,0 1.5,0,0 2,0,0"}));

// calccubicspline(4) gives 5 points per segment, so 2 segments make 10: point 4 ends the first and
// point 5 starts the second, both the middle control point.
TEST_F(BezierScriptTest, ASplineThroughThreePointsPassesTheMiddleOneTwice) {
  RunThroughManager("c <- curve([[0,0,0],[1,2,0],[3,1,1]]); c.calccubicspline(4);");
  EXPECT_EQ(Evaluate<int>("c.curvesize()"), 10);
  EXPECT_EQ(Evaluate<std::string>("pt(c.curvepoint(4))"), "1,2,0");
  EXPECT_EQ(Evaluate<std::string>("pt(c.curvepoint(5))"), "1,2,0");
  EXPECT_EQ(Evaluate<std::string>("pt(c.curvepoint(9))"), "3,1,1");
  // An index out of range, below or above, gives the zero vector rather than an error.
  EXPECT_EQ(Evaluate<std::string>("pt(c.curvepoint(-1))"), "0,0,0");
  EXPECT_EQ(Evaluate<std::string>("pt(c.curvepoint(10))"), "0,0,0");
}

// Splines exist only for 2 to 11 control points; 1 or 12 leave the curve empty and log an error
// naming the count.
TEST_F(BezierScriptTest, ASplineOfTooFewOrTooManyPointsIsEmptyAndLogged) {
  for (const auto& [points, count] : {std::pair{"[[1,1,1]]", "1"},
                                      std::pair{"[[0,0,0],[1,0,0],[2,0,0],[3,0,0],[4,0,0],[5,0,0],[6,0,0],"
                                                "[7,0,0],[8,0,0],[9,0,0],[10,0,0],[11,0,0]]",
                                                "12"}}) {
    LogCapture log;
    RunThroughManager(std::string("c <- curve([[0,0,0],[1,0,0]]); c.calcNLI(3); c.clearctrlpoints();"
                                  "c = curve(") + points + "); c.calccubicspline(4);");
    EXPECT_EQ(Evaluate<int>("c.curvesize()", -1), 0) << count;
    EXPECT_TRUE(log.Contains(std::string("not ") + count, mrl::LOG_ERROR)) << count;
  }
}

// A count that never ends the loop, or asks for more points than a curve
// holds, is the script's error before a point is made; the curve is left
// empty. 16384 points are the most.
TEST_F(BezierScriptTest, CountsThatAreNotFiniteOrAskForTooManyPointsAreScriptErrors) {
  // error is a text the logged error must contain, and size the curve's size after the call.
  struct Call {
    const char* script;
    const char* error;  // empty: runs
    int size;
  };
  // Worked counts over three points: calccubicspline(8191) gives 2 segments × 8192 = 16384 points,
  // the most allowed, while 8192 gives 2 × 8193 = 16386 and is refused; calcNLI(2.0e7) is reported
  // as 2e+07. A large negative count makes no points and is no error.
  for (const Call& call : {Call{"c.calcNLI(1.0e300);", "calcNLI: the count inf is not a finite number", 0},
                           Call{"c.calcNLI(-1.0e300);", "calcNLI: the count -inf is not a finite number", 0},
                           Call{"c.calcNLI(2.0e7);", "calcNLI: 2e+07 curve points asked for, at most 16384", 0},
                           Call{"c.calccubicspline(1.0e300);", "calccubicspline: the count inf is not", 0},
                           Call{"c.calccubicspline(8192);", "calccubicspline: 16386 curve points asked for", 0},
                           Call{"c.calccubicspline(8191);", "", 16384},
                           Call{"c.calccubicspline(-1.0e30);", "", 0}}) {
    SCOPED_TRACE(call.script);
    // Each call starts from a fresh three-point curve of 3 points, so a size of 0 afterwards shows
    // the refused call emptied it.
    ASSERT_TRUE(RunScript("c <- curve([[0,0,0],[1,2,0],[2,0,0]]); c.calcNLI(2);"));
    LogCapture log;
    // The script must run exactly when no error is expected.
    EXPECT_EQ(RunScript(call.script), *call.error == '\0');
    if (*call.error) {
      EXPECT_TRUE(log.Contains(call.error, mrl::LOG_ERROR));
    }
    EXPECT_EQ(Evaluate<int>("c.curvesize()", -1), call.size);
  }
}

// An object with a Transform and a hidden model, not initialised (its model
// needs no mesh then).
mrl::Object* MakeLink(const std::string& name) {
  // Read but not initialised, so the hidden model needs no mesh.
  return ReadObject(name,
                    "<Object><Component type=\"Transform\"/><Component type=\"Model\">"
                    "<Boolean name=\"Visible\">false</Boolean></Component></Object>");
}

TEST_F(BezierScriptTest, PlaceChainObjectSetsTheLinkBetweenTwoPointsTurnedAlongTheCurve) {
  mrl::Object* link = MakeLink("Link");
  auto* transform = link->GetComponents().Get<OC::Transform>();
  // calcNLI(2) over three collinear points gives the points themselves; link 0 goes halfway from
  // the origin to (2,0,4), that is (1,0,2).
  RunThroughManager("c <- curve([[2,0,4],[4,0,4],[6,0,4]]); c.calcNLI(2); c.placechainobject(\"Link\", 0);");
  EXPECT_TRUE(Near(transform->mPosition, {1.0f, 0.0f, 2.0f})) << "halfway from the origin to point 0";
  // Placing a link makes its hidden model visible.
  EXPECT_TRUE(link->GetComponents().Get<OC::Model>()->mVisible);

  // Link 2 goes halfway between points 1 and 2: ((4,0,4) + (6,0,4)) / 2 = (5,0,4).
  RunThroughManager("c.placechainobject(\"Link\", 2);");
  EXPECT_TRUE(Near(transform->mPosition, {5.0f, 0.0f, 4.0f}));
  // Looking back along the curve (−x): its rows are forward, forward × side
  // and −(forward × up).
  const OC::Transform::Axes axes = OC::Transform::GetAxes(transform->mOrientation);
  EXPECT_TRUE(Near(axes.x, {-1.0f, 0.0f, 0.0f}));
  EXPECT_TRUE(Near(axes.y, {0.0f, -1.0f, 0.0f}));
  EXPECT_TRUE(Near(axes.z, {0.0f, 0.0f, 1.0f}));

  // Out of range, or an unknown name: nothing happens.
  RunThroughManager("c.placechainobject(\"Link\", 3); c.placechainobject(\"Link\", -1); c.placechainobject(\"None\", 1);");
  // Index 3 (the curve holds 3 points), index -1 and an unknown name all leave the last position
  // in place.
  EXPECT_TRUE(Near(transform->mPosition, {5.0f, 0.0f, 4.0f}));
}

TEST_F(BezierScriptTest, PlaceChainObjectWithoutADirectionKeepsTheOrientation) {
  mrl::Object* link = MakeLink("Link");
  auto* transform = link->GetComponents().Get<OC::Transform>();
  const Quaternion turned = Quaternion::CreateFromAngleAxis(0.5f, {0.0f, 1.0f, 0.0f});
  // In the first case both points coincide; in the second they differ only in Y. In neither is the
  // orientation changed or made NaN.
  for (const char* points : {"[[1,2,3],[1,2,3]]", "[[1,0,3],[1,5,3]]"}) {
    transform->mOrientation = turned;
    RunThroughManager(std::string("c <- curve(") + points + "); c.calcNLI(1); c.placechainobject(\"Link\", 1);");
    EXPECT_TRUE(IsFinite(transform->mOrientation)) << points;
    EXPECT_TRUE(Near(transform->mOrientation, turned)) << points;
  }
  // The position is from the last loop: halfway between (1,0,3) and (1,5,3).
  EXPECT_TRUE(Near(transform->mPosition, {1.0f, 2.5f, 3.0f}));
}

TEST_F(BezierScriptTest, CurvesComeFromAPoolOf1024) {
  RunThroughManager("_curves <- []; for (local i = 0; i < 1024; i++) _curves.append(tvk.BezierCurves());");
  ASSERT_EQ(CurvePool::CountInUse(), 1024u);
  // The last curve goes through a root slot to reach its native pointer; the pool fills in order,
  // so it sits in slot 1023.
  RunScript("_last <- _curves[1023];");
  BezierCurves* last = RootValue<BezierCurves*>("_last", nullptr);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(CurvePool::SlotOf(last), 1023u);
  RunScript("delete getroottable()._last;");

  LogCapture log;
  // With the pool full, making another curve is logged and the assignment never happens, so no
  // _extra slot exists.
  RunThroughManager("_extra <- tvk.BezierCurves();");
  EXPECT_TRUE(log.Contains("no room for another BezierCurves"));
  EXPECT_FALSE(bind::Table::Root(VM()).HasSlot("_extra"));
  log.Clear();
  // Cloning also takes a pool slot and is refused the same way.
  RunThroughManager("_extra <- clone _curves[0];");
  EXPECT_TRUE(log.Contains("no room for another BezierCurves"));

  // Removing element 5 frees slot 5, which the next new curve reuses.
  RunThroughManager("_curves.remove(5); _extra <- tvk.BezierCurves();");
  EXPECT_EQ(CurvePool::SlotOf(RootValue<BezierCurves*>("_extra", nullptr)), 5u);
  // Dropping both leaves the pool empty, which TearDown checks again.
  RunThroughManager("_curves = null; _extra = null;");
  EXPECT_EQ(CurvePool::CountInUse(), 0u);
}

// The natural cubic spline through points at t = 0, 1, ..., solved the
// usual way: second derivatives from the tridiagonal system, zero at both
// ends.
double NaturalSpline(const std::vector<double>& y, double t) {
  const size_t n = y.size();
  std::vector<double> second(n, 0.0);
  if (n > 2) {
    // For unit spacing each interior equation is M[i-1] + 4·M[i] + M[i+1] = 6·(y[i+1] − 2·y[i] +
    // y[i−1]); M[0] and M[n−1] stay 0, so only 1 to n−2 are solved.
    std::vector<double> diagonal(n, 4.0), rhs(n, 0.0);
    for (size_t i = 1; i + 1 < n; ++i) rhs[i] = 6.0 * (y[i + 1] - 2.0 * y[i] + y[i - 1]);
    // Forward elimination: every off-diagonal value is 1, so each row subtracts 1 / diagonal[i−1]
    // of the row above.
    for (size_t i = 2; i + 1 < n; ++i) {
      const double factor = 1.0 / diagonal[i - 1];
      diagonal[i] -= factor;
      rhs[i] -= factor * rhs[i - 1];
    }
    // Back substitution from n−2 down to 1; the i + 2 < n test drops M[n−1], which is 0.
    for (size_t i = n - 2; i >= 1; --i) second[i] = (rhs[i] - (i + 2 < n ? second[i + 1] : 0.0)) / diagonal[i];
  }
  // The clamp puts t = n−1 into the last segment with u = 1: for n = 4 and t = 3, segment 2 gives
  // y[3].
  const size_t segment = std::min(static_cast<size_t>(t), n - 2);
  const double u = t - static_cast<double>(segment);
  const double v = 1.0 - u;
  // With two points both second derivatives are 0 and this is a straight line between them.
  return v * y[segment] + u * y[segment + 1] + ((v * v * v - v) * second[segment] + (u * u * u - u) * second[segment + 1]) / 6.0;
}

TEST(BezierSplineTest, MatchesANaturalCubicSplineForTwoToElevenPoints) {
  BezierCurves curves;
  for (size_t count = 2; count <= 11; ++count) {
    std::vector<double> xs, ys, zs;
    curves.ClearControlPoints();
    for (size_t i = 0; i < count; ++i) {
      const double k = static_cast<double>(i);
      xs.push_back(std::sin(k * 1.3) * 4.0);
      ys.push_back(k * k * 0.25 - k);
      zs.push_back(std::cos(k * 0.7) * 2.0 + 1.0);
      curves.AddControlPoint({static_cast<float>(xs.back()), static_cast<float>(ys.back()), static_cast<float>(zs.back())});
    }
    // A step count of 5 gives 6 points per segment, so count − 1 segments give (count − 1) × 6.
    curves.CalculateCubicSpline(5.0f);
    ASSERT_EQ(curves.GetCurveSize(), (count - 1) * 6) << count;
    for (size_t segment = 0; segment + 1 < count; ++segment) {
      for (size_t j = 0; j <= 5; ++j) {
        const double t = static_cast<double>(segment) + static_cast<double>(j) / 5.0;
        const mrl::Vector3f point = curves.GetCurvePoint(static_cast<int>(segment * 6 + j));
        const auto expect = [](const std::vector<double>& values, double at) {
          std::vector<double> rounded;
          // The reference solves from the values rounded to float, the same values the curve was
          // given as control points.
          for (double value : values) rounded.push_back(static_cast<float>(value));
          return NaturalSpline(rounded, at);
        };
        EXPECT_NEAR(point.x, expect(xs, t), 1e-4) << count << " points, t = " << t;
        EXPECT_NEAR(point.y, expect(ys, t), 1e-4) << count << " points, t = " << t;
        EXPECT_NEAR(point.z, expect(zs, t), 1e-4) << count << " points, t = " << t;
      }
    }
  }
}

TEST(BezierSplineTest, SplineMatricesExistForTwoToElevenPointsOnly) {
  const BezierCurves curves;
  EXPECT_TRUE(curves.GetSplineMatrix(0).empty());
  EXPECT_TRUE(curves.GetSplineMatrix(1).empty());
  EXPECT_TRUE(curves.GetSplineMatrix(12).empty());
  // Only the four-point matrix is checked, by its size and three of its rows.
  const BezierCurves::Matrix& four = curves.GetSplineMatrix(4);
  ASSERT_EQ(four.size(), 6u);
  EXPECT_EQ(four[3], (BezierCurves::Row{1, 3, 9, 27, 8, 1}));
  EXPECT_EQ(four[4], (BezierCurves::Row{0, 0, 2, 0, 0, 0}));
  EXPECT_EQ(four[5], (BezierCurves::Row{0, 0, 2, 18, 12, 6}));
}

TEST(BezierSolveTest, GivesItsCodeForEachKindOfSingularSystem) {
  struct Case {
    BezierCurves::Matrix a;
    int code;
  };
  // A zero row; a first column of zeros, so no pivot can be found; and rows in proportion, where
  // row 2 − 2 × row 1 leaves the last diagonal value 0.
  const Case cases[] = {
      {{{1, 2}, {0, 0}}, BezierCurves::kZeroRow},
      {{{0, 1, 0}, {0, 2, 1}, {0, 1, 1}}, BezierCurves::kZeroPivot},
      {{{1, 1}, {2, 2}}, BezierCurves::kZeroLastDiagonal},
  };
  for (const Case& c : cases) {
    // Sentinel values show that a failed solve writes neither the solution nor the residual.
    BezierCurves::Row solution{42.0};
    double residual = 7.0;
    EXPECT_EQ(BezierCurves::SolveSystem(c.a, BezierCurves::Row(c.a.size(), 1.0), solution, residual), c.code);
    EXPECT_EQ(solution, BezierCurves::Row{42.0}) << "left as it was";
    EXPECT_EQ(residual, 7.0);
  }

  // Pivoting is needed here: the first diagonal value is 0.
  BezierCurves::Row solution;
  double residual = -1.0;
  // The answer is (1,2,3): 0 + 4 + 3 = 7, 1 + 2 + 3 = 6 and 4 + 0 + 9 = 13.
  ASSERT_EQ(BezierCurves::SolveSystem({{0, 2, 1}, {1, 1, 1}, {4, 0, 3}}, {7, 6, 13}, solution, residual),
            BezierCurves::kSolved);
  EXPECT_NEAR(solution[0], 1.0, 1e-12);
  EXPECT_NEAR(solution[1], 2.0, 1e-12);
  EXPECT_NEAR(solution[2], 3.0, 1e-12);
  EXPECT_LT(residual, 1e-12);
  // The residual is a non-negative measure of how far the solution misses the right-hand side.
  EXPECT_GE(residual, 0.0);
}

}  // namespace
}  // namespace tvk::test
