// Classes, methods, overloads, variables and properties seen from scripts.
#include <mrl/LogManager.h>

#include <memory>

#include "ScriptFixture.h"
#include "TestBindings.h"

namespace {

// Fixture that binds the test types, runs the BindMore hook, and then puts mEntity into the root
// table as "e" and mOther as "other". BindMore runs before either SetValue, so it binds while
// Entity still has no instance.
class BindClassTest : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    BindTestTypes(mVM);
    BindMore();
    // Scripts reach mEntity itself through e. Later tests read script writes straight out of
    // mEntity's fields.
    ASSERT_TRUE(bind::Table::Root(mVM).SetValue("e", &mEntity));
    // Renamed so that results from Follow tell "other" apart from the default "entity".
    mOther.mName = "other";
    ASSERT_TRUE(bind::Table::Root(mVM).SetValue("other", &mOther));
  }

  // Further bindings, made like those of another static initialiser: after
  // the class exists, before its first instance.
  virtual void BindMore() {}

  Entity mEntity;
  Entity mOther;
};

// Follow has a single binding, so any other argument count is a script error. This differs from
// the overloaded damage in the next test.
TEST_F(BindClassTest, MethodCalledWithAnotherCountIsRefused) {
  RunError("e.follow();");
  RunError("e.follow(other, other);");
  EXPECT_EQ(Eval<std::string>("e.follow(other)"), "other");
}

TEST_F(BindClassTest, OverloadsByCountRunTheMatchingOne) {
  // damage(10) goes to Damage: 100 - 10 = 90. damage(10, 2.0) goes to DamageScaled: 90 - int(10 *
  // 2.0) = 70.
  EXPECT_EQ(Eval<int>("e.damage(10)"), 90);
  EXPECT_EQ(mEntity.mLastCall, "damage1");
  EXPECT_EQ(Eval<int>("e.damage(10, 2.0)"), 70);
  EXPECT_EQ(mEntity.mLastCall, "damage2");
}

// For a name bound with several counts, a count that none of them takes gives null instead of an
// error. The error list does not grow, health stays 100 and mLastCall stays empty.
TEST_F(BindClassTest, OverloadedNameWithoutThatCountReturnsNullAndDoesNothing) {
  const std::size_t errors = mErrors.size();
  EXPECT_TRUE(IsNull("e.damage()"));
  EXPECT_TRUE(IsNull("e.damage(1, 2, 3)"));
  EXPECT_EQ(mErrors.size(), errors);
  EXPECT_EQ(mEntity.mHealth, 100);
  EXPECT_EQ(mEntity.mLastCall, "");
}

// Both queuepoint bindings take two arguments, so the first argument's type picks one. A Vec goes
// to QueueAt, while an Entity or null goes to QueueOn, whose pointer parameter takes null. A
// string fits neither.
TEST_F(BindClassTest, OverloadsOfOneCountAreChosenByArgumentType) {
  ASSERT_TRUE(Run("e.queuepoint(Vec(3, 0, 0), 2);"));
  EXPECT_EQ(mEntity.mLastCall, "vec 3 2");
  ASSERT_TRUE(Run("e.queuepoint(other, 4);"));
  EXPECT_EQ(mEntity.mLastCall, "entity other 4");
  ASSERT_TRUE(Run("e.queuepoint(null, 1);"));
  EXPECT_EQ(mEntity.mLastCall, "entity null 1");
  EXPECT_NE(RunError("e.queuepoint(\"here\", 1);").find("no overload"), std::string::npos);
}

// Entity has no Ctor, so Entity() makes an instance without a native object. The error comes only
// when a method, variable or argument needs that object.
TEST_F(BindClassTest, ClassWithoutConstructorGivesInstanceWithoutObject) {
  EXPECT_NE(RunError("local x = Entity(); x.damage(1);").find("no native object"), std::string::npos);
  EXPECT_NE(RunError("local x = Entity(); local h = x.health;").find("no native object"), std::string::npos);
  EXPECT_NE(RunError("local x = Entity(); x.health = 3;").find("no native object"), std::string::npos);
  EXPECT_NE(RunError("e.follow(Entity());").find("no native object"), std::string::npos);
}

// The expected values are Entity's defaults. The writes include flags, an unsigned short set from
// a script integer.
TEST_F(BindClassTest, VariablesReadAndWriteTheMembers) {
  EXPECT_EQ(Eval<std::string>("e.name"), "entity");
  EXPECT_EQ(Eval<int>("e.health"), 100);
  EXPECT_FLOAT_EQ(Eval<float>("e.speed"), 1.5f);
  EXPECT_TRUE(Eval<bool>("e.active"));
  EXPECT_EQ(Eval<int>("e.id"), 7);

  ASSERT_TRUE(Run("e.name = \"bob\"; e.health = 12; e.speed = 4.25; e.active = false; e.flags = 3;"));
  EXPECT_EQ(mEntity.mName, "bob");
  EXPECT_EQ(mEntity.mHealth, 12);
  EXPECT_FLOAT_EQ(mEntity.mSpeed, 4.25f);
  EXPECT_FALSE(mEntity.mActive);
  EXPECT_EQ(mEntity.mFlags, 3);
}

// mId is a const int, so its variable is read-only. The failed write leaves it at 7.
TEST_F(BindClassTest, WritingAConstMemberOrAMissingOneIsAnError) {
  EXPECT_NE(RunError("e.id = 3;").find("read-only"), std::string::npos);
  EXPECT_NE(RunError("local v = e.nosuchthing;").find("no such member"), std::string::npos);
  EXPECT_NE(RunError("e.nosuchthing = 1;").find("no such member"), std::string::npos);
  EXPECT_EQ(mEntity.mId, 7);
}

// The member access hooks are metamethods, which scripts cannot reach as
// members; the machine's own methods of instances stay reachable past them.
TEST_F(BindClassTest, MemberAccessHooksAreNoMembersAndLeaveTheBuiltInMethods) {
  EXPECT_NE(RunError("e._get(\"health\");").find("no such member"), std::string::npos);
  EXPECT_NE(RunError("Vec()._set(\"x\", 1);").find("no such member"), std::string::npos);
  // The "in" checks look for the hooks as slots on an instance, a class and a derived instance.
  EXPECT_FALSE(Eval<bool>("\"_get\" in e || \"_set\" in Vec || \"_cloned\" in Unit()"));
  EXPECT_TRUE(Eval<bool>("e.getclass() == Entity && typeof e.tostring() == \"string\" && e.weakref().ref() == e"));
  EXPECT_TRUE(Eval<bool>("Unit().getclass() == Unit"));
}

// title has a getter and a setter, both working on mName. label has only the getter, so writing it
// is refused as read-only.
TEST_F(BindClassTest, PropertiesGoThroughGetterAndSetter) {
  ASSERT_TRUE(Run("e.title = \"captain\";"));
  EXPECT_EQ(mEntity.mName, "captain");
  EXPECT_EQ(Eval<std::string>("e.label"), "captain");
  EXPECT_NE(RunError("e.label = \"x\";").find("read-only"), std::string::npos);
}

// ::p keeps a reference into mEntity.mPosition. Writes through it, or through e.position, change
// the member itself.
TEST_F(BindClassTest, ClassTypedMemberReadsAsLiveReferenceAndIsWrittenByCopy) {
  ASSERT_TRUE(Run("::p <- e.position; ::p.x = 4; e.position.y = 2;"));
  EXPECT_FLOAT_EQ(mEntity.mPosition.x, 4);
  EXPECT_FLOAT_EQ(mEntity.mPosition.y, 2);

  // Assigning e.position copies v's fields, so the later v.x = 100 does not reach mEntity.
  ASSERT_TRUE(Run("local v = Vec(7, 8, 9); e.position = v; v.x = 100;"));
  EXPECT_FLOAT_EQ(mEntity.mPosition.x, 7);
  EXPECT_FLOAT_EQ(mEntity.mPosition.z, 9);
  EXPECT_FLOAT_EQ(Eval<float>("::p.x"), 7);  // the earlier reference sees the copy

  // A change made by the host is seen through the reference the script kept.
  mEntity.mPosition.z = 11;
  EXPECT_FLOAT_EQ(Eval<float>("::p.z"), 11);
}

// getposcopy returns a Vec by value, so c is detached from the entity. getposptr returns
// &mPosition, so p writes into it.
TEST_F(BindClassTest, ValueReturnedByCopyIsIndependentPointerIsNot) {
  ASSERT_TRUE(Run("local c = e.getposcopy(); c.x = 5; local p = e.getposptr(); p.y = 6;"));
  EXPECT_FLOAT_EQ(mEntity.mPosition.x, 0);
  EXPECT_FLOAT_EQ(mEntity.mPosition.y, 6);
}

// Static functions and constants can be reached through the class and through an instance.
// Maths.twice() with no argument is an error.
TEST_F(BindClassTest, StaticFunctionsAndConstants) {
  EXPECT_EQ(Eval<int>("Maths.twice(21)"), 42);
  RunError("Maths.twice();");
  EXPECT_FLOAT_EQ(Eval<float>("Vec.up().y"), 1);
  EXPECT_FLOAT_EQ(Eval<float>("Vec(1, 2, 3).up().y"), 1);
  EXPECT_EQ(Eval<int>("Entity.MAXHEALTH"), 250);
  EXPECT_EQ(Eval<int>("e.MAXHEALTH"), 250);
}

// Helper is bound only into a table that is attached nowhere. The pointer from gethelper still
// arrives as a working Helper instance.
TEST_F(BindClassTest, ClassReachableByNoNameStillAnswersThroughReturnedPointer) {
  EXPECT_FALSE(bind::Table::Root(mVM).HasSlot("Helper"));
  EXPECT_EQ(Eval<int>("e.gethelper().answer()"), 42);
}

TEST_F(BindClassTest, NullPointerArrivesAsNull) { EXPECT_TRUE(IsNull("e.getnothing()")); }

// (3, 4, 0) has length 5. The cross product of the x and y unit vectors is (0, 0, 1).
TEST_F(BindClassTest, ConstructorsByCount) {
  EXPECT_FLOAT_EQ(Eval<float>("Vec().length()"), 0);
  EXPECT_FLOAT_EQ(Eval<float>("Vec(3, 4, 0).length()"), 5);
  EXPECT_FLOAT_EQ(Eval<float>("Vec(1, 0, 0).cross(Vec(0, 1, 0)).z"), 1);
}

// promote takes mLevel from 1 to 2, and damage(30) leaves 100 - 30 = 70. follow accepts a Unit
// where an Entity is expected. Entity lacks promote, so calling it on e fails.
TEST_F(BindClassTest, DerivedClassUsesBaseMembersAndPassesAsBase) {
  ASSERT_TRUE(Run("::u <- Unit(); ::u.name = \"grunt\";"));
  EXPECT_EQ(Eval<int>("::u.promote()"), 2);
  EXPECT_EQ(Eval<int>("::u.damage(30)"), 70);
  EXPECT_EQ(Eval<int>("::u.level"), 2);
  EXPECT_EQ(Eval<std::string>("e.follow(::u)"), "grunt");
  EXPECT_TRUE(Eval<bool>("::u instanceof Entity"));
  RunError("e.promote();");
}

// Binds extra three times and late once, all before any instance exists.
class BindLaterBindingTest : public BindClassTest {
 protected:
  void BindMore() override {
    bind::Class<Entity>(mVM).Func("extra", [](Entity&) { return 1; });
    // Same name and count: the later binding replaces the earlier one.
    bind::Class<Entity>(mVM).Func("extra", [](Entity&) { return 2; });
    // Another count joins it as an overload.
    bind::Class<Entity>(mVM).Func("extra", [](Entity&, int value) { return value; });
    // Added to the base after the derived class was made.
    bind::Class<Entity>(mVM).Func("late", [](Entity* self) { return self->mHealth + 1; });
  }
};

// Results: extra() gives 2, because the second binding replaced the first, and extra(9) gives 9.
// extra(1, 2) matches no count, so it gives null.
TEST_F(BindLaterBindingTest, MethodsAddedFromOtherBindingsJoinTheClass) {
  EXPECT_EQ(Eval<int>("e.extra()"), 2);
  EXPECT_EQ(Eval<int>("e.extra(9)"), 9);
  EXPECT_TRUE(IsNull("e.extra(1, 2)"));
}

// late returns mHealth + 1 = 101, both on e and on a Unit, whose class was made before late was
// added to Entity.
TEST_F(BindLaterBindingTest, MethodAddedToBaseAfterDerivedClassReachesDerivedInstances) {
  EXPECT_EQ(Eval<int>("e.late()"), 101);
  EXPECT_EQ(Eval<int>("Unit().late()"), 101);
}

// e already exists from SetUp when extra is bound a fourth time, yet the new body answers.
TEST_F(BindLaterBindingTest, ExistingMethodCanStillBeReplacedOnceInstancesExist) {
  bind::Class<Entity>(mVM).Func("extra", [](Entity&) { return 3; });
  EXPECT_EQ(Eval<int>("e.extra()"), 3);
}

// Shape has no constructor, so Shape() has no native object. Square's instance serves as a Shape,
// both for the bound method and for countsides' const Shape& parameter.
TEST_F(BindClassTest, AbstractBaseServesItsConcreteClasses) {
  EXPECT_EQ(Eval<int>("Square().sides()"), 4);
  EXPECT_EQ(Eval<int>("countsides(Square())"), 4);
  EXPECT_NE(RunError("Shape().sides();").find("no native object"), std::string::npos);
}

// length() of the native part (3, 4, 0) is 5, so double gives 10. Assigning ::arrow to position
// copies that native Vec, which makes y 4.
TEST_F(BindClassTest, ScriptClassDerivedFromBoundClassKeepsItsNativePart) {
  ASSERT_TRUE(Run("class Arrow extends Vec { function double() { return length() * 2; } }\n"
                  "::arrow <- Arrow(3, 4, 0);"));
  EXPECT_FLOAT_EQ(Eval<float>("::arrow.double()"), 10);
  EXPECT_FLOAT_EQ(Eval<float>("::arrow.x"), 3);
  ASSERT_TRUE(Run("e.position = ::arrow;"));
  EXPECT_FLOAT_EQ(mEntity.mPosition.y, 4);
}

// The std::runtime_error text thrown by Explode appears in the script error.
TEST_F(BindClassTest, NativeExceptionBecomesScriptError) {
  EXPECT_NE(RunError("e.explode();").find("boom"), std::string::npos);
}

}  // namespace

namespace {

// Collects the base library's log while a test runs.
class LogCapture {
 public:
  // The unique_ptr is handed to the log manager, so only a raw pointer is kept. It is read until
  // the destructor removes the logger under the same name.
  LogCapture() {
    auto logger = std::make_unique<mrl::MemoryLogger>();
    mLogger = logger.get();
    mrl::LogManager::Instance().AddLogger("BindTestCapture", std::move(logger));
  }
  ~LogCapture() { mrl::LogManager::Instance().RemoveLogger("BindTestCapture"); }
  const mrl::MemoryLogger& Get() const { return *mLogger; }

 private:
  mrl::MemoryLogger* mLogger;
};

// No default machine is set and no machine is passed, so each call in the chain logs an error and
// none of them aborts.
TEST(BindMisuseTest, BindingWithoutAMachineIsLoggedNotFatal) {
  LogCapture log;
  bind::SetDefaultVM(nullptr);
  bind::Class<Vec>().Func("length", &Vec::Length).Var("x", &Vec::x).Const("ONE", 1);
  EXPECT_TRUE(log.Get().Contains("no script machine", mrl::LOG_ERROR));
}

// e already exists, yet a method bound now is still reachable. Its only binding takes no
// arguments, so late(1) is an error.
TEST_F(BindClassTest, MethodAddedAfterTheFirstInstanceStillReachesInstances) {
  bind::Class<Entity>(mVM).Func("late", [](Entity& self) { return self.mHealth; });
  EXPECT_EQ(Eval<int>("e.late()"), 100);
  RunError("e.late(1);");
}

// The machine refuses every member change once a class has an instance;
// a binding made later either still answers or is logged.
TEST_F(BindClassTest, OtherCountBoundAfterTheFirstInstanceJoinsTheName) {
  // getnothing already had a zero-argument binding. The one-argument binding joins it, and the
  // zero-argument call still returns null from GetNothing's nullptr.
  bind::Class<Entity>(mVM).Func("getnothing", [](Entity&, int value) { return value; });
  EXPECT_EQ(Eval<int>("e.getnothing(4)"), 4);
  EXPECT_TRUE(IsNull("e.getnothing()"));
}

// ::unit locks Unit with an instance. The new binding is refused with a log entry, and the
// inherited Entity binding keeps answering null.
TEST_F(BindClassTest, BaseMethodBoundAgainOnALockedDerivedClassIsLogged) {
  ASSERT_TRUE(Run("::unit <- Unit();"));
  LogCapture log;
  bind::Class<Unit, Entity>(mVM).Func("getnothing", [](Unit&) { return 1; });
  EXPECT_TRUE(log.Get().Contains("cannot bind Unit.getnothing", mrl::LOG_ERROR));
  EXPECT_TRUE(IsNull("::unit.getnothing()"));
}

// length of (1, 2, 2) is 3, plus the clone's x of 1, giving 4. The sum health 5 + level 1 gives 6.
TEST_F(BindClassTest, ClassesBoundBeforeScriptsRunMakeWorkingInstances) {
  ASSERT_TRUE(Run("::v <- Vec(1, 2, 2); ::u <- Unit(); ::u.health = 5; ::c <- clone ::v;"));
  EXPECT_FLOAT_EQ(Eval<float>("::v.length() + ::c.x"), 4);
  EXPECT_EQ(Eval<int>("::u.health + ::u.level"), 6);
  EXPECT_TRUE(Eval<bool>("::u instanceof Entity && ::u.getclass() == Unit"));
}

// Root() without a machine uses the default one. The function stays bound after the default is
// cleared.
TEST_F(BindClassTest, DefaultMachineServesBindingsWithoutOne) {
  bind::SetDefaultVM(mVM);
  bind::Table::Root().Func("viadefault", [] { return 5; });
  bind::SetDefaultVM(nullptr);
  EXPECT_EQ(Eval<int>("viadefault()"), 5);
}

}  // namespace
