#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Events of the engine. A Delegate binds one member function of one object;
// a DelegateList is an ordered list of them, fired synchronously:
//
//   DelegateList<int> OnKeyDown;
//   OnKeyDown.Add<Keyboard, &Keyboard::OnKey>(&keyboard);
//   OnKeyDown.Fire(key);
//   OnKeyDown.Remove<Keyboard, &Keyboard::OnKey>(&keyboard);
//
// Both shared libraries and the program compile these templates, so the
// layout of the two types (field order and types) must stay as it is.
// Arguments are passed by value (integers, enumerations, floats, pointers).

template <typename... Args>
struct Delegate {
  using Stub = void (*)(void*, Args...);

  void* object = nullptr;
  Stub stub = nullptr;

  // One stub is generated per bound member function; it turns the untyped
  // object back into its class and calls the member.
  template <typename C, void (C::*Method)(Args...)>
  static Delegate FromMethod(C* instance) {
    return Delegate{instance, &MethodStub<C, Method>};
  }
  template <typename C, void (C::*Method)(Args...) const>
  static Delegate FromConstMethod(const C* instance) {
    return Delegate{const_cast<C*>(instance), &ConstMethodStub<C, Method>};
  }

  void operator()(Args... args) const { stub(object, args...); }

  bool operator==(const Delegate& other) const { return object == other.object && stub == other.stub; }
  bool operator!=(const Delegate& other) const { return !(*this == other); }

 private:
  template <typename C, void (C::*Method)(Args...)>
  static void MethodStub(void* instance, Args... args) {
    (static_cast<C*>(instance)->*Method)(args...);
  }
  template <typename C, void (C::*Method)(Args...) const>
  static void ConstMethodStub(void* instance, Args... args) {
    (static_cast<const C*>(instance)->*Method)(args...);
  }
};

// The delegates in order of addition and the position being called while the
// list fires (-1 when idle). Delegates may add and remove entries, including
// themselves, while the list fires: an entry added is called in the same
// firing; removing the entry being called makes the one moving into its place
// the next one called. Removing an entry before the current position shifts
// the rest down without moving the index, so the entry just after the current
// one is not called in that firing. A list fired again from inside one of its
// own delegates runs the inner firing in full and then resumes the outer one.
template <typename... Args>
class DelegateList {
 public:
  using DelegateType = Delegate<Args...>;

  // Appends the pair; a pair added twice is called twice and needs two removals.
  void Add(const DelegateType& delegate) { mDelegates.push_back(delegate); }
  template <typename C, void (C::*Method)(Args...)>
  void Add(C* instance) {
    Add(DelegateType::template FromMethod<C, Method>(instance));
  }

  // Removes the first entry equal to the pair; a missing pair is ignored.
  void Remove(const DelegateType& delegate) {
    for (size_t position = 0; position < mDelegates.size(); ++position) {
      if (mDelegates[position] != delegate) continue;
      mDelegates.erase(mDelegates.begin() + static_cast<std::ptrdiff_t>(position));
      // The entry behind moved into the current place: step back so that it
      // is the next one called.
      if (static_cast<int32_t>(position) == mFiringIndex) --mFiringIndex;
      return;
    }
  }
  template <typename C, void (C::*Method)(Args...)>
  void Remove(C* instance) {
    Remove(DelegateType::template FromMethod<C, Method>(instance));
  }

  void Fire(Args... args) {
    if (mDelegates.empty()) return;
    // Fired from inside one of its own delegates, the list goes back to the
    // outer position afterwards instead of idle, so the outer firing carries
    // on rather than starting over from the first entry.
    const int32_t outerIndex = mFiringIndex;
    // Index and size are read again after every call: the delegate may have
    // changed the list. The entry is copied first so that a removal during
    // the call does not pull it out from under the stub.
    for (mFiringIndex = 0; static_cast<uint32_t>(mFiringIndex) < mDelegates.size(); ++mFiringIndex) {
      const DelegateType current = mDelegates[static_cast<size_t>(mFiringIndex)];
      if (current.stub) current.stub(current.object, args...);  // a default Delegate binds nothing
    }
    mFiringIndex = outerIndex;
  }

  size_t Size() const { return mDelegates.size(); }
  bool IsEmpty() const { return mDelegates.empty(); }
  int32_t GetFiringIndex() const { return mFiringIndex; }
  void Clear() { mDelegates.clear(); }

 private:
  std::vector<DelegateType> mDelegates;
  int32_t mFiringIndex = -1;
};
