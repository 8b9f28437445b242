// A strong reference from engine code to any script value.
//
// The reference is added when an Object is made and dropped when it goes
// away, so every Object must be gone (or Release()d) before its machine is
// closed.
#pragma once

#include <Bind/Value.h>
#include <Squirrel/squirrel.h>

#include <string>
#include <utility>

namespace bind {

class Object {
 public:
  Object() { sq_resetobject(&mObject); }

  // References the value at a stack index.
  Object(HSQUIRRELVM vm, SQInteger index) : mVM(vm) {
    sq_resetobject(&mObject);
    sq_getstackobj(vm, index, &mObject);
    sq_addref(vm, &mObject);
  }

  // References a value the caller holds as a raw handle.
  Object(HSQUIRRELVM vm, const HSQOBJECT& object) : mVM(vm), mObject(object) { sq_addref(vm, &mObject); }

  Object(const Object& other) : mVM(other.mVM), mObject(other.mObject) {
    if (mVM) {
      sq_addref(mVM, &mObject);
    }
  }

  Object(Object&& other) noexcept : mVM(other.mVM), mObject(other.mObject) {
    other.mVM = nullptr;
    sq_resetobject(&other.mObject);
  }

  Object& operator=(const Object& other) {
    if (this != &other) {
      Object copy(other);
      Swap(copy);
    }
    return *this;
  }

  Object& operator=(Object&& other) noexcept {
    if (this != &other) {
      Release();
      Swap(other);
    }
    return *this;
  }

  ~Object() { Release(); }

  // Drops the reference; the Object becomes null.
  void Release() {
    if (mVM) {
      sq_release(mVM, &mObject);
      mVM = nullptr;
    }
    sq_resetobject(&mObject);
  }

  HSQUIRRELVM GetVM() const { return mVM; }
  const HSQOBJECT& GetHandle() const { return mObject; }
  SQObjectType GetType() const { return mVM ? mObject._type : OT_NULL; }
  bool IsNull() const { return GetType() == OT_NULL; }

  // Pushes the value (null for an empty Object).
  void Push(HSQUIRRELVM vm) const {
    if (mVM) {
      sq_pushobject(vm, mObject);
    } else {
      sq_pushnull(vm);
    }
  }
  void Push() const { Push(mVM); }

  // The value converted as an argument of type T would be; false when it
  // does not convert. T holds its own data (no views or raw strings).
  template <class T>
  bool Cast(T& out) const {
    static_assert(!std::is_same_v<T, std::string_view> && !std::is_same_v<T, const char*>,
                  "the text would not outlive the conversion");
    if (!mVM) {
      return false;
    }
    StackGuard guard(mVM);
    Push();
    typename Value<T>::Holder holder{};
    std::string error;
    if (!Value<T>::Fetch(mVM, sq_gettop(mVM), holder, error)) {
      return false;
    }
    out = Value<T>::Pass(holder);
    return true;
  }

 private:
  void Swap(Object& other) noexcept {
    std::swap(mVM, other.mVM);
    std::swap(mObject, other.mObject);
  }

  HSQUIRRELVM mVM = nullptr;
  HSQOBJECT mObject;
};

template <>
struct Value<Object> {
  using Holder = Object;
  static bool Accepts(HSQUIRRELVM, SQInteger) { return true; }
  static bool Fetch(HSQUIRRELVM vm, SQInteger index, Holder& out, std::string&) {
    out = Object(vm, index);
    return true;
  }
  static Object& Pass(Holder& holder) { return holder; }
  static bool Push(HSQUIRRELVM vm, const Object& value, std::string&) {
    value.Push(vm);
    return true;
  }
};

}  // namespace bind
