// Functions bound under one name, chosen per call.
//
// A name holds an overload table: parameter count (receiver included) ->
// array of call records. The closure set under the name is one dispatcher
// over that table. While the name has a single count, the machine itself
// checks the count and refuses another with a script error; once it has
// several, a call with a count that has no overload returns null without
// error. Several records with the same count are told apart by argument
// type: the first whose arguments convert runs.
#pragma once

#include <Bind/CallRecord.h>
#include <Bind/ClassRegistry.h>
#include <Bind/StackGuard.h>
#include <Squirrel/squirrel.h>

#include <string>

namespace bind {

class Overloads {
 public:
  enum class Mode {
    kReplace,  // the record replaces every earlier one with its count
    kAdd,      // the record joins those with its count, chosen by type
  };

  // Adds a record under `name` to the class or table at `target`, keeping
  // the overload tables in the table at `home` (name -> overload table) and
  // the closure also in `closures` when that index is not 0. `fullName`
  // prefixes error messages. False when the machine refused the new slot.
  static bool Add(HSQUIRRELVM vm, SQInteger target, SQInteger home, SQInteger closures, const char* name,
                  const std::string& fullName, SQInteger parameters, const CallHeader& header, const void* callable,
                  std::size_t size, Mode mode) {
    StackGuard guard(vm);
    target = AbsoluteIndex(vm, target);
    home = AbsoluteIndex(vm, home);
    closures = closures != 0 ? AbsoluteIndex(vm, closures) : 0;

    sq_pushstring(vm, name, -1);
    if (SQ_FAILED(sq_rawget(vm, home))) {
      sq_newtable(vm);
      sq_pushstring(vm, name, -1);
      sq_push(vm, -2);
      sq_rawset(vm, home);
    }
    const SQInteger overloads = sq_gettop(vm);

    bool extend = false;
    if (mode == Mode::kAdd) {
      sq_pushinteger(vm, parameters);
      extend = SQ_SUCCEEDED(sq_rawget(vm, overloads)) && sq_gettype(vm, -1) == OT_ARRAY;
    }
    if (!extend) {
      sq_newarray(vm, 0);
    }
    const SQInteger candidates = sq_gettop(vm);
    CallRecord::Push(vm, header, callable, size);
    sq_arrayappend(vm, candidates);
    sq_pushinteger(vm, parameters);
    sq_push(vm, candidates);
    sq_rawset(vm, overloads);

    const SQInteger counts = sq_getsize(vm, overloads);
    sq_pushstring(vm, name, -1);
    sq_push(vm, overloads);
    sq_pushstring(vm, fullName.c_str(), static_cast<SQInteger>(fullName.size()));
    sq_newclosure(vm, &Dispatch, 2);
    if (counts == 1) {
      sq_setparamscheck(vm, parameters, nullptr);
    }
    sq_setnativeclosurename(vm, -1, name);
    const SQInteger closure = sq_gettop(vm);
    // The closure an earlier binding of the name left (kept on the stack,
    // so that it stays alive to be compared).
    HSQOBJECT previous;
    sq_resetobject(&previous);
    if (closures != 0) {
      sq_pushstring(vm, name, -1);
      if (SQ_SUCCEEDED(sq_rawget(vm, closures))) {
        sq_getstackobj(vm, -1, &previous);
      }
      sq_pushstring(vm, name, -1);
      sq_push(vm, closure);
      sq_rawset(vm, closures);
    }
    sq_pushstring(vm, name, -1);
    sq_push(vm, closure);
    if (SQ_SUCCEEDED(sq_newslot(vm, target, SQFalse))) {
      return true;
    }
    return closures != 0 && KeepsWorkingInLockedClass(vm, target, name, previous, counts);
  }

  // A class with instances refuses new members and replacements. A name it
  // lacks is still found on instances through the class's _get, and a name
  // whose member is the closure of an earlier binding of this class reads the
  // same overload table, so the new record answers; only that closure's one
  // count must stop being checked once the name has several. A member left
  // by another binding (a base class's) would hide the record: false.
  static bool KeepsWorkingInLockedClass(HSQUIRRELVM vm, SQInteger target, const char* name,
                                        const HSQOBJECT& previous, SQInteger counts) {
    StackGuard guard(vm);
    sq_pushstring(vm, name, -1);
    if (SQ_FAILED(sq_rawget(vm, target))) {
      return true;
    }
    HSQOBJECT member;
    sq_getstackobj(vm, -1, &member);
    if (member._type != OT_NATIVECLOSURE || previous._type != OT_NATIVECLOSURE ||
        member._unVal.pNativeClosure != previous._unVal.pNativeClosure) {
      return false;
    }
    if (counts > 1) {
      sq_setparamscheck(vm, 0, nullptr);
    }
    return true;
  }

  // The closure under every bound name. Free variables, after the call's
  // parameters: the overload table and the full name.
  static SQInteger Dispatch(HSQUIRRELVM vm) {
    const SQInteger top = sq_gettop(vm);
    const SQInteger overloads = top - 1;
    const SQInteger parameters = top - 2;

    sq_pushinteger(vm, parameters);
    if (SQ_FAILED(sq_rawget(vm, overloads))) {
      return 0;  // no overload with this count: null, no error
    }
    const SQInteger candidates = sq_gettop(vm);
    const SQInteger count = sq_getsize(vm, candidates);
    CallHeader header;
    const void* callable = nullptr;
    bool chosen = false;
    for (SQInteger i = 0; i < count && !chosen; ++i) {
      sq_pushinteger(vm, i);
      if (SQ_FAILED(sq_rawget(vm, candidates))) {
        continue;
      }
      chosen = CallRecord::Read(vm, -1, header, callable) && (count == 1 || header.accepts(vm, 2));
      if (!chosen) {
        sq_pop(vm, 1);
      }
    }
    if (!chosen) {
      return Throw(vm, top, "no overload takes these argument types");
    }
    std::string error;
    const SQInteger result = header.invoke(vm, callable, 2, error);
    if (result < 0) {
      return Throw(vm, top, error);
    }
    return result;
  }

 private:
  static SQInteger Throw(HSQUIRRELVM vm, SQInteger nameIndex, const std::string& message) {
    const SQChar* name = "";
    sq_getstring(vm, nameIndex, &name);
    const std::string text = std::string(name) + ": " + message;
    return sq_throwerror(vm, text.c_str());
  }
};

}  // namespace bind
