/*
 * Tests ObjectManager's creation, lookup, destruction and renaming through the shared journal.
 * DestroyListener subscribes to OnObjectDestroy and, while the event runs, records whether the
 * object counts as destroying and is still reachable by name. It then runs a hook, so a test can
 * call Destroy again from inside the event. Most tests clear the journal after setup and compare
 * exact line sequences. Per object the sequence is the event, "shutdown object", component
 * shutdowns, then component deletes, and the tests pin down where destroys asked for from an
 * event, a Shutdown or a destructor fall in that order.
 */
#include <gtest/gtest.h>

#include "TestTypes.h"

#include "mrl/FileSystem.h"
#include "mrl/ObjectRegistry.h"

namespace objtest {
namespace {

using Lines = std::vector<std::string>;

// Listens to OnObjectDestroy; journals each call and runs a hook.
class DestroyListener {
 public:
  explicit DestroyListener(mrl::ObjectManager& manager) : mManager(manager) {
    mManager.OnObjectDestroy.Add<DestroyListener, &DestroyListener::OnDestroy>(this);
  }
  ~DestroyListener() { mManager.OnObjectDestroy.Remove<DestroyListener, &DestroyListener::OnDestroy>(this); }
  void OnDestroy(mrl::Object* object) {
    Journal().push_back("event " + object->GetName().GetText());
    // Both must hold: the manager and the object itself each mark it destroying while the event
    // runs.
    mWasDestroying = mManager.IsDestroying(object) && object->IsDestroying();
    // The name still resolves during the event, so a handler can look the object up by name.
    mStillReachable = mManager.Get(object->GetName()) == object;
    if (mHook) mHook(object);
  }
  mrl::ObjectManager& mManager;
  std::function<void(mrl::Object*)> mHook;
  bool mWasDestroying = false;
  bool mStillReachable = false;
};

class ObjectManagerTest : public ObjectTest {
 protected:
  void TearDown() override {
    // Tests map resource names in the FileSystem singleton; clearing them keeps mappings from
    // reaching later tests.
    mrl::FileSystem::Instance().ClearResources();
    ObjectTest::TearDown();
  }
  // An initialised test object carrying one Alpha component.
  mrl::Object* MakeLive(const char* name) {
    mrl::Object* object = Make(name);
    // Added before InitialiseObject so Alpha is initialised now and later shut down before being
    // deleted.
    object->GetComponents().AddUninitialised<Alpha>();
    mManager.InitialiseObject(object);
    return object;
  }
  size_t Count(const std::string& line) const { return std::count(Journal().begin(), Journal().end(), line); }
};

TEST_F(ObjectManagerTest, CreatesObjectsOfRegisteredTypesUnderFreeNames) {
  mrl::Object* box = mManager.CreateUninitialised("TestObject", "Box");
  ASSERT_NE(box, nullptr);
  EXPECT_NE(dynamic_cast<TestObject*>(box), nullptr);
  EXPECT_EQ(box->GetName().GetText(), "Box");
  // Without a resource argument the resource is empty and no file is read.
  EXPECT_TRUE(box->GetResource().IsEmpty());
  EXPECT_FALSE(box->IsInitialised());
  EXPECT_EQ(mManager.Get("Box"), box);
  EXPECT_EQ(mManager.Get(mrl::Hash(std::string("Box"))), box);
  EXPECT_EQ(mManager.Get("Crate"), nullptr);
  // The template form names the type by class instead of by registered string.
  mrl::Object* crate = mManager.CreateUninitialised<TestObject>("Crate");
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(mManager.Get("Crate"), crate);
  EXPECT_EQ(mManager.GetObjectCount(), 2u);
}

TEST_F(ObjectManagerTest, CreationFailuresGiveNullAndALogLine) {
  struct Case {
    const char* type;
    const char* name;
    const char* message;
  };
  ASSERT_NE(Make("Taken"), nullptr);
  const Case cases[] = {
      {"NoSuchType", "Fresh", "Unknown object type NoSuchType"},
      {"TestObject", "", "without a name"},
      {"TestObject", "Taken", "the name is taken"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Cleared per case so Contains sees only the message of the current failure.
    mLog->Clear();
    EXPECT_EQ(mManager.CreateUninitialised(c.type, c.name), nullptr);
    EXPECT_TRUE(mLog->Contains(c.message, mrl::LOG_ERROR));
  }
  // Only "Taken" exists, so no failing call left an object behind.
  EXPECT_EQ(mManager.GetObjectCount(), 1u);
}

TEST_F(ObjectManagerTest, ObjectTypesWithPlainFactoriesWork) {
  // A factory taking no arguments; the manager still gives the object its name and resource, as
  // the checks below show.
  ASSERT_TRUE(mrl::ObjectRegistry::Instance().RegisterObject("PlainTestObject", []() -> mrl::Object* {
    return new TestObject();
  }));
  mrl::Object* object = mManager.CreateUninitialised("PlainTestObject", "Plain", "OBJ_None");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetName().GetText(), "Plain");
  EXPECT_EQ(object->GetResource().GetText(), "OBJ_None");
}

TEST_F(ObjectManagerTest, ObjectReadsItsResourceFileWhenKnown) {
  // Maps the resource to a path; creating with that resource has TestObject::Deserialise journal
  // the path.
  mrl::FileSystem::Instance().AddResource("OBJ_Crate", "objects/crate.xml");
  mrl::Object* crate = mManager.CreateUninitialised("TestObject", "Crate", "OBJ_Crate");
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->GetResource().GetText(), "OBJ_Crate");
  EXPECT_EQ(Journal(), (Lines{"read object Crate objects/crate.xml"}));

  Journal().clear();
  // An unknown resource still yields the object, with only a warning and no file read.
  EXPECT_NE(mManager.CreateUninitialised("TestObject", "Odd", "OBJ_Missing"), nullptr);
  EXPECT_TRUE(Journal().empty());
  EXPECT_TRUE(mLog->Contains("Unknown resource OBJ_Missing", mrl::LOG_WARNING));
}

TEST_F(ObjectManagerTest, DestroyFiresTheEventFirstThenShutsDownAndForgets) {
  DestroyListener listener(mManager);
  mrl::Object* box = MakeLive("Box");
  Journal().clear();
  mManager.Destroy("Box");
  EXPECT_EQ(Journal(), (Lines{"event Box", "shutdown object Box", "shutdown Alpha@Box", "delete Alpha@Box"}));
  EXPECT_TRUE(listener.mWasDestroying);
  EXPECT_TRUE(listener.mStillReachable);
  EXPECT_EQ(mManager.Get("Box"), nullptr);
  EXPECT_FALSE(mManager.IsDestroying(box));  // deleted: only the pointer value is compared
  EXPECT_EQ(mManager.GetObjectCount(), 0u);
}

TEST_F(ObjectManagerTest, DestroyingAMissingNameOrNullDoesNothing) {
  DestroyListener listener(mManager);
  mManager.Destroy("Nobody");
  // The cast picks the pointer overload of Destroy; a null pointer and a missing name both leave
  // the journal empty.
  mManager.Destroy(static_cast<mrl::Object*>(nullptr));
  EXPECT_TRUE(Journal().empty());
  EXPECT_FALSE(mManager.IsDestroying(nullptr));
}

TEST_F(ObjectManagerTest, UninitialisedObjectIsDestroyedWithoutShutdowns) {
  mrl::Object* box = Make("Box");
  box->GetComponents().AddUninitialised<Alpha>();
  Journal().clear();
  mManager.Destroy("Box");
  // Never initialised, so no shutdown lines, but its component is still deleted.
  EXPECT_EQ(Journal(), (Lines{"delete Alpha@Box"}));
}

TEST_F(ObjectManagerTest, HandlerDestroyingTheSameObjectAgainIsIgnored) {
  DestroyListener listener(mManager);
  MakeLive("Box");
  // Destroying the object again by name from its own event is ignored: each line appears once.
  listener.mHook = [this](mrl::Object* object) { mManager.Destroy(object->GetName()); };
  Journal().clear();
  mManager.Destroy("Box");
  EXPECT_EQ(Count("event Box"), 1u);
  EXPECT_EQ(Count("shutdown Alpha@Box"), 1u);
  EXPECT_EQ(Count("delete Alpha@Box"), 1u);
}

TEST_F(ObjectManagerTest, HandlerDestroyingAnotherObjectDoesNotReenterTheEvent) {
  DestroyListener first(mManager);
  DestroyListener second(mManager);
  MakeLive("A");
  MakeLive("B");
  first.mHook = [this](mrl::Object* object) {
    if (object->GetName() == mrl::Hash("A")) mManager.Destroy("B");
  };
  Journal().clear();
  // A's handler asks for B, so B's event waits until A's listeners and shutdowns are done.
  mManager.Destroy("A");
  // Both listeners hear A, then both hear B: the event never fires inside itself.
  EXPECT_EQ(Journal(), (Lines{"event A", "event A", "shutdown object A", "shutdown Alpha@A", "event B", "event B",
                              "shutdown object B", "shutdown Alpha@B", "delete Alpha@A", "delete Alpha@B"}));
  EXPECT_EQ(mManager.GetObjectCount(), 0u);
}

TEST_F(ObjectManagerTest, ComponentDestroyingItsObjectDuringInitialiseStopsTheRest) {
  mrl::Object* box = Make("Box");
  auto& table = box->GetComponents();
  // The init orders 0, 1, 2 make Beta initialise between Alpha and Gamma.
  table.AddUninitialised<Alpha>()->mInitOrder = 0;
  Beta* killer = table.AddUninitialised<Beta>();
  killer->mInitOrder = 1;
  table.AddUninitialised<Gamma>()->mInitOrder = 2;
  killer->mOnInitialise = [this] { mManager.Destroy("Box"); };
  Journal().clear();
  // False because the object was destroyed while being initialised.
  EXPECT_FALSE(mManager.InitialiseObject(box));
  // Gamma never initialises; Beta, which was mid-Initialise, is shut down
  // once it returns; deletion waits until InitialiseObject is done.
  EXPECT_EQ(Journal(), (Lines{"init Alpha@Box", "init Beta@Box", "shutdown object Box", "shutdown Alpha@Box",
                              "shutdown Beta@Box", "delete Gamma@Box", "delete Beta@Box", "delete Alpha@Box"}));
  EXPECT_EQ(mManager.Get("Box"), nullptr);
}

TEST_F(ObjectManagerTest, ComponentShutdownMayDestroyOtherObjectsAndItsOwn) {
  mrl::Object* a = MakeLive("A");
  MakeLive("B");
  // Alpha is looked up by its type name; the hook runs inside A's shutdown.
  static_cast<Alpha*>(a->GetComponents().Get("Alpha"))->mOnShutdown = [this] {
    mManager.Destroy("A");  // already going: ignored
    mManager.Destroy("B");  // queued behind A
  };
  Journal().clear();
  mManager.Destroy("A");
  // B is shut down after A's components but before either is deleted.
  EXPECT_EQ(Journal(), (Lines{"shutdown object A", "shutdown Alpha@A", "shutdown object B", "shutdown Alpha@B",
                              "delete Alpha@A", "delete Alpha@B"}));
}

TEST_F(ObjectManagerTest, ComponentDestructorMayDestroyAnotherObject) {
  mrl::Object* a = MakeLive("A");
  MakeLive("B");
  // The hook runs from Alpha's destructor, after its "delete" line.
  static_cast<Alpha*>(a->GetComponents().Get("Alpha"))->mOnDestroyed = [this] { mManager.Destroy("B"); };
  Journal().clear();
  mManager.Destroy("A");
  // B's destruction starts only once A's component has been deleted.
  EXPECT_EQ(Journal(), (Lines{"shutdown object A", "shutdown Alpha@A", "delete Alpha@A", "shutdown object B",
                              "shutdown Alpha@B", "delete Alpha@B"}));
  EXPECT_EQ(mManager.GetObjectCount(), 0u);
}

TEST_F(ObjectManagerTest, EventWalkScopeShutsDownAtOnceAndDeletesWhenTheOutermostWalkEnds) {
  mrl::Object* a = MakeLive("A");
  mrl::Object* b = MakeLive("B");
  std::vector<std::string> deleted;
  struct DeleteListener {
    std::vector<std::string>* names;
    void OnDelete(mrl::Object* object) { names->push_back(object->GetName().GetText()); }
  } listener{&deleted};
  mManager.OnObjectDelete.Add<DeleteListener, &DeleteListener::OnDelete>(&listener);
  Journal().clear();
  {
    // Scopes nest; the outer one, built without an argument, already makes IsInEventWalk true.
    const mrl::ObjectManager::EventWalkScope outer;
    EXPECT_TRUE(mManager.IsInEventWalk());
    {
      // A receiver destroys itself, then another object of the same walk.
      const mrl::ObjectManager::EventWalkScope inner(mManager);
      mManager.Destroy(a);
      mManager.Destroy("B");
    }
    // Inside the walk, destruction shuts objects down and removes them from lookup at once, but
    // deletes nothing yet.
    EXPECT_EQ(Journal(), (Lines{"shutdown object A", "shutdown Alpha@A", "shutdown object B", "shutdown Alpha@B"}));
    EXPECT_EQ(mManager.Get("A"), nullptr);
    EXPECT_EQ(mManager.GetObjectCount(), 0u);
    // Still valid memory for the walk that holds the pointers.
    EXPECT_TRUE(a->IsDestroying() && b->IsDestroying());
    EXPECT_TRUE(mManager.IsDestroying(a));
    EXPECT_EQ(a->GetName().GetText(), "A");
    EXPECT_TRUE(deleted.empty());
  }
  EXPECT_FALSE(mManager.IsInEventWalk());
  // Deletion happens when the outermost scope ends, in the order the objects were destroyed.
  EXPECT_EQ(deleted, (Lines{"A", "B"}));
  EXPECT_EQ(Count("delete Alpha@A"), 1u);
  EXPECT_EQ(Count("delete Alpha@B"), 1u);
  // The listener lives on the stack, so it is removed before it goes out of scope.
  mManager.OnObjectDelete.Remove<DeleteListener, &DeleteListener::OnDelete>(&listener);
}

TEST_F(ObjectManagerTest, NoComponentsCanBeAddedToAnObjectBeingDestroyed) {
  DestroyListener listener(mManager);
  MakeLive("Box");
  // A non-null marker, so a null result proves Add ran and refused, rather than never running.
  mrl::ObjectComponent* added = reinterpret_cast<mrl::ObjectComponent*>(1);
  listener.mHook = [&added](mrl::Object* object) { added = object->GetComponents().Add<Beta>(); };
  mManager.Destroy("Box");
  EXPECT_EQ(added, nullptr);
  // The refusal is logged as a warning, not an error.
  EXPECT_TRUE(mLog->Contains("is being destroyed", mrl::LOG_WARNING));
}

TEST_F(ObjectManagerTest, NameIsFreeAgainOnceDestroyed) {
  MakeLive("Box");
  mManager.Destroy("Box");
  // The destroyed object's name can be used for a new object straight away.
  mrl::Object* again = Make("Box");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(mManager.Get("Box"), again);
}

TEST_F(ObjectManagerTest, RenameMovesTheNameAndTellsTheComponents) {
  mrl::Object* box = MakeLive("Box");
  // The group list is renamed along with the object.
  mManager.GetGroups().Create("Crates")->Add("Box");
  Journal().clear();
  ASSERT_TRUE(mManager.Rename("Box", "Crate"));
  EXPECT_EQ(box->GetName().GetText(), "Crate");
  EXPECT_EQ(mManager.Get("Box"), nullptr);
  EXPECT_EQ(mManager.Get("Crate"), box);
  // Only Alpha journals the rename; by then its Tag already reads the new name.
  EXPECT_EQ(Journal(), (Lines{"renamed Alpha@Crate from Box to Crate"}));
  const mrl::ObjectNameList* group = mManager.GetGroups().Get("Crates");
  EXPECT_TRUE(group->Contains("Crate"));
  EXPECT_FALSE(group->Contains("Box"));
  group = nullptr;
  // ObjectManagerTest's teardown leaves "Crates" alone, so the list is emptied here.
  mManager.GetGroups().Get("Crates")->Clear();
}

TEST_F(ObjectManagerTest, RenameRefusesMissingEmptyAndTakenNames) {
  MakeLive("A");
  MakeLive("B");
  // Taken, empty and missing names are each refused, and both objects keep their names.
  EXPECT_FALSE(mManager.Rename("A", "B"));
  EXPECT_FALSE(mManager.Rename("A", ""));
  EXPECT_FALSE(mManager.Rename("Nobody", "C"));
  EXPECT_EQ(mManager.Get("A")->GetName().GetText(), "A");
  EXPECT_EQ(mManager.Get("B")->GetName().GetText(), "B");
}

TEST_F(ObjectManagerTest, DestroyAllTakesEveryObject) {
  for (const char* name : {"A", "B", "C"}) MakeLive(name);
  mManager.DestroyAll();
  EXPECT_EQ(mManager.GetObjectCount(), 0u);
  // Each component deleted exactly once across the three objects.
  EXPECT_EQ(Count("delete Alpha@A") + Count("delete Alpha@B") + Count("delete Alpha@C"), 3u);
}

}  // namespace
}  // namespace objtest
