#include "Tools/ScriptEngine.h"

#include <SquirrelStd/sqstdaux.h>
#include <SquirrelStd/sqstdblob.h>
#include <SquirrelStd/sqstdio.h>
#include <SquirrelStd/sqstdmath.h>
#include <SquirrelStd/sqstdstring.h>
#include <SquirrelStd/sqstdsystem.h>

#include <memory>

#include "AI/SenseManager.h"
#include "Tools/ObjectSqWrapper.h"
#include "Tools/ScriptBindings.h"
#include "mrl/LogManager.h"
#include "mrl/Random.h"

namespace tvk {

namespace {

constexpr SQInteger kInitialStackSize = 1024;

// The script functions rand and srand draw on the engine's own generator, so
// a seeded run repeats in scripts too.
SQInteger DrawRandom() { return static_cast<SQInteger>(mrl::Random::Next()); }
void SeedRandom(SQUnsignedInteger seed) { mrl::Random::Seed(static_cast<uint32_t>(seed)); }

void EnsureConsoleLogger() {
  mrl::LogManager& log = mrl::LogManager::Instance();
  if (log.GetLogger("Console") == nullptr) {
    log.AddLogger("Console", std::make_unique<mrl::ConsoleLogger>());
  }
}

}  // namespace

bind::Table ScriptEngine::GetNamespace(const std::string& name) {
  if (mVM == nullptr) {
    return bind::Table();
  }
  auto found = mNamespaces.find(name);
  if (found == mNamespaces.end()) {
    found = mNamespaces.emplace(name, bind::Table(mVM)).first;
  }
  return found->second;
}

void ScriptEngine::Open() {
  EnsureConsoleLogger();
  mVM = sq_open(kInitialStackSize);
  sq_setprintfunc(mVM, &ScriptPrintHandler);
  sq_newclosure(mVM, &ScriptRuntimeErrorHandler, 0);
  sq_seterrorhandler(mVM);
  RegisterStandardLibraries();
  sq_setcompilererrorhandler(mVM, &ScriptCompileErrorHandler);
  sqstd_setrandomsource(&DrawRandom, &SeedRandom);
  bind::SetDefaultVM(mVM);
  MRL_LOG(mrl::LOG_NONE) << "Script engine created.";
  AttachRootNamespaces();
  BindObjectClass(*this);
  // The AI's binding fills it; it exists from the start so that the sense
  // manager can be handed to scripts whatever runs first.
  bind::Class<SenseManager>(GetNamespace("tvk"), "SenseManager");
}

void ScriptEngine::RegisterStandardLibraries() {
  sq_pushroottable(mVM);
  sqstd_register_bloblib(mVM);
  sqstd_register_iolib(mVM);
  sqstd_register_systemlib(mVM);
  sqstd_register_mathlib(mVM);
  sqstd_register_stringlib(mVM);
  sq_pop(mVM, 1);
}

void ScriptEngine::AttachRootNamespaces() {
  bind::Table root = bind::Table::Root(mVM);
  for (const char* name : {"svc", "mrl", "vlm", "tvk"}) {
    root.SetValue(name, GetNamespace(name));
  }
}

void ScriptEngine::Close() {
  if (mVM == nullptr) {
    // Already closed: nothing is left to release, and closing twice would
    // free the machine twice.
    MRL_LOG(mrl::LOG_NONE) << "Script engine destroyed.";
    return;
  }
  mNamespaces.clear();
  UnwatchObjectDestruction();
  if (bind::DefaultVM() == mVM) {
    bind::SetDefaultVM(nullptr);
  }
  sqstd_setrandomsource(nullptr, nullptr);
  sq_close(mVM);
  mVM = nullptr;
  MRL_LOG(mrl::LOG_NONE) << "Script engine destroyed.";
}

ScriptEngine& CreateScriptEngine() {
  // One guard for every caller: the engine is built once and, after
  // DestroyScriptEngine, never again.
  static ScriptEngine* engine = [] {
    auto* created = new ScriptEngine();
    created->Open();
    return created;
  }();
  return *engine;
}

void DestroyScriptEngine() { CreateScriptEngine().Close(); }

}  // namespace tvk
