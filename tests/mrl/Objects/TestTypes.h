#pragma once
// Object and component types shared by the object tests. Every call into a
// test type is written to one journal, so a test can check the exact order.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mrl/FileInfo.h"
#include "mrl/LogManager.h"
#include "mrl/Object.h"
#include "mrl/ObjectComponent.h"
#include "mrl/ObjectManager.h"

namespace objtest {

std::vector<std::string>& Journal();

// A component that journals "<event> <type>@<object>" and runs optional hooks.
class Recorder : public mrl::ObjectComponent {
 public:
  explicit Recorder(mrl::Object& owner) : mrl::ObjectComponent(owner) {}
  ~Recorder() override;
  void Initialise() override;
  void Shutdown() override;
  void Deserialise(const mrl::FileInfo& file) override;
  void OnObjectRenamed(const mrl::Hash& oldName, const mrl::Hash& newName) override;
  void OnSiblingRemoved(mrl::ObjectComponent& removed) override;

  std::string Tag() const;

  std::function<void()> mOnInitialise;
  std::function<void()> mOnShutdown;
  std::function<void()> mOnDestroyed;
  // Not journaled by default: most tests remove components beside others.
  std::function<void(mrl::ObjectComponent& removed)> mOnSiblingRemoved;
};

// Distinct component types: each registers under its own class name.
class Alpha : public Recorder {
 public:
  using Recorder::Recorder;
};
class Beta : public Recorder {
 public:
  using Recorder::Recorder;
};
class Gamma : public Recorder {
 public:
  using Recorder::Recorder;
};

// A tag-like component that joins a group while it exists, as level-object
// tags do, and leaves it in its destructor.
class GroupMember : public Recorder {
 public:
  explicit GroupMember(mrl::Object& owner);
  ~GroupMember() override;
  static const char* sGroupName;
};

// The test object type, registered as "TestObject"; it journals the file it
// is asked to read.
class TestObject : public mrl::Object {
 public:
  void Deserialise(const mrl::FileInfo& file) override;
  void Initialise() override;
  void Shutdown() override;
};

// Installs a memory logger, and on the way out destroys every object, clears
// the destroy event, the test groups and the journal.
class ObjectTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  mrl::Object* Make(const char* name) { return mManager.CreateUninitialised("TestObject", name); }

  mrl::ObjectManager& mManager = mrl::ObjectManager::Instance();
  mrl::MemoryLogger* mLog = nullptr;
};

}  // namespace objtest
