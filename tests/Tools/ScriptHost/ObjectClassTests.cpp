/*
 * Tests the script class mrl.Object and what script instances of objects and their components do
 * once the object or component is gone. A probe component is registered at static initialisation
 * and bound once into "tvk::OC", with a getter added to the object class. Each test gets a fresh
 * initialised "Crate" carrying the probe, reachable from scripts as the root slot _crate. The
 * event-walk tests destroy objects from inside handlers called within an EventWalkScope and check
 * that instances then report isdestroying and refuse every other call, and that the objects are
 * gone once the walk ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../ScriptTestSupport.h"
#include "Tools/ObjectSqWrapper.h"
#include "mrl/ObjectComponent.h"
#include "mrl/ObjectManager.h"
#include "mrl/ObjectRegistry.h"
#include "vlm/util/XMLObject.h"

namespace tvk::test {

// A component that scripts can reach, to watch its instances go stale.
class ScriptProbePart : public mrl::ObjectComponent {
 public:
  explicit ScriptProbePart(mrl::Object& owner) : mrl::ObjectComponent(owner) {}
  void Initialise() override {}
  void Shutdown() override {}
  // A fixed answer, so a call that reaches the component can be told apart from a failed one.
  int Answer() const { return 42; }
};

namespace {

// Registration happens at static initialisation; SetUp asserts the result so a failed registration
// shows in every test rather than as a confusing later failure.
const bool sProbeRegistered = mrl::ObjectRegistry::Instance().RegisterComponentType<ScriptProbePart>();

class ObjectClassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sProbeRegistered);
    // A function-local static runs the binding block only once in the process, although SetUp runs
    // before every test.
    static const bool bound = [] {
      // Bound into the "tvk::OC" namespace table as a subclass of the ObjectComponent binding, so
      // scripts reach it only through what a getter returns.
      bind::Class<ScriptProbePart, mrl::ObjectComponent>(CreateScriptEngine().GetNamespace("tvk::OC"),
                                                         "ScriptProbePart")
          .Func("answer", &ScriptProbePart::Answer);
      // The getter gives the component pointer, which is null when the object holds no probe.
      bind::Class<ObjectSqWrapper>(VM()).Func("getScriptProbePart", [](mrl::Object& object) {
        return object.GetComponents().Get<ScriptProbePart>();
      });
      return true;
    }();
    (void)bound;
    // Every test starts from a new object named "Crate" with the probe added.
    mCrate = Create("Crate");
    ASSERT_NE(mCrate, nullptr);
    mCrate->GetComponents().Add<ScriptProbePart>();
    bind::Table::Root(VM()).SetValue("_crate", mCrate);
  }
  // Deletes _part as well, which only some tests set, then destroys every object so the next
  // test's "Crate" name is free.
  void TearDown() override {
    bind::Table::Root(VM()).DeleteSlot("_crate");
    bind::Table::Root(VM()).DeleteSlot("_part");
    mrl::ObjectManager::Instance().DestroyAll();
  }

  // Initialises the object only when creation gave one; null comes back when creation fails.
  static mrl::Object* Create(const std::string& name) {
    mrl::Object* object = mrl::ObjectManager::Instance().CreateUninitialised<vlm::XMLObject>(mrl::Hash(name));
    if (object != nullptr) mrl::ObjectManager::Instance().InitialiseObject(object);
    return object;
  }

  mrl::Object* mCrate = nullptr;
};

TEST_F(ObjectClassTest, ObjectIsAClassOfMrlWithoutConstructor) {
  EXPECT_TRUE(Evaluate<bool>("\"Object\" in mrl"));
  EXPECT_TRUE(Evaluate<bool>("_crate instanceof mrl.Object"));
  LogCapture log;
  // A script-built mrl.Object() has no engine object behind it, so its methods are script errors.
  EXPECT_FALSE(RunScript("mrl.Object().getname();")) << "an instance made by a script has no object";
  EXPECT_TRUE(log.Contains("A script error occured", mrl::LOG_ERROR));
}

TEST_F(ObjectClassTest, NameAndResourceTexts) {
  EXPECT_EQ(Evaluate<std::string>("_crate.getname()"), "Crate");
  // The crate was made without a resource, so the text is empty; the fallback "unset" keeps a
  // failed evaluation from passing.
  EXPECT_EQ(Evaluate<std::string>("_crate.getresource()", "unset"), "");
}

TEST_F(ObjectClassTest, RemcompRemovesTheComponentByTypeName) {
  ASSERT_TRUE(RunScript("_part <- _crate.getScriptProbePart();"));
  EXPECT_EQ(Evaluate<int>("_part.answer()"), 42);
  ASSERT_TRUE(RunScript("_crate.remcomp(\"ScriptProbePart\");"));
  EXPECT_EQ(mCrate->GetComponents().Get<ScriptProbePart>(), nullptr);

  // The instance of the removed component refuses further calls.
  LogCapture log;
  // _part was fetched before remcomp; its instance now refuses the call and logs "was destroyed".
  EXPECT_FALSE(RunScript("_part.answer();"));
  EXPECT_TRUE(log.Contains("was destroyed", mrl::LOG_ERROR));
  EXPECT_TRUE(RunScript("_crate.remcomp(\"ScriptProbePart\");")) << "removing a missing type is harmless";
}

// With "Crate_1" taken, clones get Crate_0, then Crate_2 (Crate_1 skipped), then Crate_3, and
// cloning Crate_3 appends to its full name, giving Crate_3_0.
TEST_F(ObjectClassTest, CloneTakesTheFirstFreeSuffixedName) {
  ASSERT_NE(Create("Crate_1"), nullptr);
  EXPECT_EQ(Evaluate<std::string>("_crate.cloneobj().getname()"), "Crate_0");
  EXPECT_EQ(Evaluate<std::string>("_crate.cloneobj().getname()"), "Crate_2");
  EXPECT_EQ(Evaluate<std::string>("_crate.cloneobj().cloneobj().getname()"), "Crate_3_0");
  mrl::Object* clone = mrl::ObjectManager::Instance().Get(mrl::Hash("Crate_0"));
  ASSERT_NE(clone, nullptr);
  EXPECT_TRUE(clone->IsInitialised());
  EXPECT_NE(clone->GetComponents().Get<ScriptProbePart>(), nullptr) << "the copy carries the components";
}

TEST_F(ObjectClassTest, MethodsOfADestroyedObjectAreScriptErrors) {
  ASSERT_TRUE(RunScript("_part <- _crate.getScriptProbePart();"));
  // Destroyed outside any event walk; both the object instance and the component instance must
  // refuse, so two "was destroyed" lines are expected.
  mrl::ObjectManager::Instance().Destroy(mrl::Hash("Crate"));
  LogCapture log;
  EXPECT_FALSE(RunScript("_crate.getname();"));
  EXPECT_FALSE(RunScript("_part.answer();"));
  EXPECT_EQ(log.Matching("was destroyed").size(), 2u);

  // A new object at the same name is a new instance and answers.
  mrl::Object* again = Create("Crate");
  ASSERT_NE(again, nullptr);
  // The old instance stays stale; only rebinding _crate to the new object gives a working one.
  bind::Table::Root(VM()).SetValue("_crate", again);
  EXPECT_EQ(Evaluate<std::string>("_crate.getname()"), "Crate");
}

// Calls the root function `name` with each receiver in turn, as the engine's
// event walks do (a collision, a message, a scripted event): inside a walk
// scope, skipping receivers destroyed earlier in the walk unless told not to.
void FireToEach(const std::vector<mrl::Object*>& receivers, const char* name, bool skipDestroyed = true) {
  // The scope is held for the whole loop, so objects destroyed by one handler stay in the list and
  // report IsDestroying; the check below skips them unless skipDestroyed is false.
  const mrl::ObjectManager::EventWalkScope walk;
  for (mrl::Object* receiver : receivers) {
    if (skipDestroyed && receiver->IsDestroying()) continue;
    bind::Function(bind::Table::Root(VM()), name).Execute(receiver);
  }
}

class ObjectEventWalkTest : public ObjectClassTest {
 protected:
  void SetUp() override {
    ObjectClassTest::SetUp();
    // Lets a script destroy an object through the manager in the middle of a walk.
    bind::Table::Root(VM()).Func("destroyobj", [](mrl::Object* object) {
      mrl::ObjectManager::Instance().Destroy(object);
    });
    // Refuses returns true when getname throws, keeping the error text in _errors so the handler
    // runs on instead of stopping.
    ASSERT_TRUE(RunScript(
        "_seen <- []; _errors <- [];"
        // Calls that must fail on a destroyed object, recorded instead of ending the handler.
        "function Refuses(obj) { try { obj.getname(); } catch (e) { _errors.append(e); return true; } return false; }"));
  }
  void TearDown() override {
    RunScript("foreach (name in [\"_seen\", \"_errors\", \"_victim\", \"OnHit\", \"destroyobj\"])"
              " if (name in getroottable()) delete getroottable()[name];");
    ObjectClassTest::TearDown();
  }
};

TEST_F(ObjectEventWalkTest, AScriptDestroysItsOwnObjectInsideItsEvent) {
  mrl::Object* barrel = Create("Barrel");
  ASSERT_TRUE(RunScript(
      "function OnHit(obj) {"
      "  _seen.append(obj.getname());"
      "  _seen.append(obj.isdestroying());"
      "  destroyobj(obj);"
      "  _seen.append(obj.isdestroying());"
      "  _seen.append(Refuses(obj));"
      "}"));
  // Each receiver destroys itself, so each adds its name, false, then true twice; the count of 0
  // afterwards shows both objects were removed once the walk ended.
  FireToEach({mCrate, barrel}, "OnHit");
  EXPECT_EQ(JoinArray("_seen"), "Crate,false,true,true,Barrel,false,true,true");
  EXPECT_NE(JoinArray("_errors").find("was destroyed"), std::string::npos);
  EXPECT_EQ(mrl::ObjectManager::Instance().GetObjectCount(), 0u);
  // After the walk the objects are freed; the instance still answers
  // isdestroying without touching them, and refuses everything else.
  EXPECT_TRUE(Evaluate<bool>("_crate.isdestroying()"));
  // Even after the objects are freed, the instance answers isdestroying and still refuses getname.
  EXPECT_TRUE(Evaluate<bool>("Refuses(_crate)"));
}

TEST_F(ObjectEventWalkTest, AScriptDestroysAnotherObjectOfTheSameWalk) {
  mrl::Object* barrel = Create("Barrel");
  mrl::Object* keg = Create("Keg");
  bind::Table::Root(VM()).SetValue("_victim", barrel);
  ASSERT_TRUE(RunScript(
      "function OnHit(obj) {"
      "  _seen.append(obj.getname());"
      "  if (obj.getname() == \"Crate\") { destroyobj(_victim); _seen.append(_victim.isdestroying()); }"
      "}"));
  // Crate's handler destroys Barrel, so Barrel is skipped and Keg is still called:
  // "Crate,true,Keg".
  FireToEach({mCrate, barrel, keg}, "OnHit");
  EXPECT_EQ(JoinArray("_seen"), "Crate,true,Keg") << "the destroyed receiver hears nothing more";
  EXPECT_EQ(mrl::ObjectManager::Instance().Get(mrl::Hash("Barrel")), nullptr);
  EXPECT_TRUE(Evaluate<bool>("Refuses(_victim)"));

  // A walk that hands a destroyed object to a script anyway gives it an
  // instance that is stale from birth.
  ASSERT_TRUE(RunScript("_seen.clear();"
                        "function OnHit(obj) { _seen.append(obj.isdestroying()); _seen.append(Refuses(obj)); }"));
  {
    // The outer scope keeps the walk open around the destroy, so keg is destroyed but still in the
    // list; with skipping off its handler sees true,true while Crate sees false,false.
    const mrl::ObjectManager::EventWalkScope outer;
    mrl::ObjectManager::Instance().Destroy(keg);
    FireToEach({keg, mCrate}, "OnHit", false);
  }
  EXPECT_EQ(JoinArray("_seen"), "true,true,false,false");
}

TEST_F(ObjectEventWalkTest, IsDestroyingOfALiveObjectAndOfAnInstanceWithoutObject) {
  // The fallback true makes a failed evaluation fail this check.
  EXPECT_FALSE(Evaluate<bool>("_crate.isdestroying()", true));
  LogCapture log;
  EXPECT_FALSE(RunScript("mrl.Object().isdestroying();"));
  EXPECT_TRUE(log.Contains("isdestroying needs an Object instance", mrl::LOG_ERROR));
}

}  // namespace
}  // namespace tvk::test
