// A script function called from engine code.
//
// A call pushes the receiver (the root table when none was given) and the
// arguments, calls with the machine's error handler raising errors, and
// restores the stack. A script error, an argument that cannot be handed to
// the script or a result that does not convert gives false; nothing is
// thrown.
#pragma once

#include <Bind/DefaultVM.h>
#include <Bind/Object.h>
#include <Bind/StackGuard.h>
#include <Bind/Table.h>
#include <Bind/Value.h>
#include <Squirrel/squirrel.h>

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace bind {

class Function {
 public:
  Function() = default;

  Function(const Object& receiver, const Object& closure)
      : mReceiver(receiver), mClosure(IsCallable(closure) ? closure : Object()) {}

  // The function in a table's slot, called with the table as receiver.
  Function(const Table& table, const char* name) : Function(table, table.GetSlot(name)) {}

  bool IsNull() const { return mClosure.IsNull(); }
  const Object& GetReceiver() const { return mReceiver; }
  const Object& GetClosure() const { return mClosure; }

  // Calls without keeping a result.
  template <class... A>
  bool Execute(A&&... arguments) const {
    return Call(false, [](HSQUIRRELVM) { return true; }, std::forward<A>(arguments)...);
  }

  // Calls and converts the result as an argument of type R would be.
  template <class R, class... A>
  bool Evaluate(R& result, A&&... arguments) const {
    static_assert(!std::is_same_v<R, std::string_view> && !std::is_same_v<R, const char*>,
                  "the text would not outlive the call");
    return Call(
        true,
        [&result](HSQUIRRELVM vm) {
          typename Value<R>::Holder holder{};
          std::string error;
          if (!Value<R>::Fetch(vm, sq_gettop(vm), holder, error)) {
            return false;
          }
          result = Value<R>::Pass(holder);
          return true;
        },
        std::forward<A>(arguments)...);
  }

 private:
  static bool IsCallable(const Object& object) {
    const SQObjectType type = object.GetType();
    return type == OT_CLOSURE || type == OT_NATIVECLOSURE || type == OT_CLASS;
  }

  template <class Read, class... A>
  bool Call(bool wantResult, Read&& read, A&&... arguments) const {
    if (IsNull()) {
      return false;
    }
    HSQUIRRELVM vm = mClosure.GetVM();
    StackGuard guard(vm);
    mClosure.Push(vm);
    if (mReceiver.IsNull()) {
      sq_pushroottable(vm);
    } else {
      mReceiver.Push(vm);
    }
    std::string error;
    if (!(Value<std::decay_t<A>>::Push(vm, arguments, error) && ...)) {
      return false;
    }
    const SQInteger parameters = static_cast<SQInteger>(sizeof...(A)) + 1;
    if (SQ_FAILED(sq_call(vm, parameters, wantResult ? SQTrue : SQFalse, SQTrue))) {
      return false;
    }
    return !wantResult || read(vm);
  }

  Object mReceiver;
  Object mClosure;
};

template <>
struct Value<Function> {
  using Holder = Function;
  static bool Accepts(HSQUIRRELVM vm, SQInteger index) {
    const SQObjectType type = sq_gettype(vm, index);
    return type == OT_CLOSURE || type == OT_NATIVECLOSURE;
  }
  static bool Fetch(HSQUIRRELVM vm, SQInteger index, Holder& out, std::string& error) {
    if (!Accepts(vm, index)) {
      error = detail::Expected("function", vm, index);
      return false;
    }
    out = Function(Object(), Object(vm, index));
    return true;
  }
  static Function& Pass(Holder& holder) { return holder; }
  static bool Push(HSQUIRRELVM vm, const Function& value, std::string&) {
    value.GetClosure().Push(vm);
    return true;
  }
};

}  // namespace bind
