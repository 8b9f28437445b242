// The script classes of one machine, by C++ type.
//
// Each bound type has a meta table in the machine's registry table, keyed by
// its type tag: the class object ("class"), the meta table of its bound base
// ("base"), its variables ("get" and "set": name -> call record), its method
// overloads ("methods": name -> count -> array of call records) and the
// closures set into the class ("closures": name -> closure). Keeping them in
// the machine ties their life to it and lets every hand-over of a T* find
// T's class whether or not a script can name it.
#pragma once

#include <Bind/CallRecord.h>
#include <Bind/StackGuard.h>
#include <Bind/TypeInfo.h>
#include <Squirrel/squirrel.h>

#include <string>

namespace bind {

class ClassRegistry {
 public:
  // Pushes the meta table of the type; false, with nothing pushed, when the
  // type has no class in this machine.
  static bool PushMeta(HSQUIRRELVM vm, const TypeInfo& type) {
    sq_pushregistrytable(vm);
    sq_pushuserpointer(vm, type.Tag());
    if (SQ_FAILED(sq_rawget(vm, -2))) {
      sq_pop(vm, 1);
      return false;
    }
    sq_remove(vm, -2);
    return true;
  }

  static bool Has(HSQUIRRELVM vm, const TypeInfo& type) {
    if (!PushMeta(vm, type)) {
      return false;
    }
    sq_pop(vm, 1);
    return true;
  }

  // Pushes the class object of the type; false, with nothing pushed, when
  // the type has no class in this machine.
  static bool PushClass(HSQUIRRELVM vm, const TypeInfo& type) {
    if (!PushMeta(vm, type)) {
      return false;
    }
    const bool found = GetField(vm, -1, "class");
    sq_remove(vm, found ? -2 : -1);
    return found;
  }

  // Pushes the meta table of the type, first making its class (derived from
  // the class of its bound base, made too when missing) if it has none.
  static void PushOrCreateMeta(HSQUIRRELVM vm, const TypeInfo& type) {
    if (PushMeta(vm, type)) {
      return;
    }
    if (type.base) {
      PushOrCreateMeta(vm, *type.base);
      const SQInteger baseMeta = sq_gettop(vm);
      GetField(vm, baseMeta, "class");
      sq_newclass(vm, SQTrue);
    } else {
      sq_pushnull(vm);  // no base meta
      sq_newclass(vm, SQFalse);
    }
    const SQInteger baseMeta = sq_gettop(vm) - 1;
    const SQInteger classIndex = sq_gettop(vm);
    sq_settypetag(vm, classIndex, type.Tag());
    SetMemberAccess(vm, classIndex, "_get", &GetMember, type);
    SetMemberAccess(vm, classIndex, "_set", &SetMember, type);
    SetCloneHook(vm, classIndex);

    sq_newtable(vm);
    const SQInteger meta = sq_gettop(vm);
    sq_push(vm, classIndex);
    SetField(vm, meta, "class");
    if (sq_gettype(vm, baseMeta) == OT_TABLE) {
      sq_push(vm, baseMeta);
      SetField(vm, meta, "base");
    }
    for (const char* field : {"get", "set", "methods", "closures"}) {
      sq_newtable(vm);
      SetField(vm, meta, field);
    }
    sq_pushregistrytable(vm);
    sq_pushuserpointer(vm, type.Tag());
    sq_push(vm, meta);
    sq_rawset(vm, -3);
    sq_pop(vm, 1);  // registry

    // Leave only the meta table.
    sq_remove(vm, classIndex);
    sq_remove(vm, baseMeta);
  }

  // Pushes table[key] (no delegation); false, with nothing pushed, when the
  // slot is missing.
  static bool GetField(HSQUIRRELVM vm, SQInteger table, const char* key) {
    table = AbsoluteIndex(vm, table);
    sq_pushstring(vm, key, -1);
    if (SQ_FAILED(sq_rawget(vm, table))) {
      return false;
    }
    return true;
  }

  // Pops a value and stores it as table[key].
  static void SetField(HSQUIRRELVM vm, SQInteger table, const char* key) {
    table = AbsoluteIndex(vm, table);
    sq_pushstring(vm, key, -1);
    sq_push(vm, -2);
    sq_remove(vm, -3);
    if (SQ_FAILED(sq_rawset(vm, table))) {
      sq_pop(vm, 2);
    }
  }

  // Pushes meta[group][key] from the meta table at index; false, with
  // nothing pushed, when missing.
  static bool GetEntry(HSQUIRRELVM vm, SQInteger meta, const char* group, SQInteger key) {
    meta = AbsoluteIndex(vm, meta);
    key = AbsoluteIndex(vm, key);
    if (!GetField(vm, meta, group)) {
      return false;
    }
    sq_push(vm, key);
    if (SQ_FAILED(sq_rawget(vm, -2))) {
      sq_pop(vm, 1);
      return false;
    }
    sq_remove(vm, -2);
    return true;
  }

 private:
  // A clone made by the machine copies the script slots only; this hook
  // gives it a native object (see CopyOnClone in Box.h).
  static void SetCloneHook(HSQUIRRELVM vm, SQInteger classIndex) {
    sq_pushstring(vm, "_cloned", -1);
    sq_newclosure(vm, &CopyOnClone, 0);
    sq_setparamscheck(vm, 2, nullptr);
    sq_setnativeclosurename(vm, -1, "_cloned");
    sq_newslot(vm, classIndex, SQFalse);
  }

  // Defined in Box.h, which this header includes at its end.
  static SQInteger CopyOnClone(HSQUIRRELVM vm);

  static void SetMemberAccess(HSQUIRRELVM vm, SQInteger classIndex, const char* name, SQFUNCTION function,
                              const TypeInfo& type) {
    sq_pushstring(vm, name, -1);
    sq_pushuserpointer(vm, type.Tag());
    sq_newclosure(vm, function, 1);
    sq_setparamscheck(vm, function == &GetMember ? 2 : 3, nullptr);
    sq_setnativeclosurename(vm, -1, name);
    sq_newslot(vm, classIndex, SQFalse);
  }

  // The type whose class the metamethod belongs to: its free variable, the
  // last value of the call's stack.
  static const TypeInfo* FreeType(HSQUIRRELVM vm) {
    SQUserPointer tag = nullptr;
    if (sq_gettype(vm, sq_gettop(vm)) != OT_USERPOINTER || SQ_FAILED(sq_getuserpointer(vm, sq_gettop(vm), &tag))) {
      return nullptr;
    }
    return static_cast<const TypeInfo*>(tag);
  }

  static SQInteger ThrowMember(HSQUIRRELVM vm, const TypeInfo& type, const char* key, const std::string& message) {
    const std::string text = std::string(type.GetName()) + "." + key + ": " + message;
    return sq_throwerror(vm, text.c_str());
  }

  // Runs the record of `key` found in `group` of the type's meta table or of
  // a base's; a method of a base bound after this class was made is found in
  // "closures". Returns the native function result, or 2 when nothing
  // matched.
  static SQInteger RunMember(HSQUIRRELVM vm, const TypeInfo& type, const char* group, SQInteger keyIndex,
                             SQInteger firstArgument, bool allowClosures) {
    const char* key = "";
    sq_getstring(vm, keyIndex, &key);
    if (!PushMeta(vm, type)) {
      return 2;
    }
    while (true) {
      const SQInteger meta = sq_gettop(vm);
      if (GetEntry(vm, meta, group, keyIndex)) {
        CallHeader header;
        const void* callable = nullptr;
        if (!CallRecord::Read(vm, -1, header, callable)) {
          return ThrowMember(vm, type, key, "broken binding");
        }
        std::string error;
        const SQInteger result = header.invoke(vm, callable, firstArgument, error);
        if (result < 0) {
          return ThrowMember(vm, type, key, error);
        }
        return result;
      }
      if (allowClosures && GetEntry(vm, meta, "closures", keyIndex)) {
        return 1;
      }
      if (!GetField(vm, meta, "base") || sq_gettype(vm, -1) != OT_TABLE) {
        return 2;
      }
    }
  }

  // _get of every bound class: variables and properties.
  static SQInteger GetMember(HSQUIRRELVM vm) {
    const TypeInfo* type = FreeType(vm);
    if (type == nullptr || sq_gettype(vm, 2) != OT_STRING) {
      return sq_throwerror(vm, "the index does not exist");
    }
    const SQInteger result = RunMember(vm, *type, "get", 2, 2, true);
    if (result != 2) {
      return result;
    }
    const char* key = "";
    sq_getstring(vm, 2, &key);
    return ThrowMember(vm, *type, key, "no such member");
  }

  // _set of every bound class: writable variables and properties.
  static SQInteger SetMember(HSQUIRRELVM vm) {
    const TypeInfo* type = FreeType(vm);
    if (type == nullptr || sq_gettype(vm, 2) != OT_STRING) {
      return sq_throwerror(vm, "the index does not exist");
    }
    const SQInteger result = RunMember(vm, *type, "set", 2, 3, false);
    if (result != 2) {
      return result < 0 ? result : 0;
    }
    const char* key = "";
    sq_getstring(vm, 2, &key);
    const SQInteger readable = RunMemberExists(vm, *type, 2);
    return ThrowMember(vm, *type, key, readable ? "the member is read-only" : "no such member");
  }

  static bool RunMemberExists(HSQUIRRELVM vm, const TypeInfo& type, SQInteger keyIndex) {
    StackGuard guard(vm);
    if (!PushMeta(vm, type)) {
      return false;
    }
    while (true) {
      const SQInteger meta = sq_gettop(vm);
      if (GetEntry(vm, meta, "get", keyIndex)) {
        return true;
      }
      if (!GetField(vm, meta, "base") || sq_gettype(vm, -1) != OT_TABLE) {
        return false;
      }
    }
  }
};

}  // namespace bind

// The clone hook needs the instance boxes, which are built on this registry.
#include <Bind/Box.h>
