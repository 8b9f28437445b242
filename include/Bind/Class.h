// The builder of a script class for a C++ type.
//
//   bind::Class<Foo>(ns, "Foo")
//       .Ctor<>()
//       .Func("getx", &Foo::GetX)
//       .Var("speed", &Foo::mSpeed)
//       .Prop("name", &Foo::GetName, &Foo::SetName);
//
// The class is made the first time a Class of the type is built in a
// machine and recorded there per C++ type; every later Class of the type in
// that machine reopens it, so bindings can add to one class from several
// places. Everything is bound before the first instance exists.
#pragma once

#include <Bind/Call.h>
#include <Bind/CallRecord.h>
#include <Bind/ClassRegistry.h>
#include <Bind/DefaultVM.h>
#include <Bind/Object.h>
#include <Bind/Overloads.h>
#include <Bind/StackGuard.h>
#include <Bind/Table.h>
#include <Bind/TypeInfo.h>
#include <Bind/Value.h>
#include <Squirrel/squirrel.h>
#include <mrl/LogManager.h>

#include <string>
#include <type_traits>

namespace bind {

template <class T, class Base = void>
class Class {
  static_assert(BoundClass<T>, "bind a class type");

 public:
  // The class of T in the machine, made (without a name) when missing.
  explicit Class(HSQUIRRELVM vm = DefaultVM()) : mVM(vm) { Open(nullptr); }

  // The class of T set into the root table under the name.
  Class(HSQUIRRELVM vm, const char* name) : Class(Table::Root(vm), name) {}

  // The class of T set into a namespace table under the name.
  Class(const Table& space, const char* name) : mVM(space.GetVM()) {
    Open(name);
    if (mClass.IsNull() || !space.SetValue(name, mClass)) {
      MRL_LOG(mrl::LOG_ERROR) << "Script binding: cannot set the class " << name << ".";
    }
  }

  HSQUIRRELVM GetVM() const { return mVM; }
  const Object& GetObject() const { return mClass; }

  // A script constructor taking A...; the object is made in T's storage and
  // owned by the instance. Constructors of different counts may coexist.
  template <class... A>
  Class& Ctor() {
    using Call = ConstructorCall<T, A...>;
    return AddCall("constructor", Call::kParameters, Call::Header(), nullptr, 0, Overloads::Mode::kReplace);
  }

  // A method: a member function of T (or of a base), or a function or
  // lambda whose first parameter is the instance. Binding a name again with
  // the same parameter count replaces the earlier binding; another count
  // makes an overload chosen by count.
  template <class F>
  Class& Func(const char* name, F function) {
    using Call = MethodCall<T, F>;
    return AddCallable<Call>(name, function, Overloads::Mode::kReplace);
  }

  // Another method of an existing name and count, chosen when its
  // arguments convert and no earlier one's do.
  template <class F>
  Class& Overload(const char* name, F function) {
    using Call = MethodCall<T, F>;
    return AddCallable<Call>(name, function, Overloads::Mode::kAdd);
  }

  // A function that does not use the instance, callable on the class and on
  // its instances (the receiver counts as a parameter).
  template <class F>
  Class& StaticFunc(const char* name, F function) {
    return AddCallable<StaticCall<F>>(name, function, Overloads::Mode::kReplace);
  }

  template <class F>
  Class& StaticOverload(const char* name, F function) {
    return AddCallable<StaticCall<F>>(name, function, Overloads::Mode::kAdd);
  }

  // A data member as a variable, readable and (unless the member is const)
  // writable. A member of a bound class reads as a live reference to it and
  // is written by copy.
  template <class C, class M>
  Class& Var(const char* name, M C::*member) {
    static_assert(std::is_base_of_v<C, T>, "the member belongs to another class");
    using Call = VariableCall<T, C, M>;
    AddAccessor("get", name, Call::GetHeader(), member);
    if constexpr (!std::is_const_v<M>) {
      AddAccessor("set", name, Call::SetHeader(), member);
    }
    return *this;
  }

  // A data member as a read-only variable.
  template <class C, class M>
  Class& ConstVar(const char* name, M C::*member) {
    static_assert(std::is_base_of_v<C, T>, "the member belongs to another class");
    AddAccessor("get", name, VariableCall<T, C, M>::GetHeader(), member);
    return *this;
  }

  // A read-only property through a getter (a method with no arguments).
  template <class G>
  Class& Prop(const char* name, G getter) {
    using Getter = MethodCall<T, G>;
    static_assert(Getter::kParameters == 1, "a getter takes no arguments");
    AddAccessor("get", name, Getter::Header(), getter);
    return *this;
  }

  // A property through a getter and a setter (a method with one argument).
  template <class G, class S>
  Class& Prop(const char* name, G getter, S setter) {
    using Setter = MethodCall<T, S>;
    static_assert(Setter::kParameters == 2, "a setter takes one argument");
    Prop(name, getter);
    AddAccessor("set", name, Setter::Header(), setter);
    return *this;
  }

  // A constant readable from the class and from its instances.
  template <class V>
  Class& Const(const char* name, const V& value) {
    if (mClass.IsNull()) {
      return *this;
    }
    StackGuard guard(mVM);
    mClass.Push(mVM);
    sq_pushstring(mVM, name, -1);
    std::string error;
    if (!Value<std::decay_t<V>>::Push(mVM, value, error) || SQ_FAILED(sq_newslot(mVM, -3, SQTrue))) {
      Fail(name);
    }
    return *this;
  }

  // A native function written against the machine's API.
  Class& SquirrelFunc(const char* name, SQFUNCTION function, SQInteger parameters = 0,
                      const char* typemask = nullptr) {
    if (mClass.IsNull()) {
      return *this;
    }
    StackGuard guard(mVM);
    mClass.Push(mVM);
    sq_pushstring(mVM, name, -1);
    sq_newclosure(mVM, function, 0);
    if (parameters != 0 || typemask != nullptr) {
      sq_setparamscheck(mVM, parameters, typemask);
    }
    sq_setnativeclosurename(mVM, -1, name);
    if (SQ_FAILED(sq_newslot(mVM, -3, SQFalse))) {
      Fail(name);
    }
    return *this;
  }

  // Where owned values of T (script constructions, copies handed to
  // scripts) live: Storage::Allocate() gives room for one T or null when
  // there is none left, Storage::Deallocate(memory) takes it back.
  template <class Storage>
  Class& UseStorage() {
    TypeInfo& info = TypeOf<T>();
    info.allocate = &Storage::Allocate;
    info.deallocate = &Storage::Deallocate;
    return *this;
  }

 private:
  void Open(const char* name) {
    if (mVM == nullptr) {
      MRL_LOG(mrl::LOG_ERROR) << "Script binding: no script machine for " << (name ? name : "a class") << ".";
      return;
    }
    TypeInfo& info = TypeOf<T>();
    if constexpr (!std::is_void_v<Base>) {
      static_assert(std::is_base_of_v<Base, T>, "Base must be a base of T");
      info.base = &TypeOf<Base>();
      info.toBase = [](void* object) -> void* { return static_cast<Base*>(static_cast<T*>(object)); };
    }
    if (name != nullptr && !info.named) {
      info.name = name;
      info.named = true;
    }
    StackGuard guard(mVM);
    ClassRegistry::PushOrCreateMeta(mVM, info);
    mMeta = Object(mVM, -1);
    ClassRegistry::GetField(mVM, -1, "class");
    mClass = Object(mVM, -1);
  }

  template <class Call, class F>
  Class& AddCallable(const char* name, const F& function, Overloads::Mode mode) {
    static_assert(std::is_trivially_copyable_v<F>, "bind functions, member pointers or lambdas without state");
    return AddCall(name, Call::kParameters, Call::Header(), &function, sizeof(F), mode);
  }

  Class& AddCall(const char* name, SQInteger parameters, const CallHeader& header, const void* callable,
                 std::size_t size, Overloads::Mode mode) {
    if (mClass.IsNull()) {
      return *this;
    }
    StackGuard guard(mVM);
    mClass.Push(mVM);
    const SQInteger target = sq_gettop(mVM);
    mMeta.Push(mVM);
    const SQInteger meta = sq_gettop(mVM);
    ClassRegistry::GetField(mVM, meta, "methods");
    const SQInteger home = sq_gettop(mVM);
    ClassRegistry::GetField(mVM, meta, "closures");
    const SQInteger closures = sq_gettop(mVM);
    const std::string fullName = std::string(TypeOf<T>().GetName()) + "." + name;
    // Once the class has instances the machine refuses new and replaced
    // members; the record then still answers where it can (see Overloads).
    if (!Overloads::Add(mVM, target, home, closures, name, fullName, parameters, header, callable, size, mode)) {
      Fail(name);
    }
    return *this;
  }

  template <class F>
  void AddAccessor(const char* group, const char* name, const CallHeader& header, const F& callable) {
    static_assert(std::is_trivially_copyable_v<F>, "bind functions, member pointers or lambdas without state");
    if (mMeta.IsNull()) {
      return;
    }
    StackGuard guard(mVM);
    mMeta.Push(mVM);
    ClassRegistry::GetField(mVM, -1, group);
    sq_pushstring(mVM, name, -1);
    CallRecord::Push(mVM, header, &callable, sizeof(F));
    sq_rawset(mVM, -3);
  }

  void Fail(const char* name) const {
    MRL_LOG(mrl::LOG_ERROR) << "Script binding: cannot bind " << TypeOf<T>().GetName() << "." << name
                            << " (instances of the class may already exist).";
  }

  HSQUIRRELVM mVM;
  Object mMeta;
  Object mClass;
};

}  // namespace bind
