/*
 * Implements the shared test types. It provides the process-wide journal, Recorder's journaling
 * overrides and hooks, GroupMember's joining and leaving of its group, TestObject, and the
 * fixture's setup and teardown. It also registers the object type and the four component types
 * during static initialisation.
 */
#include <gtest/gtest.h>

#include "TestTypes.h"

#include "mrl/ObjectRegistry.h"

namespace objtest {

std::vector<std::string>& Journal() {
  // A function-local static, so the journal exists before any static registration or test uses it.
  static std::vector<std::string> journal;
  return journal;
}

Recorder::~Recorder() {
  Journal().push_back("delete " + Tag());
  // The hook runs after the "delete" line, so anything it triggers is journaled afterwards.
  if (mOnDestroyed) mOnDestroyed();
}

// Alpha on an object named Box gives "Alpha@Box"; it reads the owner's current name.
std::string Recorder::Tag() const { return GetType().GetText() + "@" + mObject->GetName().GetText(); }

void Recorder::Initialise() {
  Journal().push_back("init " + Tag());
  if (mOnInitialise) mOnInitialise();
}

void Recorder::Shutdown() {
  Journal().push_back("shutdown " + Tag());
  if (mOnShutdown) mOnShutdown();
}

void Recorder::Deserialise(const mrl::FileInfo& file) { Journal().push_back("read " + Tag() + " " + file.GetPath()); }

void Recorder::OnObjectRenamed(const mrl::Hash& oldName, const mrl::Hash& newName) {
  Journal().push_back("renamed " + Tag() + " from " + oldName.GetText() + " to " + newName.GetText());
}

void Recorder::OnSiblingRemoved(mrl::ObjectComponent& removed) {
  if (mOnSiblingRemoved) mOnSiblingRemoved(removed);
}

const char* GroupMember::sGroupName = "Type_TestMember";

GroupMember::GroupMember(mrl::Object& owner) : Recorder(owner) {
  // Create returns the existing list when there is one, so every member joins the same list.
  mrl::ObjectManager::Instance().GetGroups().Create(sGroupName)->Add(owner.GetName());
}

GroupMember::~GroupMember() {
  // Removing a name no longer listed, as after a test cleared the group, returns false and changes
  // nothing.
  if (mrl::ObjectNameList* group = mrl::ObjectManager::Instance().GetGroups().Get(sGroupName))
    group->Remove(mObject->GetName());
}

void TestObject::Deserialise(const mrl::FileInfo& file) {
  Journal().push_back("read object " + GetName().GetText() + " " + file.GetPath());
}

void TestObject::Initialise() { Journal().push_back("init object " + GetName().GetText()); }

void TestObject::Shutdown() { Journal().push_back("shutdown object " + GetName().GetText()); }

namespace {
// Both Hash arguments are ignored; the manager itself gives the object its name and resource.
mrl::Object* CreateTestObject(const mrl::Hash&, const mrl::Hash&) { return new TestObject(); }
[[maybe_unused]] const bool sObjectRegistered =
    mrl::ObjectRegistry::Instance().RegisterObject("TestObject", &CreateTestObject);
}  // namespace

MRL_REGISTER_COMPONENT(Alpha);
MRL_REGISTER_COMPONENT(Beta);
MRL_REGISTER_COMPONENT(Gamma);
MRL_REGISTER_COMPONENT(GroupMember);

void ObjectTest::SetUp() {
  auto logger = std::make_unique<mrl::MemoryLogger>();
  mLog = logger.get();
  mrl::LogManager::Instance().AddLogger("ObjectTest", std::move(logger));
  Journal().clear();
}

void ObjectTest::TearDown() {
  // Clearing the event first keeps leftover handlers from running during the teardown's destroys.
  mManager.OnObjectDestroy.Clear();
  mManager.DestroyAll();
  EXPECT_EQ(mManager.GetObjectCount(), 0u);
  // Emptied after DestroyAll, since members' destructors remove their names while it runs.
  if (mrl::ObjectNameList* group = mManager.GetGroups().Get(GroupMember::sGroupName)) group->Clear();
  Journal().clear();
  mrl::LogManager::Instance().RemoveLogger("ObjectTest");
}

}  // namespace objtest
