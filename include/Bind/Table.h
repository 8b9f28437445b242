// A script table seen from engine code: the root table, the constant table,
// a namespace table, or any table a script made.
#pragma once

#include <Bind/Call.h>
#include <Bind/CallRecord.h>
#include <Bind/DefaultVM.h>
#include <Bind/Object.h>
#include <Bind/Overloads.h>
#include <Bind/StackGuard.h>
#include <Bind/Value.h>
#include <Squirrel/squirrel.h>

#include <string>
#include <type_traits>

namespace bind {

class Table : public Object {
 public:
  Table() = default;

  // A new, empty table, attached nowhere.
  explicit Table(HSQUIRRELVM vm) : Object(MakeNew(vm)) {}

  // The table an Object refers to; empty when it refers to something else.
  explicit Table(const Object& object) : Object(object.GetType() == OT_TABLE ? object : Object()) {}

  static Table Root(HSQUIRRELVM vm = DefaultVM()) {
    if (vm == nullptr) {
      return Table();
    }
    StackGuard guard(vm);
    sq_pushroottable(vm);
    return Table(Object(vm, -1));
  }

  static Table Const(HSQUIRRELVM vm = DefaultVM()) {
    if (vm == nullptr) {
      return Table();
    }
    StackGuard guard(vm);
    sq_pushconsttable(vm);
    return Table(Object(vm, -1));
  }

  // Sets the slot, making it when missing. Values convert as function
  // results do: a pointer to a bound class becomes an instance referring to
  // the object, a bound class value an instance owning a copy. False when
  // the value cannot be handed to the script (its class is not bound).
  template <class V>
  bool SetValue(const char* name, V&& value) const {
    using Plain = std::decay_t<V>;
    if (IsNull()) {
      return false;
    }
    HSQUIRRELVM vm = GetVM();
    StackGuard guard(vm);
    PushSelfAndName(vm, name);
    std::string error;
    if (!Value<Plain>::Push(vm, value, error)) {
      return false;
    }
    return SQ_SUCCEEDED(sq_newslot(vm, -3, SQFalse));
  }

  // The slot's value, converted as an argument would be; false when the
  // slot is missing or does not convert.
  template <class V>
  bool GetValue(const char* name, V& out) const {
    return GetSlot(name).Cast(out);
  }

  // The slot's value, or null when missing.
  Object GetSlot(const char* name) const {
    if (IsNull()) {
      return Object();
    }
    HSQUIRRELVM vm = GetVM();
    StackGuard guard(vm);
    PushSelfAndName(vm, name);
    if (SQ_FAILED(sq_get(vm, -2))) {
      return Object();
    }
    return Object(vm, -1);
  }

  bool HasSlot(const char* name) const {
    if (IsNull()) {
      return false;
    }
    HSQUIRRELVM vm = GetVM();
    StackGuard guard(vm);
    PushSelfAndName(vm, name);
    return SQ_SUCCEEDED(sq_rawget(vm, -2));
  }

  bool DeleteSlot(const char* name) const {
    if (IsNull()) {
      return false;
    }
    HSQUIRRELVM vm = GetVM();
    StackGuard guard(vm);
    PushSelfAndName(vm, name);
    return SQ_SUCCEEDED(sq_deleteslot(vm, -2, SQFalse));
  }

  Table GetTable(const char* name) const { return Table(GetSlot(name)); }

  // A plain function under the name; its receiver is not used but counts as
  // a parameter, so the machine refuses a call with another count. Binding
  // the name again replaces it.
  template <class F>
  Table& Func(const char* name, F function) {
    static_assert(std::is_trivially_copyable_v<F>, "bind functions, member pointers or lambdas without state");
    using Call = StaticCall<F>;
    AddFunction(name, Call::kParameters, Call::Header(), &function, sizeof(F));
    return *this;
  }

  // A native function written against the machine's API.
  Table& SquirrelFunc(const char* name, SQFUNCTION function, SQInteger parameters = 0, const char* typemask = nullptr) {
    if (IsNull()) {
      return *this;
    }
    HSQUIRRELVM vm = GetVM();
    StackGuard guard(vm);
    PushSelfAndName(vm, name);
    sq_newclosure(vm, function, 0);
    if (parameters != 0 || typemask != nullptr) {
      sq_setparamscheck(vm, parameters, typemask);
    }
    sq_setnativeclosurename(vm, -1, name);
    sq_newslot(vm, -3, SQFalse);
    return *this;
  }

 private:
  // The table, then the slot name above it: what a slot access works on.
  void PushSelfAndName(HSQUIRRELVM vm, const char* name) const {
    Push();
    sq_pushstring(vm, name, -1);
  }

  static Object MakeNew(HSQUIRRELVM vm) {
    StackGuard guard(vm);
    sq_newtable(vm);
    return Object(vm, -1);
  }

  void AddFunction(const char* name, SQInteger parameters, const CallHeader& header, const void* callable,
                   std::size_t size) {
    if (IsNull()) {
      return;
    }
    HSQUIRRELVM vm = GetVM();
    StackGuard guard(vm);
    Push();
    const SQInteger table = sq_gettop(vm);
    sq_newtable(vm);  // this name's own overload home
    Overloads::Add(vm, table, sq_gettop(vm), 0, name, name, parameters, header, callable, size,
                   Overloads::Mode::kReplace);
  }
};

template <>
struct Value<Table> {
  using Holder = Table;
  static bool Accepts(HSQUIRRELVM vm, SQInteger index) { return sq_gettype(vm, index) == OT_TABLE; }
  static bool Fetch(HSQUIRRELVM vm, SQInteger index, Holder& out, std::string& error) {
    if (!Accepts(vm, index)) {
      error = detail::Expected("table", vm, index);
      return false;
    }
    out = Table(Object(vm, index));
    return true;
  }
  static Table& Pass(Holder& holder) { return holder; }
  static bool Push(HSQUIRRELVM vm, const Table& value, std::string&) {
    value.Push(vm);
    return true;
  }
};

}  // namespace bind
