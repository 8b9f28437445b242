// The machine that layer objects made without an explicit machine use.
#pragma once

#include <Squirrel/squirrel.h>

namespace bind {

inline HSQUIRRELVM& DefaultVMSlot() {
  static HSQUIRRELVM vm = nullptr;
  return vm;
}

inline void SetDefaultVM(HSQUIRRELVM vm) { DefaultVMSlot() = vm; }

inline HSQUIRRELVM DefaultVM() { return DefaultVMSlot(); }

}  // namespace bind
