// Conversions between C++ values and script values.
//
// Value<T> says, for a C++ type T without reference or top-level const, how a
// script argument becomes a T and how a T goes back to a script:
//   Holder    what is kept while the call runs
//   Accepts   whether the script value converts (no effect on the machine)
//   Fetch     converts the value at a stack index into the holder, or says why not
//   Pass      the holder as the argument
//   Push      pushes a T as a script value, or says why not
//
// The rules: a float takes an integer or a float; an integer takes a float
// (truncated toward zero, clamped to its range); a bool takes any value; a
// string takes any value through its string conversion; a bound class takes
// an instance of its class or of a class derived from it, a pointer also
// null. Anything else is refused with an error, never reinterpreted.
// Pointers and references handed to scripts become instances that refer to
// the object; values of a bound class become instances owning a copy.
// Specialise Value for further types.
#pragma once

#include <Bind/Box.h>
#include <Bind/Life.h>
#include <Bind/StackGuard.h>
#include <Bind/TypeInfo.h>
#include <Squirrel/squirrel.h>
#include <mrl/FloatToInteger.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

namespace bind {

class Object;
class Table;
class Function;

// Class types with conversions of their own; every other class type is a
// bound class.
template <class T>
struct IsValueClass : std::false_type {};
template <>
struct IsValueClass<std::string> : std::true_type {};
template <>
struct IsValueClass<std::string_view> : std::true_type {};
template <>
struct IsValueClass<Object> : std::true_type {};
template <>
struct IsValueClass<Table> : std::true_type {};
template <>
struct IsValueClass<Function> : std::true_type {};

template <class T>
concept BoundClass = std::is_class_v<T> && !IsValueClass<std::remove_cv_t<T>>::value;

template <class T>
concept ScriptInteger = (std::is_integral_v<T> && !std::is_same_v<T, bool>) || std::is_enum_v<T>;

template <class T>
concept ScriptFloat = std::is_floating_point_v<T>;

template <class T>
struct Value;

template <class A>
using ValueOf = Value<std::remove_cvref_t<A>>;

namespace detail {

// Appended to one string and returned as it is: a chain of operator+ moves
// a short string out of each step, and GCC 12, inlining that into every
// fetch, warns (-Warray-bounds) as if a short string could outgrow its
// buffer.
inline std::string Expected(const char* what, HSQUIRRELVM vm, SQInteger index) {
  std::string text = "expected ";
  text.append(what).append(", got ").append(TypeNameAt(vm, index));
  return text;
}

inline bool IsNumber(HSQUIRRELVM vm, SQInteger index) {
  const SQObjectType type = sq_gettype(vm, index);
  return type == OT_INTEGER || type == OT_FLOAT;
}

// Reads an integer or a float argument into out, converting each kind with
// its own function; any other value is an error naming what was expected.
template <class T, class FromInteger, class FromFloat>
bool FetchNumber(HSQUIRRELVM vm, SQInteger index, T& out, std::string& error, const char* expected,
                 FromInteger fromInteger, FromFloat fromFloat) {
  switch (sq_gettype(vm, index)) {
    case OT_INTEGER: {
      SQInteger value = 0;
      sq_getinteger(vm, index, &value);
      out = fromInteger(value);
      return true;
    }
    case OT_FLOAT: {
      SQFloat value = 0;
      sq_getfloat(vm, index, &value);
      out = fromFloat(value);
      return true;
    }
    default:
      error = Expected(expected, vm, index);
      return false;
  }
}


// The text of any value, through the machine's string conversion. The
// converted string stays on the stack, so the returned view lives until the
// native call returns.
inline bool ToText(HSQUIRRELVM vm, SQInteger index, std::string_view& text) {
  if (sq_gettype(vm, index) != OT_STRING) {
    sq_tostring(vm, index);
    index = sq_gettop(vm);
    if (sq_gettype(vm, index) != OT_STRING) {
      return false;
    }
  }
  const SQChar* chars = nullptr;
  if (SQ_FAILED(sq_getstring(vm, index, &chars)) || chars == nullptr) {
    return false;
  }
  const SQInteger size = sq_getsize(vm, index);
  text = std::string_view(chars, size >= 0 ? static_cast<std::size_t>(size) : std::char_traits<char>::length(chars));
  return true;
}

}  // namespace detail

template <ScriptInteger T>
struct Value<T> {
  using Holder = T;
  using Integer = typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>::type;

  static bool Accepts(HSQUIRRELVM vm, SQInteger index) { return detail::IsNumber(vm, index); }
  static bool Fetch(HSQUIRRELVM vm, SQInteger index, Holder& out, std::string& error) {
    return detail::FetchNumber(
        vm, index, out, error, "integer", [](SQInteger value) { return static_cast<T>(static_cast<Integer>(value)); },
        [](SQFloat value) { return static_cast<T>(mrl::FloatToInteger<Integer>(value)); });
  }
  static T Pass(Holder& holder) { return holder; }
  static bool Push(HSQUIRRELVM vm, T value, std::string&) {
    sq_pushinteger(vm, static_cast<SQInteger>(static_cast<Integer>(value)));
    return true;
  }
};

template <ScriptFloat T>
struct Value<T> {
  using Holder = T;
  static bool Accepts(HSQUIRRELVM vm, SQInteger index) { return detail::IsNumber(vm, index); }
  static bool Fetch(HSQUIRRELVM vm, SQInteger index, Holder& out, std::string& error) {
    return detail::FetchNumber(
        vm, index, out, error, "float", [](SQInteger value) { return static_cast<T>(value); },
        [](SQFloat value) { return static_cast<T>(value); });
  }
  static T Pass(Holder& holder) { return holder; }
  static bool Push(HSQUIRRELVM vm, T value, std::string&) {
    sq_pushfloat(vm, static_cast<SQFloat>(value));
    return true;
  }
};

template <>
struct Value<bool> {
  using Holder = bool;
  static bool Accepts(HSQUIRRELVM, SQInteger) { return true; }
  static bool Fetch(HSQUIRRELVM vm, SQInteger index, Holder& out, std::string&) {
    SQBool value = SQFalse;
    sq_tobool(vm, index, &value);
    out = value != SQFalse;
    return true;
  }
  static bool Pass(Holder& holder) { return holder; }
  static bool Push(HSQUIRRELVM vm, bool value, std::string&) {
    sq_pushbool(vm, value ? SQTrue : SQFalse);
    return true;
  }
};

template <>
struct Value<std::string> {
  using Holder = std::string;
  static bool Accepts(HSQUIRRELVM, SQInteger) { return true; }
  static bool Fetch(HSQUIRRELVM vm, SQInteger index, Holder& out, std::string& error) {
    std::string_view text;
    if (!detail::ToText(vm, index, text)) {
      error = detail::Expected("string", vm, index);
      return false;
    }
    out.assign(text);
    return true;
  }
  static std::string& Pass(Holder& holder) { return holder; }
  static bool Push(HSQUIRRELVM vm, const std::string& value, std::string&) {
    sq_pushstring(vm, value.data(), static_cast<SQInteger>(value.size()));
    return true;
  }
};

template <>
struct Value<std::string_view> {
  using Holder = std::string_view;
  static bool Accepts(HSQUIRRELVM, SQInteger) { return true; }
  static bool Fetch(HSQUIRRELVM vm, SQInteger index, Holder& out, std::string& error) {
    if (!detail::ToText(vm, index, out)) {
      error = detail::Expected("string", vm, index);
      return false;
    }
    return true;
  }
  static std::string_view Pass(Holder& holder) { return holder; }
  static bool Push(HSQUIRRELVM vm, std::string_view value, std::string&) {
    sq_pushstring(vm, value.data(), static_cast<SQInteger>(value.size()));
    return true;
  }
};

template <>
struct Value<const char*> {
  using Holder = const char*;
  static bool Accepts(HSQUIRRELVM, SQInteger) { return true; }
  static bool Fetch(HSQUIRRELVM vm, SQInteger index, Holder& out, std::string& error) {
    std::string_view text;
    if (!detail::ToText(vm, index, text)) {
      error = detail::Expected("string", vm, index);
      return false;
    }
    out = text.data();  // machine strings end with a zero
    return true;
  }
  static const char* Pass(Holder& holder) { return holder; }
  static bool Push(HSQUIRRELVM vm, const char* value, std::string&) {
    if (value == nullptr) {
      sq_pushnull(vm);
    } else {
      sq_pushstring(vm, value, -1);
    }
    return true;
  }
};

namespace detail {
// The object behind the bound-class instance at index; null is taken only
// when allowNull is set.
template <class T>
bool FetchInstance(HSQUIRRELVM vm, SQInteger index, bool allowNull, T*& out, std::string& error) {
  void* object = nullptr;
  Box* box = nullptr;
  if (!Instances::Resolve(vm, index, TypeOf<std::remove_const_t<T>>(), allowNull, object, box, error)) {
    return false;
  }
  out = static_cast<T*>(object);
  return true;
}
}  // namespace detail

// A pointer to a bound class: an instance of the class, or null.
template <class T>
  requires BoundClass<T>
struct Value<T*> {
  using Plain = std::remove_const_t<T>;
  using Holder = T*;
  static bool Accepts(HSQUIRRELVM vm, SQInteger index) { return Instances::IsOf(vm, index, TypeOf<Plain>(), true); }
  static bool Fetch(HSQUIRRELVM vm, SQInteger index, Holder& out, std::string& error) {
    return detail::FetchInstance(vm, index, true, out, error);
  }
  static T* Pass(Holder& holder) { return holder; }
  // The script gets an instance that refers to the object and never owns it.
  static bool Push(HSQUIRRELVM vm, T* value, std::string& error) {
    if (value == nullptr) {
      sq_pushnull(vm);
      return true;
    }
    return Instances::Push(vm, TypeOf<Plain>(), const_cast<Plain*>(value), LifeOf(value), error);
  }
};

// A bound class taken by value or reference: a live instance of the class.
template <BoundClass T>
struct Value<T> {
  using Holder = T*;
  static bool Accepts(HSQUIRRELVM vm, SQInteger index) { return Instances::IsOf(vm, index, TypeOf<T>(), false); }
  static bool Fetch(HSQUIRRELVM vm, SQInteger index, Holder& out, std::string& error) {
    return detail::FetchInstance(vm, index, false, out, error);
  }
  static T& Pass(Holder& holder) { return *holder; }
  // The script gets an instance owning a copy, made in the class's storage.
  static bool Push(HSQUIRRELVM vm, const T& value, std::string& error) {
    if constexpr (std::is_copy_constructible_v<T>) {
      return Instances::PushCopy(vm, value, error);
    } else {
      error = std::string(TypeOf<T>().GetName()) + " cannot be copied to a script";
      return false;
    }
  }
};

// The instance a method was called on, as far as its results care: a
// pointer or reference into the object (one of its members, or the object
// itself) lives exactly as long as the object does.
struct Receiver {
  Box* box = nullptr;
  const void* begin = nullptr;
  std::size_t size = 0;

  bool Holds(const void* address) const {
    const auto* bytes = static_cast<const unsigned char*>(address);
    const auto* first = static_cast<const unsigned char*>(begin);
    return box != nullptr && bytes >= first && bytes < first + size;
  }
};

// Pushes a function result of declared type R: pointers and references to a
// bound class become instances referring to the object (sharing the
// receiver's life when they point into it), everything else goes through
// Value.
template <class R>
bool PushResult(HSQUIRRELVM vm, R&& result, std::string& error, const Receiver* receiver = nullptr) {
  using Plain = std::remove_cvref_t<R>;
  constexpr bool kReference = std::is_lvalue_reference_v<R> && BoundClass<Plain>;
  constexpr bool kPointer = std::is_pointer_v<Plain> && BoundClass<std::remove_pointer_t<Plain>>;
  if constexpr (kReference || kPointer) {
    const auto* address = [&] {
      if constexpr (kReference) {
        return &result;
      } else {
        return result;
      }
    }();
    using Pointee = std::remove_cv_t<std::remove_pointer_t<decltype(address)>>;
    if (address != nullptr && receiver != nullptr && receiver->Holds(address)) {
      return Instances::Push(vm, TypeOf<Pointee>(), const_cast<Pointee*>(address), receiver->box->ShareLife(), error);
    }
    return Value<const Pointee*>::Push(vm, address, error);
  } else {
    return Value<Plain>::Push(vm, result, error);
  }
}

}  // namespace bind
