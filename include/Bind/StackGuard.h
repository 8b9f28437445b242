// Small helpers around the machine's value stack.
#pragma once

#include <Squirrel/squirrel.h>

namespace bind {

// Restores the stack height it found, whatever was pushed meanwhile.
class StackGuard {
 public:
  explicit StackGuard(HSQUIRRELVM vm) : mVM(vm), mTop(sq_gettop(vm)) {}
  StackGuard(const StackGuard&) = delete;
  StackGuard& operator=(const StackGuard&) = delete;
  ~StackGuard() { sq_settop(mVM, mTop); }

 private:
  HSQUIRRELVM mVM;
  SQInteger mTop;
};

// A stack index that stays valid while values are pushed above it.
inline SQInteger AbsoluteIndex(HSQUIRRELVM vm, SQInteger index) {
  return index < 0 ? sq_gettop(vm) + index + 1 : index;
}

inline const char* TypeName(SQObjectType type) {
  switch (type) {
    case OT_NULL: return "null";
    case OT_INTEGER: return "integer";
    case OT_FLOAT: return "float";
    case OT_BOOL: return "bool";
    case OT_STRING: return "string";
    case OT_TABLE: return "table";
    case OT_ARRAY: return "array";
    case OT_USERDATA: return "userdata";
    case OT_CLOSURE: return "function";
    case OT_NATIVECLOSURE: return "native function";
    case OT_GENERATOR: return "generator";
    case OT_USERPOINTER: return "userpointer";
    case OT_THREAD: return "thread";
    case OT_FUNCPROTO: return "function prototype";
    case OT_CLASS: return "class";
    case OT_INSTANCE: return "instance";
    case OT_WEAKREF: return "weak reference";
  }
  return "unknown";
}

inline const char* TypeNameAt(HSQUIRRELVM vm, SQInteger index) { return TypeName(sq_gettype(vm, index)); }

}  // namespace bind
