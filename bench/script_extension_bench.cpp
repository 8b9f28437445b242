// Script updates at game scale: 1,000 objects whose script registered
// "update" get one frame of "Update" calls through their script extensions,
// timed over many frames; then the same calls are made straight through the
// script machine's API (run the script's top level, then call the function
// with an object and the frame's seconds), so the cost of the extension's
// delivery shows.
//
//   build-rel/bin/bench_script_extension [objects] [frames]
#include <Squirrel/squirrel.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Core/ProjectGame.h"
#include "ObjectComponents/ScriptExtension.h"
#include "Tools/Script.h"
#include "Tools/ScriptEngine.h"
#include "Tools/ScriptManager.h"
#include "mrl/FileInfo.h"
#include "mrl/GameTime.h"
#include "mrl/ObjectManager.h"
#include "mrl/Services.h"
#include "vlm/util/XMLObject.h"

namespace {

using Clock = std::chrono::steady_clock;

// A typical small update: reads its table, counts, and leaves.
const char* const kUpdateScript = R"(
function Update(obj, dt) {
  ::ticks += 1;
}
)";

double MicrosecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Sorts a copy and returns the element at index size/2, which is the upper middle for an even
// count: with 50 frames, the 26th smallest. It expects at least one value.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Each call first runs the script's top level with the root table as its only argument. It then
// looks Update up in the root table and calls it with the root table, the object and the seconds.
// The stack is reset to its entry height after each stage, so a frame's worth of calls leaves
// nothing behind.
void CallDirectly(HSQUIRRELVM vm, const tvk::Script& script, mrl::Object* object, float seconds) {
  const SQInteger top = sq_gettop(vm);
  script.GetClosure().Push(vm);
  sq_pushroottable(vm);
  sq_call(vm, 1, SQFalse, SQTrue);
  sq_settop(vm, top);
  sq_pushroottable(vm);
  sq_pushstring(vm, "Update", -1);
  // sq_get replaces the key with the slot's value. If Update is missing, nothing is called, and
  // the reset below still pops the root table.
  if (SQ_SUCCEEDED(sq_get(vm, -2))) {
    sq_pushroottable(vm);
    std::string error;
    bind::Value<mrl::Object*>::Push(vm, object, error);
    sq_pushfloat(vm, seconds);
    sq_call(vm, 3, SQFalse, SQTrue);
  }
  sq_settop(vm, top);
}

}  // namespace

int main(int argc, char** argv) {
  const int objects = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int frames = argc > 2 ? std::atoi(argv[2]) : 50;
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tvk_bench_script_extension";
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "update.nut";
  // The script is written to a temporary file so the script manager can load it by path; the
  // folder is removed before exit.
  std::ofstream(file) << kUpdateScript;

  tvk::ProjectGame game;
  HSQUIRRELVM vm = tvk::CreateScriptEngine().GetVM();
  bind::Table root = bind::Table::Root(vm);
  root.SetValue("g_root", bind::Table(vm));
  // Update's ::ticks += 1 needs this slot to exist in the root table before any call.
  root.SetValue("ticks", 0);
  tvk::Script* script = mrl::Services::Get<tvk::ScriptManager>()->LoadFile(mrl::FileInfo(file.string()));
  if (!script) return 1;

  std::vector<tvk::OC::ScriptExtension*> extensions;
  std::vector<mrl::Object*> owners;
  for (int i = 0; i < objects; ++i) {
    mrl::Object* object =
        mrl::ObjectManager::Instance().CreateUninitialised<vlm::XMLObject>(mrl::Hash("Ticker" + std::to_string(i)));
    if (!object) return 1;
    auto* extension = object->GetComponents().Add<tvk::OC::ScriptExtension>();
    if (!extension) return 1;
    mrl::ObjectManager::Instance().InitialiseObject(object);
    extension->Register(tvk::OC::ScriptExtension::UpdateSlot, script->GetId());
    extensions.push_back(extension);
    owners.push_back(object);
  }

  // This frame length equals the 1/60 seconds handed to the direct calls.
  const mrl::GameTime time(1.0, 1.0 / 60.0);
  std::vector<double> extensionTimes, directTimes;
  // Each frame times the extension pass and then the direct pass back to back on the steady clock,
  // so slow spells on the machine tend to touch both.
  for (int frame = 0; frame < frames; ++frame) {
    Clock::time_point start = Clock::now();
    for (tvk::OC::ScriptExtension* extension : extensions) extension->Update(time);
    extensionTimes.push_back(MicrosecondsSince(start));
    start = Clock::now();
    for (mrl::Object* object : owners) CallDirectly(vm, *script, object, 1.0f / 60.0f);
    directTimes.push_back(MicrosecondsSince(start));
  }
  // These are medians of the per-frame totals. The bar of 2 is only printed, and the program
  // returns 0 whatever the ratio.
  const double delivered = Median(extensionTimes);
  const double direct = Median(directTimes);
  std::printf("%d objects, median of %d frames\n", objects, frames);
  std::printf("extension updates: %8.1f us a frame\n", delivered);
  std::printf("direct calls:      %8.1f us a frame\n", direct);
  std::printf("ratio:             %8.2f (bar 2)\n", delivered / direct);
  mrl::ObjectManager::Instance().DestroyAll();
  std::filesystem::remove_all(folder);
  return 0;
}
