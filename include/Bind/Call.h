// Call wrappers: the native side of every bound method, function, variable,
// property and constructor. Each is a pair of functions (CallHeader) made
// per C++ callable, reading the callable back from the call record.
#pragma once

#include <Bind/Box.h>
#include <Bind/CallRecord.h>
#include <Bind/TypeInfo.h>
#include <Bind/Value.h>
#include <Squirrel/squirrel.h>

#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace bind {

template <class... A>
struct TypeList {
  static constexpr std::size_t kSize = sizeof...(A);
};

template <class List>
struct FirstOf;
template <class First, class... Rest>
struct FirstOf<TypeList<First, Rest...>> {
  using type = First;
};

template <class List>
struct RestOf;
template <class First, class... Rest>
struct RestOf<TypeList<First, Rest...>> {
  using type = TypeList<Rest...>;
};

// What a callable takes and gives. kMember: a pointer to a member function
// of Class (the receiver is implicit).
template <class F>
struct FunctionTraits;

template <class R, class... A>
struct FunctionTraits<R (*)(A...)> {
  using Return = R;
  using Args = TypeList<A...>;
  static constexpr bool kMember = false;
};
template <class R, class... A>
struct FunctionTraits<R (*)(A...) noexcept> : FunctionTraits<R (*)(A...)> {};

template <class R, class C, class... A>
struct MemberTraits {
  using Return = R;
  using Args = TypeList<A...>;
  using Class = C;
  static constexpr bool kMember = true;
};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...)> : MemberTraits<R, C, A...> {};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...) const> : MemberTraits<R, C, A...> {};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...) noexcept> : MemberTraits<R, C, A...> {};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...) const noexcept> : MemberTraits<R, C, A...> {};

// Lambdas and other function objects: the signature of their call operator.
template <class F>
  requires requires { &F::operator(); }
struct FunctionTraits<F> {
  using Operator = FunctionTraits<decltype(&F::operator())>;
  using Return = typename Operator::Return;
  using Args = typename Operator::Args;
  static constexpr bool kMember = false;
};

namespace detail {

template <class F>
F LoadCallable(const void* bytes) {
  alignas(F) unsigned char storage[sizeof(F)];
  std::memcpy(storage, bytes, sizeof(F));
  return *std::launder(reinterpret_cast<F*>(storage));
}

template <class A>
constexpr void CheckParameter() {
  using Plain = std::remove_cvref_t<A>;
  static_assert(!std::is_lvalue_reference_v<A> || std::is_const_v<std::remove_reference_t<A>> || BoundClass<Plain>,
                "a non-const reference parameter must be of a bound class");
}

template <class... A, std::size_t... I>
bool AcceptAll([[maybe_unused]] HSQUIRRELVM vm, [[maybe_unused]] SQInteger first, TypeList<A...>, std::index_sequence<I...>) {
  return (ValueOf<A>::Accepts(vm, first + static_cast<SQInteger>(I)) && ...);
}

template <class A, std::size_t I, class Holder>
bool FetchOne(HSQUIRRELVM vm, SQInteger first, Holder& holder, std::string& error) {
  if (ValueOf<A>::Fetch(vm, first + static_cast<SQInteger>(I), holder, error)) {
    return true;
  }
  error = "parameter " + std::to_string(I + 1) + ": " + error;
  return false;
}

// Converts the script arguments from `first` on and runs invoke with them,
// pushing its result. Returns as CallHeader::Invoker does. Exceptions of the
// callable end as script errors: they never cross into the machine.
template <class R, class... A, std::size_t... I, class Invoke>
SQInteger CallWithArguments(HSQUIRRELVM vm, [[maybe_unused]] SQInteger first, std::string& error,
                            [[maybe_unused]] const Receiver* receiver, Invoke&& invoke, std::index_sequence<I...>) {
  (CheckParameter<A>(), ...);
  std::tuple<typename ValueOf<A>::Holder...> holders{};
  if (!(FetchOne<A, I>(vm, first, std::get<I>(holders), error) && ...)) {
    return -1;
  }
  try {
    if constexpr (std::is_void_v<R>) {
      invoke(static_cast<A>(ValueOf<A>::Pass(std::get<I>(holders)))...);
      return 0;
    } else {
      return PushResult<R>(vm, invoke(static_cast<A>(ValueOf<A>::Pass(std::get<I>(holders)))...), error, receiver)
                 ? 1
                 : -1;
    }
  } catch (const std::exception& exception) {
    error = std::string("native exception: ") + exception.what();
  } catch (...) {
    error = "native exception";
  }
  return -1;
}

template <class R, class... A, class Invoke>
SQInteger CallWith(HSQUIRRELVM vm, SQInteger first, std::string& error, TypeList<A...>, Invoke&& invoke,
                   const Receiver* receiver = nullptr) {
  return CallWithArguments<R, A...>(vm, first, error, receiver, std::forward<Invoke>(invoke),
                                    std::index_sequence_for<A...>{});
}

template <class T>
bool ResolveSelf(HSQUIRRELVM vm, T*& self, Box*& box, std::string& error) {
  void* object = nullptr;
  if (!Instances::Resolve(vm, 1, TypeOf<T>(), false, object, box, error)) {
    return false;
  }
  self = static_cast<T*>(object);
  return true;
}

}  // namespace detail

// A function called on an instance of T: a member function of T or of a base
// of T, or a free function or lambda whose first parameter is the instance
// (a pointer or reference to T or a base of T).
template <class T, class F>
struct MethodCall {
  using Traits = FunctionTraits<F>;
  using Return = typename Traits::Return;

  static constexpr bool kMember = Traits::kMember;
  using SelfParameter =
      typename std::conditional_t<kMember, std::type_identity<T*>, FirstOf<typename Traits::Args>>::type;
  using ScriptArgs = typename std::conditional_t<kMember, std::type_identity<typename Traits::Args>,
                                                 RestOf<typename Traits::Args>>::type;

  static constexpr SQInteger kParameters = static_cast<SQInteger>(ScriptArgs::kSize) + 1;

  static SQInteger Invoke(HSQUIRRELVM vm, const void* callable, SQInteger first, std::string& error) {
    F function = detail::LoadCallable<F>(callable);
    T* self = nullptr;
    Box* box = nullptr;
    if (!detail::ResolveSelf(vm, self, box, error)) {
      return -1;
    }
    const Receiver receiver{box, self, sizeof(T)};
    return detail::CallWith<Return>(
        vm, first, error, ScriptArgs{},
        [&](auto&&... arguments) -> decltype(auto) {
      if constexpr (kMember) {
        using Class = typename Traits::Class;
        static_assert(std::is_base_of_v<Class, T>, "the method belongs to another class");
        return (static_cast<Class*>(self)->*function)(std::forward<decltype(arguments)>(arguments)...);
      } else if constexpr (std::is_pointer_v<std::remove_reference_t<SelfParameter>>) {
        return function(static_cast<std::remove_reference_t<SelfParameter>>(self),
                        std::forward<decltype(arguments)>(arguments)...);
      } else {
        using Self = std::remove_reference_t<SelfParameter>;
        return function(static_cast<Self&>(*self), std::forward<decltype(arguments)>(arguments)...);
      }
        },
        &receiver);
  }

  static bool Accepts(HSQUIRRELVM vm, SQInteger first) {
    return detail::AcceptAll(vm, first, ScriptArgs{}, std::make_index_sequence<ScriptArgs::kSize>{});
  }

  static CallHeader Header() { return CallHeader{&Invoke, &Accepts}; }
};

// A function that does not use its receiver: static functions of a class and
// the functions of a table. The receiver still counts as a parameter.
template <class F>
struct StaticCall {
  using Traits = FunctionTraits<F>;
  using Return = typename Traits::Return;
  using ScriptArgs = typename Traits::Args;
  static constexpr SQInteger kParameters = static_cast<SQInteger>(ScriptArgs::kSize) + 1;

  static SQInteger Invoke(HSQUIRRELVM vm, const void* callable, SQInteger first, std::string& error) {
    F function = detail::LoadCallable<F>(callable);
    return detail::CallWith<Return>(vm, first, error, ScriptArgs{}, [&](auto&&... arguments) -> decltype(auto) {
      return function(std::forward<decltype(arguments)>(arguments)...);
    });
  }

  static bool Accepts(HSQUIRRELVM vm, SQInteger first) {
    return detail::AcceptAll(vm, first, ScriptArgs{}, std::make_index_sequence<ScriptArgs::kSize>{});
  }

  static CallHeader Header() { return CallHeader{&Invoke, &Accepts}; }
};

// A script construction of T with arguments A...: the object is made in T's
// storage and owned by the new instance (stack index 1).
template <class T, class... A>
struct ConstructorCall {
  static constexpr SQInteger kParameters = static_cast<SQInteger>(sizeof...(A)) + 1;

  static SQInteger Invoke(HSQUIRRELVM vm, const void*, SQInteger first, std::string& error) {
    if (sq_gettype(vm, 1) != OT_INSTANCE) {
      error = "a constructor needs a new instance";
      return -1;
    }
    if (Instances::BoxAt(vm, 1) != nullptr) {
      error = "the instance already has a native object";
      return -1;
    }
    const TypeInfo& type = TypeOf<T>();
    void* memory = nullptr;
    bool noRoom = false;
    const SQInteger result = detail::CallWith<void>(vm, first, error, TypeList<A...>{}, [&](auto&&... arguments) {
      memory = type.allocate();
      if (memory == nullptr) {
        noRoom = true;
        return;
      }
      try {
        new (memory) T(std::forward<decltype(arguments)>(arguments)...);
      } catch (...) {
        type.deallocate(memory);
        memory = nullptr;
        throw;
      }
    });
    if (result < 0) {
      return -1;
    }
    if (noRoom) {
      error = std::string("no room for another ") + type.GetName();
      return -1;
    }
    Instances::AttachOwned(vm, 1, memory, type);
    return 0;
  }

  static bool Accepts(HSQUIRRELVM vm, SQInteger first) {
    return detail::AcceptAll(vm, first, TypeList<A...>{}, std::index_sequence_for<A...>{});
  }

  static CallHeader Header() { return CallHeader{&Invoke, &Accepts}; }
};

// A data member M of C (T or a base of T) as a script variable. A member of
// a bound class reads as an instance referring to the member in place, which
// lives as long as the object holding it; other members read as values.
// Writing copies the script value into the member.
template <class T, class C, class M>
struct VariableCall {
  using Member = M C::*;
  using Plain = std::remove_const_t<M>;

  static SQInteger Get(HSQUIRRELVM vm, const void* callable, SQInteger, std::string& error) {
    const Member member = detail::LoadCallable<Member>(callable);
    T* self = nullptr;
    Box* box = nullptr;
    if (!detail::ResolveSelf(vm, self, box, error)) {
      return -1;
    }
    M& value = static_cast<C*>(self)->*member;
    if constexpr (BoundClass<Plain>) {
      return Instances::Push(vm, TypeOf<Plain>(), const_cast<Plain*>(&value), box->ShareLife(), error) ? 1 : -1;
    } else {
      return Value<Plain>::Push(vm, value, error) ? 1 : -1;
    }
  }

  static SQInteger Set(HSQUIRRELVM vm, const void* callable, SQInteger first, std::string& error) {
    if constexpr (std::is_const_v<M>) {
      error = "the member is read-only";
      return -1;
    } else {
      const Member member = detail::LoadCallable<Member>(callable);
      T* self = nullptr;
      Box* box = nullptr;
      if (!detail::ResolveSelf(vm, self, box, error)) {
        return -1;
      }
      typename Value<Plain>::Holder holder{};
      if (!Value<Plain>::Fetch(vm, first, holder, error)) {
        return -1;
      }
      static_cast<C*>(self)->*member = Value<Plain>::Pass(holder);
      return 0;
    }
  }

  static bool AcceptsAny(HSQUIRRELVM, SQInteger) { return true; }

  static CallHeader GetHeader() { return CallHeader{&Get, &AcceptsAny}; }
  static CallHeader SetHeader() { return CallHeader{&Set, &AcceptsAny}; }
};

}  // namespace bind
