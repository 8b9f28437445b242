#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "../../Tools/ScriptTestSupport.h"
#include "Math/Quaternion.h"
#include "Tools/PooledScriptClass.h"

namespace tvk::test {
namespace {

using QuaternionPool = ScriptObjectPool<Quaternion>;

struct ScriptCase {
  const char* setup;
  const char* expression;
  double expected;
};

void PrintTo(const ScriptCase& c, std::ostream* out) { *out << c.expression; }

class QuaternionScriptTest : public ::testing::TestWithParam<ScriptCase> {
 protected:
  // The cases' globals hold pooled values; the pool test expects none.
  void TearDown() override {
    RunScript("foreach (name in [\"a\", \"b\", \"q\", \"m\", \"v\"])"
              " if (name in getroottable()) delete getroottable()[name];");
  }
};

TEST_P(QuaternionScriptTest, ComputesTheExpectedNumber) {
  const ScriptCase& c = GetParam();
  ASSERT_TRUE(RunScript(c.setup)) << c.setup;
  EXPECT_NEAR(Evaluate<double>(c.expression, NAN), c.expected, 1e-5) << c.expression;
}

// A half turn about X and a quarter turn about Y, made by script code.
const char* const kTurns =
    "v <- mrl.Vector3f(); v.X = 1; a <- tvk.Quaternion.createfromangleaxis(3.14159265, v);"
    "v.X = 0; v.Y = 1; b <- tvk.Quaternion.createfromangleaxis(1.57079633, v);";

INSTANTIATE_TEST_SUITE_P(
    Cases, QuaternionScriptTest,
    ::testing::Values(
        ScriptCase{"q <- tvk.Quaternion();", "q.W * 1000 + q.X * 100 + q.Y * 10 + q.Z", 1000.0},
        ScriptCase{"q <- tvk.Quaternion(); q.X = 0.5; q.Z = -2;", "q.X + q.Z", -1.5},
        ScriptCase{kTurns, "a.X", 1.0},
        ScriptCase{kTurns, "b.W - b.Y", 0.0},
        ScriptCase{kTurns, "tvk.Quaternion.slerp(0.5, tvk.Quaternion(), b).Y", std::sin(3.14159265 / 8)},
        ScriptCase{kTurns, "tvk.Quaternion.slerp(1, tvk.Quaternion(), b).W", std::sqrt(0.5)},
        // concat: this = this ⊗ other; set copies.
        ScriptCase{"q <- tvk.Quaternion(); q.W = 0; q.X = 1; a <- tvk.Quaternion(); a.W = 0; a.Y = 1; q.concat(a);",
                   "q.Z", 1.0},
        ScriptCase{"q <- tvk.Quaternion(); a <- tvk.Quaternion(); a.Y = 3; q.set(a); a.Y = 4;", "q.Y", 3.0},
        // creatematrix gives an mrl.Matrix4 with the turned axes as rows.
        ScriptCase{kTurns, "b.creatematrix().getrow3(0).Z", -1.0},
        ScriptCase{kTurns, "a.creatematrix().getrow3(1).Y", -1.0},
        ScriptCase{"local x = mrl.Vector3f(); x.Y = 1; local y = mrl.Vector3f(); y.X = -1;"
                   "local z = mrl.Vector3f(); z.Z = 1; q <- tvk.Quaternion.createfromaxes(x, y, z);",
                   "q.Z / q.W", 1.0}));

TEST(QuaternionScriptPoolTest, The1025thLiveQuaternionIsAScriptError) {
  ASSERT_EQ(QuaternionPool::CountInUse(), 0u);
  ASSERT_TRUE(RunScript("_quats <- []; for (local i = 0; i < 1024; i++) _quats.append(tvk.Quaternion());"));
  EXPECT_EQ(QuaternionPool::CountInUse(), 1024u);

  LogCapture log;
  EXPECT_FALSE(RunScript("_extra <- tvk.Quaternion();"));
  EXPECT_TRUE(log.Contains("A script error occured", mrl::LOG_ERROR));
  EXPECT_TRUE(log.Contains("no room for another Quaternion"));
  EXPECT_FALSE(bind::Table::Root(VM()).HasSlot("_extra"));

  // A quaternion returned by value needs a slot just the same.
  log.Clear();
  EXPECT_FALSE(RunScript("_extra <- tvk.Quaternion.slerp(0.5, _quats[0], _quats[1]);"));
  EXPECT_TRUE(log.Contains("A script error occured", mrl::LOG_ERROR));
  EXPECT_EQ(QuaternionPool::CountInUse(), 1024u);

  // Dropping one makes room again; the new one starts as the identity.
  ASSERT_TRUE(RunScript("_quats[5].W = 7; _quats.remove(5); _extra <- tvk.Quaternion();"));
  EXPECT_EQ(Evaluate<double>("_extra.W"), 1.0);
  ASSERT_TRUE(RunScript("_quats <- null; _extra <- null;"));
  EXPECT_EQ(QuaternionPool::CountInUse(), 0u);
}

}  // namespace
}  // namespace tvk::test
