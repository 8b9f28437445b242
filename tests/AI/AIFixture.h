#pragma once
// A game in a scratch folder (from the component fixture), with the
// behaviour-tree scripts written there and the library started on demand,
// and a stub task whose results a test scripts in C++.
#include <Bind/Bind.h>

#include <string>
#include <vector>

#include "../ObjectComponents/ComponentFixture.h"
#include "AI/BTLibrary.h"
#include "AI/BTTask.h"
#include "mrl/FileSystem.h"
#include "mrl/Services.h"

namespace tvk::test {

// A leaf that returns its results in turn (the last one for ever) and
// counts its runs and resets in a shared journal.
class StubTask final : public BTTask {
 public:
  StubTask(std::string label, std::vector<int> results, std::string* journal)
      : mLabel(std::move(label)), mResults(std::move(results)), mJournal(journal) {}
  BTTask* Clone() const override { return new StubTask(*this); }
  BTStatus Run() override {
    if (mJournal) *mJournal += mLabel;
    const int result = mResults.empty() ? Success : mResults[std::min(mRuns, mResults.size() - 1)];
    ++mRuns;
    return static_cast<BTStatus>(result);
  }
  void Reset() override {
    ++mResets;
    if (mJournal) *mJournal += "r" + mLabel;
  }
  size_t mRuns = 0;
  size_t mResets = 0;

 private:
  StubTask(const StubTask& other) = default;
  std::string mLabel;
  std::vector<int> mResults;
  std::string* mJournal;
};

class AIFixture : public ComponentFixture {
 protected:
  void TearDown() override {
    for (const char* slot : {"calls", "CloneArchetype", "Run", "Test", "Clone", "Reset", "SetParent", "InitCommon"})
      bind::Table::Root(VM()).DeleteSlot(slot);
    ComponentFixture::TearDown();
  }

  // A script file under scripts/, registered under a resource id.
  std::string AddScript(const std::string& id, const std::string& relativePath, const std::string& text) {
    const std::string path = Write("scripts/" + relativePath, text);
    mrl::FileSystem::Instance().AddResource(mrl::Hash(id), path);
    return path;
  }
  // The four common scripts; every script appends to the root array "calls".
  void AddCommonScripts(const std::string& common, const std::string& actions = "",
                        const std::string& conditions = "", const std::string& tags = "") {
    RunScript("calls <- [];");
    AddScript("SCT_BT_Common", "bt/Common.nut", common);
    AddScript("SCT_BT_CommonActions", "bt/CommonActions.nut", actions);
    AddScript("SCT_BT_CommonConditions", "bt/CommonConditions.nut", conditions);
    AddScript("SCT_BT_BehaviorTags", "bt/BehaviorTags.nut", tags);
  }
  static BTLibrary& Library() { return *mrl::Services::Get<BTLibrary>(); }
  static void StartLibrary() { Library().Initialise(); }
  // Copies an archetype by hand-off through "CloneArchetype".
  static const char* StandardCloneArchetype() {
    return "function CloneArchetype(name, tree) { calls.append(\"clone \" + name); return tree.clonetask(); }\n";
  }
};

}  // namespace tvk::test
