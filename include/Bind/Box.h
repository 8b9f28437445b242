// What a bound script instance holds: its native object, the registered type
// that object is seen as, whether the instance owns it, and the life token
// that tells whether a non-owned object still exists.
//
// Every instance made by the layer gets a Box as its user pointer and a
// release hook that frees the Box (and an owned object) when the machine
// drops the instance. An instance made by calling a class that has no
// constructor carries no Box at all.
#pragma once

#include <Bind/ClassRegistry.h>
#include <Bind/Life.h>
#include <Bind/StackGuard.h>
#include <Bind/TypeInfo.h>
#include <Squirrel/squirrel.h>

#include <cstdint>
#include <string>

namespace bind {

struct Box {
  static constexpr std::uint32_t kMagic = 0x426f7821u;

  std::uint32_t magic = kMagic;
  void* object = nullptr;
  const TypeInfo* type = nullptr;
  // Null for an owned object until a member reference needs one.
  LifeRef life;
  bool owned = false;
  void (*destruct)(void*) = nullptr;
  void (*deallocate)(void*) = nullptr;

  bool IsAlive() const { return object != nullptr && (!life || life->alive); }

  // The token that member references into this object share.
  LifeRef ShareLife() {
    if (!life) {
      life = std::make_shared<Life>();
    }
    return life;
  }

  static SQInteger Release(SQUserPointer pointer, SQInteger) {
    auto* box = static_cast<Box*>(pointer);
    if (box == nullptr || box->magic != kMagic) {
      return 1;
    }
    if (box->owned) {
      if (box->life) {
        box->life->alive = false;
      }
      if (box->object) {
        box->destruct(box->object);
        box->deallocate(box->object);
      }
    }
    box->magic = 0;
    delete box;
    return 1;
  }
};

class Instances {
 public:
  // Pushes a new instance of the type's class holding the object. An owned
  // object is released with the instance through the given functions.
  // False, with nothing pushed, when the type has no class in this machine.
  static bool Push(HSQUIRRELVM vm, const TypeInfo& type, void* object, LifeRef life, std::string& error) {
    if (!ClassRegistry::PushClass(vm, type)) {
      error = std::string("the class of ") + type.GetName() + " is not bound";
      return false;
    }
    if (SQ_FAILED(sq_createinstance(vm, -1))) {
      sq_pop(vm, 1);
      error = std::string("cannot create an instance of ") + type.GetName();
      return false;
    }
    sq_remove(vm, -2);
    auto* box = new Box;
    box->object = object;
    box->type = &type;
    box->life = std::move(life);
    Attach(vm, -1, box);
    return true;
  }

  // Pushes an instance owning a copy of the value, made in the type's storage.
  template <class T>
  static bool PushCopy(HSQUIRRELVM vm, const T& value, std::string& error) {
    const TypeInfo& type = TypeOf<T>();
    if (!ClassRegistry::Has(vm, type)) {
      error = std::string("the class of ") + type.GetName() + " is not bound";
      return false;
    }
    void* memory = type.allocate();
    if (memory == nullptr) {
      error = std::string("no room for another ") + type.GetName();
      return false;
    }
    T* copy = nullptr;
    try {
      copy = new (memory) T(value);
    } catch (...) {
      type.deallocate(memory);
      throw;
    }
    if (!Push(vm, type, copy, nullptr, error)) {
      copy->~T();
      type.deallocate(memory);
      return false;
    }
    MakeOwner(vm, -1, type);
    return true;
  }

  // Makes the instance at index the owner of its object.
  static void MakeOwner(HSQUIRRELVM vm, SQInteger index, const TypeInfo& type) {
    Box* box = BoxAt(vm, index);
    box->owned = true;
    box->destruct = type.destruct;
    box->deallocate = type.deallocate;
  }

  static void Attach(HSQUIRRELVM vm, SQInteger index, Box* box) {
    sq_setinstanceup(vm, index, box);
    sq_setreleasehook(vm, index, &Box::Release);
  }

  // Gives the instance at index the object in the type's storage, owned:
  // released with the instance.
  static void AttachOwned(HSQUIRRELVM vm, SQInteger index, void* memory, const TypeInfo& type) {
    auto* box = new Box;
    box->object = memory;
    box->type = &type;
    Attach(vm, index, box);
    MakeOwner(vm, index, type);
  }

  // The Box of the instance at index, whatever its class; null when none.
  static Box* BoxAt(HSQUIRRELVM vm, SQInteger index) {
    SQUserPointer up = nullptr;
    if (sq_gettype(vm, index) != OT_INSTANCE || SQ_FAILED(sq_getinstanceup(vm, index, &up, nullptr))) {
      return nullptr;
    }
    return static_cast<Box*>(up);
  }

  // Whether the value at index is an instance of the type's class or of a
  // class derived from it (null too when allowed).
  static bool IsOf(HSQUIRRELVM vm, SQInteger index, const TypeInfo& type, bool allowNull) {
    const SQObjectType kind = sq_gettype(vm, index);
    if (kind == OT_NULL) {
      return allowNull;
    }
    SQUserPointer up = nullptr;
    return kind == OT_INSTANCE && SQ_SUCCEEDED(sq_getinstanceup(vm, index, &up, type.Tag()));
  }

  // The live native object of the instance at index, seen as the type, with
  // its Box. A null value gives a null object when allowed. False, with the
  // reason, for another value, an instance of another class, an instance
  // without a native object or one whose object was destroyed.
  static bool Resolve(HSQUIRRELVM vm, SQInteger index, const TypeInfo& type, bool allowNull, void*& object, Box*& box,
                      std::string& error) {
    object = nullptr;
    box = nullptr;
    const SQObjectType kind = sq_gettype(vm, index);
    if (kind == OT_NULL && allowNull) {
      return true;
    }
    SQUserPointer up = nullptr;
    if (kind != OT_INSTANCE) {
      error = std::string("expected ") + type.GetName() + ", got " + TypeName(kind);
      return false;
    }
    if (SQ_FAILED(sq_getinstanceup(vm, index, &up, type.Tag()))) {
      error = std::string("expected ") + type.GetName() + ", got an instance of another class";
      return false;
    }
    box = static_cast<Box*>(up);
    if (box == nullptr || box->magic != Box::kMagic || box->object == nullptr) {
      box = nullptr;
      error = std::string("the ") + type.GetName() + " instance has no native object";
      return false;
    }
    if (!box->IsAlive()) {
      error = std::string("the native object of the ") + type.GetName() + " instance was destroyed";
      return false;
    }
    object = Upcast(box->object, box->type, &type);
    if (object == nullptr) {
      error = std::string("expected ") + type.GetName() + ", got an instance of another class";
      return false;
    }
    return true;
  }
};

// A script clone of an instance: the copy of an owned value is made in the
// type's storage and owned by the clone ("no room for another Foo" when the
// storage is full; a type that cannot be copied is a script error); a clone
// of a reference refers to the same object under the same life token. The
// clone of an instance without a native object has none either.
inline SQInteger ClassRegistry::CopyOnClone(HSQUIRRELVM vm) {
  const Box* original = Instances::BoxAt(vm, 2);
  if (original == nullptr || original->magic != Box::kMagic || original->object == nullptr) {
    return 0;
  }
  const TypeInfo& type = *original->type;
  if (!original->IsAlive()) {
    return sq_throwerror(vm, (std::string("the native object of the ") + type.GetName() + " instance was destroyed").c_str());
  }
  if (!original->owned) {
    auto* box = new Box;
    box->object = original->object;
    box->type = &type;
    box->life = original->life;
    Instances::Attach(vm, 1, box);
    return 0;
  }
  if (type.copyConstruct == nullptr) {
    return sq_throwerror(vm, (std::string("a ") + type.GetName() + " cannot be cloned").c_str());
  }
  void* memory = type.allocate();
  if (memory == nullptr) {
    return sq_throwerror(vm, (std::string("no room for another ") + type.GetName()).c_str());
  }
  try {
    type.copyConstruct(memory, original->object);
  } catch (...) {
    type.deallocate(memory);
    return sq_throwerror(vm, (std::string("copying a ") + type.GetName() + " failed").c_str());
  }
  Instances::AttachOwned(vm, 1, memory, type);
  return 0;
}

}  // namespace bind
