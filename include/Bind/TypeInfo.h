// What the binding layer knows about one C++ type, process-wide.
//
// The address of a type's TypeInfo is its type tag in every machine: the
// script class bound for the type carries it, so an instance argument is
// checked against the expected class (or a class derived from it) before its
// native pointer is used.
#pragma once

#include <new>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace bind {

// Raw storage for values owned by scripts; the default takes it from the heap.
template <class T>
struct HeapStorage {
  static void* Allocate() {
    if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
      return ::operator new(sizeof(T), std::align_val_t(alignof(T)), std::nothrow);
    } else {
      return ::operator new(sizeof(T), std::nothrow);
    }
  }
  static void Deallocate(void* memory) {
    if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
      ::operator delete(memory, std::align_val_t(alignof(T)));
    } else {
      ::operator delete(memory);
    }
  }
};

struct TypeInfo {
  // Script class name, for messages; the first name the type was bound under.
  std::string name;
  bool named = false;
  // The bound base type and the conversion of a pointer to this type into a
  // pointer to it (adjusts for multiple inheritance).
  const TypeInfo* base = nullptr;
  void* (*toBase)(void*) = nullptr;
  // Storage of owned values (script constructions and copies handed to
  // scripts); Allocate returns null when no storage is left.
  void* (*allocate)() = nullptr;
  void (*deallocate)(void*) = nullptr;
  void (*destruct)(void*) = nullptr;
  // Copy-constructs a value of the type into room from its storage; null
  // for a type that cannot be copied. A script clone of an owned value
  // copies through it.
  void (*copyConstruct)(void* memory, const void* source) = nullptr;

  const char* GetName() const { return name.c_str(); }

  void* Tag() const { return const_cast<TypeInfo*>(this); }

  template <class T>
  static TypeInfo For() {
    TypeInfo info;
    info.name = typeid(T).name();
    info.allocate = &HeapStorage<T>::Allocate;
    info.deallocate = &HeapStorage<T>::Deallocate;
    info.destruct = [](void* object) { static_cast<T*>(object)->~T(); };
    if constexpr (std::is_copy_constructible_v<T>) {
      info.copyConstruct = [](void* memory, const void* source) { new (memory) T(*static_cast<const T*>(source)); };
    }
    return info;
  }
};

template <class T>
TypeInfo& TypeOf() {
  static_assert(std::is_same_v<T, std::remove_cv_t<T>>, "TypeOf takes an unqualified type");
  static TypeInfo info = TypeInfo::For<T>();
  return info;
}

// Converts a pointer to an object of registered type `from` into a pointer to
// its `to` part; null when `to` is not `from` or one of its bases.
inline void* Upcast(void* object, const TypeInfo* from, const TypeInfo* to) {
  while (from && from != to) {
    object = from->toBase(object);
    from = from->base;
  }
  return from ? object : nullptr;
}

}  // namespace bind
