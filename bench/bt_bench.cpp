// Behaviour trees at game scale: 500 guards of the sample game run their
// trees (the decision tree's action, three tagged conditions, a beat of two
// actions that restarts each frame) for one frame, timed over many frames;
// then the same leaf calls are made straight through the script machine's
// API (run the script's top level, then call the function), so the cost of
// the trees themselves shows.
//
//   build-rel/bin/bench_bt [objects] [frames]      (run from the game folder's parent)
#include <Squirrel/squirrel.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AI/BTLibrary.h"
#include "AI/BTScriptLeaf.h"
#include "AI/BTTask.h"
#include "Core/ProjectGame.h"
#include "ObjectComponents/Behavior.h"
#include "Tools/Script.h"
#include "Tools/ScriptEngine.h"
#include "Tools/ScriptManager.h"
#include "mrl/GameTime.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"
#include "vlm/util/XMLObject.h"

namespace {

using Clock = std::chrono::steady_clock;

double MicrosecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// One leaf call as the tree makes it.
struct LeafCall {
  tvk::Script* script;
  const char* function;
  std::string name;
  SQInteger id;
  bool withSeconds;
  bool wantsResult;
};

void CollectLeaves(tvk::BTTask* task, std::vector<tvk::BTScriptLeaf*>& leaves) {
  if (auto* leaf = dynamic_cast<tvk::BTScriptLeaf*>(task)) leaves.push_back(leaf);
  for (tvk::BTTask* child : task->GetChildren()) CollectLeaves(child, leaves);
}

// The calls one guard's frame makes: the decision action, the three tagged
// conditions, the two beat actions and their two resets.
void AddGuardCalls(const tvk::OC::Behavior& behavior, std::vector<LeafCall>& calls) {
  std::vector<tvk::BTScriptLeaf*> leaves;
  CollectLeaves(behavior.GetDecisionTree(), leaves);
  CollectLeaves(behavior.GetActiveTree(), leaves);
  std::vector<LeafCall> resets;
  for (tvk::BTScriptLeaf* leaf : leaves) {
    const bool action = leaf->GetName().rfind("Patrol", 0) == 0 || leaf->GetName().rfind("LookAround", 0) == 0 ||
                        leaf->GetName().rfind("ChooseGuard", 0) == 0;
    LeafCall call{leaf->GetScript().get(), action ? "Run" : "Test", leaf->GetName(),
                  static_cast<SQInteger>(leaf->GetId()), action, true};
    calls.push_back(call);
    if (action && leaf->GetName().rfind("ChooseGuard", 0) != 0) {
      call.function = "Reset";
      call.withSeconds = false;
      call.wantsResult = false;
      resets.push_back(call);
    }
  }
  calls.insert(calls.end(), resets.begin(), resets.end());
}

void CallDirectly(HSQUIRRELVM vm, const LeafCall& call, float seconds) {
  const SQInteger top = sq_gettop(vm);
  call.script->GetClosure().Push(vm);
  sq_pushroottable(vm);
  sq_call(vm, 1, SQFalse, SQTrue);
  sq_settop(vm, top);
  sq_pushroottable(vm);
  sq_pushstring(vm, call.function, -1);
  if (SQ_SUCCEEDED(sq_get(vm, -2))) {
    sq_pushroottable(vm);
    sq_pushstring(vm, call.name.c_str(), static_cast<SQInteger>(call.name.size()));
    sq_pushinteger(vm, call.id);
    if (call.withSeconds) sq_pushfloat(vm, seconds);
    sq_call(vm, call.withSeconds ? 4 : 3, call.wantsResult ? SQTrue : SQFalse, SQTrue);
  }
  sq_settop(vm, top);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int objects = argc > 1 ? std::atoi(argv[1]) : 500;
  const int frames = argc > 2 ? std::atoi(argv[2]) : 50;
  if (std::filesystem::exists("game")) std::filesystem::current_path("game");
  tvk::ProjectGame game;
  bind::Table::Root(tvk::CreateScriptEngine().GetVM()).SetValue("_btlib", mrl::Services::Get<tvk::BTLibrary>());
  mrl::Services::Get<tvk::BTLibrary>()->Initialise();

  std::vector<tvk::OC::Behavior*> behaviors;
  for (int i = 0; i < objects; ++i) {
    mrl::Object* guard = mrl::ObjectManager::Instance().CreateUninitialised<vlm::XMLObject>(
        mrl::Hash("Guard" + std::to_string(i)), mrl::Hash("OBJ_Guard"));
    if (!guard) return 1;
    mrl::ObjectManager::Instance().InitialiseObject(guard);
    auto* behavior = guard->GetComponents().Get<tvk::OC::Behavior>();
    if (!behavior) return 1;
    for (int bit = 0; bit < 3; ++bit) behavior->SetStateBit(bit, true);  // every need is checked
    behaviors.push_back(behavior);
  }
  game.Tick(1.0 / 60.0);
  const mrl::GameTime time = game.GetGameTime();
  for (tvk::OC::Behavior* behavior : behaviors) behavior->Update(time);  // chooses the guard behaviour

  std::vector<LeafCall> calls;
  for (tvk::OC::Behavior* behavior : behaviors) AddGuardCalls(*behavior, calls);

  HSQUIRRELVM vm = tvk::CreateScriptEngine().GetVM();
  std::vector<double> treeTimes, directTimes;
  for (int frame = 0; frame < frames; ++frame) {
    Clock::time_point start = Clock::now();
    for (tvk::OC::Behavior* behavior : behaviors) behavior->Update(time);
    treeTimes.push_back(MicrosecondsSince(start));
    start = Clock::now();
    for (const LeafCall& call : calls) CallDirectly(vm, call, 1.0f / 60.0f);
    directTimes.push_back(MicrosecondsSince(start));
  }
  const double tree = Median(treeTimes);
  const double direct = Median(directTimes);
  std::printf("%d guards, %zu leaf calls a frame, median of %d frames\n", objects, calls.size(), frames);
  std::printf("trees:        %8.1f us a frame\n", tree);
  std::printf("direct calls: %8.1f us a frame\n", direct);
  std::printf("ratio:        %8.2f (bar 1.5, goal 1.2)\n", tree / direct);
  mrl::ObjectManager::Instance().DestroyAll();
  return 0;
}
