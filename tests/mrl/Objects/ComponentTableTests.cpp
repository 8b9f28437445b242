/*
 * Tests an object's component table together with the object manager and the registry, using the
 * Alpha, Beta and Gamma test components, which record each call in Journal. The table keeps
 * components in order of addition. InitialiseObject initialises the uninitialised ones in
 * ascending mInitOrder, with ties kept in order of addition, and then the object itself. Destroy
 * shuts down the object, then the components in reverse, then deletes them in that shutdown order.
 * Remove shuts down an initialised component, tells each remaining sibling, then deletes it, and
 * while a manager walk is running the delete waits until the walk ends.
 */
#include <gtest/gtest.h>

#include "TestTypes.h"

#include "mrl/FileSystem.h"
#include "mrl/ObjectRegistry.h"

namespace outer::inner {
// Sits inside two namespaces to check that ComponentType strips the qualifiers.
class Nested {};
}  // namespace outer::inner

namespace objtest {
namespace {

using Lines = std::vector<std::string>;

// Clears the resources added to the FileSystem singleton so they do not carry over into later
// tests.
class ComponentTableTest : public ObjectTest {
 protected:
  void TearDown() override {
    mrl::FileSystem::Instance().ClearResources();
    ObjectTest::TearDown();
  }
};

TEST_F(ComponentTableTest, InitialisesAscendingAndShutsDownDescendingByInitOrder) {
  mrl::Object* object = Make("Box");
  auto& table = object->GetComponents();
  // With init orders 10, 0 and 5, initialisation runs Beta(0), Gamma(5), Alpha(10), then the
  // object.
  table.AddUninitialised<Alpha>()->mInitOrder = 10;
  table.AddUninitialised<Beta>()->mInitOrder = 0;
  table.AddUninitialised<Gamma>()->mInitOrder = 5;
  Journal().clear();

  ASSERT_TRUE(mManager.InitialiseObject(object));
  EXPECT_EQ(Journal(), (Lines{"init Beta@Box", "init Gamma@Box", "init Alpha@Box", "init object Box"}));

  Journal().clear();
  mManager.Destroy("Box");
  EXPECT_EQ(Journal(), (Lines{"shutdown object Box", "shutdown Alpha@Box", "shutdown Gamma@Box", "shutdown Beta@Box",
                              "delete Alpha@Box", "delete Gamma@Box", "delete Beta@Box"}));
}

TEST_F(ComponentTableTest, EqualInitOrdersKeepTheOrderOfAddition) {
  mrl::Object* object = Make("Box");
  auto& table = object->GetComponents();
  table.AddUninitialised<Gamma>();
  table.AddUninitialised<Alpha>();
  // Gamma and Alpha share the default order and run in order of addition; Beta's -1 puts it before
  // both.
  table.AddUninitialised<Beta>()->mInitOrder = -1;
  Journal().clear();
  mManager.InitialiseObject(object);
  mManager.Destroy(object);
  EXPECT_EQ(Journal(), (Lines{"init Beta@Box", "init Gamma@Box", "init Alpha@Box", "init object Box",
                              "shutdown object Box", "shutdown Alpha@Box", "shutdown Gamma@Box", "shutdown Beta@Box",
                              "delete Alpha@Box", "delete Gamma@Box", "delete Beta@Box"}));
}

TEST_F(ComponentTableTest, GetFindsByHashOrClassAndIsNullWhenAbsent) {
  mrl::Object* object = Make("Box");
  auto& table = object->GetComponents();
  Alpha* alpha = table.AddUninitialised<Alpha>();
  ASSERT_NE(alpha, nullptr);
  // Get by name and Get<T> both find the component; Get returns nullptr when nothing matches.
  EXPECT_EQ(table.Get("Alpha"), alpha);
  EXPECT_EQ(table.Get<Alpha>(), alpha);
  EXPECT_EQ(table.Get<Beta>(), nullptr);
  EXPECT_EQ(table.Get("Nothing"), nullptr);
  EXPECT_EQ(alpha->GetType().GetText(), "Alpha");
  EXPECT_EQ(alpha->GetObject(), object);
  EXPECT_EQ(alpha->mObject, object);
  EXPECT_TRUE(alpha->GetResource().IsEmpty());
  // A null resource (as object readers pass for "none") is no resource.
  const char* none = nullptr;
  // A null const char* resource, whether through the named or the typed overload, counts as no
  // resource.
  EXPECT_TRUE(table.AddUninitialised("Beta", none)->GetResource().IsEmpty());
  EXPECT_TRUE(table.AddUninitialised<Gamma>(nullptr)->GetResource().IsEmpty());
}

TEST_F(ComponentTableTest, ComponentTypeIsTheBareClassName) {
  EXPECT_EQ(mrl::ComponentType<Alpha>().GetText(), "Alpha");
  EXPECT_EQ(mrl::ComponentType<outer::inner::Nested>().GetText(), "Nested");
  // ComponentType equals the Hash of the bare class name.
  EXPECT_EQ(mrl::ComponentType<outer::inner::Nested>(), mrl::Hash("Nested"));
}

TEST_F(ComponentTableTest, AddRefusesUnknownAndDuplicateTypes) {
  mrl::Object* object = Make("Box");
  auto& table = object->GetComponents();
  // An unknown type gives nullptr and an error. A duplicate gives nullptr and a warning, and the
  // first component stays in the table.
  EXPECT_EQ(table.Add("NoSuchComponent"), nullptr);
  EXPECT_TRUE(mLog->Contains("Unknown component type NoSuchComponent", mrl::LOG_ERROR));

  Alpha* first = table.Add<Alpha>();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(table.Add<Alpha>(), nullptr);
  EXPECT_TRUE(mLog->Contains("already has a component Alpha", mrl::LOG_WARNING));
  EXPECT_EQ(table.Get<Alpha>(), first);
  EXPECT_EQ(table.Size(), 1u);
}

TEST_F(ComponentTableTest, AddInitialisesAtOnceOnlyOnAnInitialisedObject) {
  mrl::Object* object = Make("Box");
  auto& table = object->GetComponents();
  // Add initialises at once only on an object that is already initialised; otherwise the component
  // waits for InitialiseObject.
  Alpha* early = table.Add<Alpha>();  // object not initialised yet: waits
  EXPECT_FALSE(early->IsInitialised());
  mManager.InitialiseObject(object);
  EXPECT_TRUE(early->IsInitialised());

  Journal().clear();
  Beta* late = table.Add<Beta>();
  EXPECT_TRUE(late->IsInitialised());
  EXPECT_EQ(Journal(), (Lines{"init Beta@Box"}));

  Journal().clear();
  // AddUninitialised never initialises, even on an initialised object.
  Gamma* deferred = table.AddUninitialised<Gamma>();
  EXPECT_FALSE(deferred->IsInitialised());
  EXPECT_TRUE(Journal().empty());
  // A second InitialiseObject initialises only what is new.
  mManager.InitialiseObject(object);
  EXPECT_EQ(Journal(), (Lines{"init Gamma@Box"}));
}

TEST_F(ComponentTableTest, RemoveShutsDownInitialisedComponentsAndDeletesThem) {
  mrl::Object* object = Make("Box");
  auto& table = object->GetComponents();
  table.AddUninitialised<Alpha>();
  mManager.InitialiseObject(object);
  table.AddUninitialised<Beta>();
  Journal().clear();

  // Remove is true when it removed something and false when nothing was there. Beta was never
  // initialised, so it is deleted without a shutdown.
  EXPECT_TRUE(table.Remove("Alpha"));
  EXPECT_TRUE(table.Remove<Beta>());  // never initialised: no shutdown
  EXPECT_FALSE(table.Remove("Alpha"));
  EXPECT_EQ(Journal(), (Lines{"shutdown Alpha@Box", "delete Alpha@Box", "delete Beta@Box"}));
  EXPECT_TRUE(table.IsEmpty());
}

TEST_F(ComponentTableTest, ShutdownThatRemovesItselfAgainIsHarmless) {
  mrl::Object* object = Make("Box");
  auto& table = object->GetComponents();
  Alpha* alpha = table.Add<Alpha>();
  mManager.InitialiseObject(object);
  // During its own shutdown the component can no longer be found, so the nested Remove returns
  // false.
  alpha->mOnShutdown = [&table] { EXPECT_FALSE(table.Remove("Alpha")); };
  EXPECT_TRUE(table.Remove("Alpha"));
}

TEST_F(ComponentTableTest, RemoveTellsEachRemainingComponentOnceBetweenShutdownAndDelete) {
  mrl::Object* object = Make("Box");
  auto& table = object->GetComponents();
  Recorder* components[] = {table.AddUninitialised<Alpha>(), table.AddUninitialised<Beta>(),
                            table.AddUninitialised<Gamma>()};
  mManager.InitialiseObject(object);
  for (Recorder* component : components)
    component->mOnSiblingRemoved = [component](mrl::ObjectComponent& removed) {
      Journal().push_back(component->Tag() + " hears " + removed.GetType().GetText() + " removed");
    };
  Journal().clear();

  EXPECT_TRUE(table.Remove<Beta>());
  // The order is shutdown, then each remaining sibling in order of addition, then delete.
  EXPECT_EQ(Journal(), (Lines{"shutdown Beta@Box", "Alpha@Box hears Beta removed", "Gamma@Box hears Beta removed",
                              "delete Beta@Box"}));
  Journal().clear();
  mManager.Destroy(object);
  // Destroy sends no sibling-removed notices.
  for (const std::string& line : Journal()) EXPECT_EQ(line.find("hears"), std::string::npos) << line;
}

TEST_F(ComponentTableTest, AComponentRemovedByASiblingsHandlerIsNotToldOfTheFirstRemoval) {
  mrl::Object* object = Make("Box");
  auto& table = object->GetComponents();
  table.AddUninitialised<Alpha>();
  Beta* beta = table.AddUninitialised<Beta>();
  Gamma* gamma = table.AddUninitialised<Gamma>();
  mManager.InitialiseObject(object);
  // Beta's handler removes Gamma while Alpha's removal is being announced. Gamma's whole removal
  // runs inside it, so Gamma never hears of Alpha, and Alpha is deleted last, leaving only Beta.
  beta->mOnSiblingRemoved = [&table](mrl::ObjectComponent& removed) {
    Journal().push_back("Beta hears " + removed.GetType().GetText());
    if (removed.GetType() == mrl::Hash("Alpha")) table.Remove<Gamma>();
  };
  gamma->mOnSiblingRemoved = [](mrl::ObjectComponent& removed) {
    Journal().push_back("Gamma hears " + removed.GetType().GetText());
  };
  Journal().clear();

  EXPECT_TRUE(table.Remove<Alpha>());
  EXPECT_EQ(Journal(), (Lines{"shutdown Alpha@Box", "Beta hears Alpha", "shutdown Gamma@Box", "Beta hears Gamma",
                              "delete Gamma@Box", "delete Alpha@Box"}));
  EXPECT_EQ(table.Size(), 1u);
}

TEST_F(ComponentTableTest, ComponentRemovedByAnotherDuringInitialiseIsSkipped) {
  mrl::Object* object = Make("Box");
  auto& table = object->GetComponents();
  Alpha* alpha = table.AddUninitialised<Alpha>();
  table.AddUninitialised<Beta>()->mInitOrder = 1;
  table.AddUninitialised<Gamma>()->mInitOrder = 2;
  // Alpha runs first and removes Beta before Beta's turn. Beta is skipped and deleted only after
  // the walk, following "init object Box".
  alpha->mOnInitialise = [&table] { table.Remove("Beta"); };
  Journal().clear();
  mManager.InitialiseObject(object);
  // Initialising is a walk of the object manager: the removed component is
  // freed when it ends, so no pointer the walk holds can dangle.
  EXPECT_EQ(Journal(), (Lines{"init Alpha@Box", "init Gamma@Box", "init object Box", "delete Beta@Box"}));
}

TEST_F(ComponentTableTest, ComponentRemovedDuringAnEventWalkIsFreedWhenTheWalkEnds) {
  mrl::Object* object = Make("Box");
  object->GetComponents().AddUninitialised<Alpha>();
  mManager.InitialiseObject(object);
  Journal().clear();
  {
    // While this scope lives, Remove shuts the component down and unlinks it, but the delete waits
    // until the scope ends.
    const mrl::ObjectManager::EventWalkScope walk;
    EXPECT_TRUE(object->GetComponents().Remove("Alpha"));
    EXPECT_EQ(object->GetComponents().Get("Alpha"), nullptr);
    EXPECT_EQ(Journal(), (Lines{"shutdown Alpha@Box"}));
  }
  EXPECT_EQ(Journal(), (Lines{"shutdown Alpha@Box", "delete Alpha@Box"}));
}

TEST_F(ComponentTableTest, ComponentAddedDuringInitialiseIsInitialisedOnce) {
  mrl::Object* object = Make("Box");
  auto& table = object->GetComponents();
  Alpha* alpha = table.AddUninitialised<Alpha>();
  // Beta, added during Alpha's initialisation, is initialised exactly once, before the object.
  alpha->mOnInitialise = [&table] { table.Add<Beta>(); };
  Journal().clear();
  mManager.InitialiseObject(object);
  EXPECT_EQ(Journal(), (Lines{"init Alpha@Box", "init Beta@Box", "init object Box"}));
}

TEST_F(ComponentTableTest, ResourceFileIsReadWhenTheFileSystemKnowsIt) {
  // The path is registered with backslashes and read with forward slashes.
  mrl::FileSystem::Instance().AddResource("CMP_Heavy", "objects\\components\\heavy.xml");
  mrl::Object* object = Make("Box");
  auto& table = object->GetComponents();
  Journal().clear();
  Alpha* alpha = table.AddUninitialised<Alpha>("CMP_Heavy");
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(alpha->GetResource().GetText(), "CMP_Heavy");
  EXPECT_EQ(Journal(), (Lines{"read Alpha@Box objects/components/heavy.xml"}));

  Journal().clear();
  // An unknown resource logs a warning, but the component is still created and nothing is read.
  Beta* beta = table.Add<Beta>("CMP_Unknown");
  ASSERT_NE(beta, nullptr);  // still created, without its template
  EXPECT_TRUE(Journal().empty());
  EXPECT_TRUE(mLog->Contains("Unknown resource CMP_Unknown", mrl::LOG_WARNING));
}

TEST_F(ComponentTableTest, IteratesInTheOrderOfAddition) {
  mrl::Object* object = Make("Box");
  auto& table = object->GetComponents();
  table.AddUninitialised<Gamma>()->mInitOrder = 3;
  table.AddUninitialised<Alpha>()->mInitOrder = 1;
  table.AddUninitialised<Beta>()->mInitOrder = 2;
  Lines types;
  // Iteration follows order of addition, not mInitOrder.
  for (mrl::ObjectComponent* component : table) types.push_back(component->GetType().GetText());
  EXPECT_EQ(types, (Lines{"Gamma", "Alpha", "Beta"}));
  EXPECT_EQ(std::distance(table.Begin(), table.End()), 3);
}

TEST_F(ComponentTableTest, RegistryKeepsTheFirstFactoryOfAName) {
  auto& registry = mrl::ObjectRegistry::Instance();
  EXPECT_TRUE(registry.IsComponentRegistered("Alpha"));
  // A second factory for a known name is refused, and the first one stays: Add("Alpha") still
  // yields an Alpha.
  EXPECT_FALSE(registry.RegisterComponent("Alpha", [](mrl::Object& owner) -> mrl::ObjectComponent* {
    return new Beta(owner);
  }));
  EXPECT_FALSE(registry.RegisterComponentType<Alpha>());
  mrl::Object* object = Make("Box");
  EXPECT_NE(dynamic_cast<Alpha*>(object->GetComponents().Add("Alpha")), nullptr);

  // A null factory is refused and leaves the name unregistered.
  EXPECT_FALSE(registry.RegisterComponent("NullFactory", nullptr));
  EXPECT_FALSE(registry.IsComponentRegistered("NullFactory"));
  EXPECT_FALSE(registry.RegisterObject("TestObject", [](const mrl::Hash&, const mrl::Hash&) -> mrl::Object* {
    return nullptr;
  }));
}

}  // namespace
}  // namespace objtest
