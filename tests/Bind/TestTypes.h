// A small class hierarchy bound by the tests.
#pragma once

#include <Bind/Bind.h>

#include <cmath>
#include <stdexcept>
#include <string>

// Plain value type bound with two constructors, variables, methods and a static function.
struct Vec {
  float x = 0;
  float y = 0;
  float z = 0;

  Vec() = default;
  Vec(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

  float Length() const { return std::sqrt(x * x + y * y + z * z); }
  void Set(const Vec& other) { *this = other; }
  // Cross product. x = (1, 0, 0) crossed with y = (0, 1, 0) gives (0, 0, 1).
  Vec Cross(const Vec& o) const { return Vec(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x); }
  static Vec Up() { return Vec(0, 1, 0); }
};

// Counts its live copies; bound with a pool of 32 slots.
struct Token {
  // Rises on every construction, copies included, and falls on every destruction. Tests compare it
  // with the value saved before they ran.
  static inline int sAlive = 0;
  int mValue = 0;

  Token() { ++sAlive; }
  explicit Token(int value) : mValue(value) { ++sAlive; }
  Token(const Token& other) : mValue(other.mValue) { ++sAlive; }
  Token& operator=(const Token&) = default;
  ~Token() { --sAlive; }
};
using TokenPool = bind::FixedPool<Token, 32>;

// Bound only into a table that no script can name.
struct Helper {
  int Answer() const { return 42; }
};

struct Unrelated {
  int mValue = 3;
};

// The virtual destructor lets Unit be destroyed through an Entity pointer.
class Entity {
 public:
  virtual ~Entity() = default;

  std::string mName = "entity";
  int mHealth = 100;
  float mSpeed = 1.5f;
  bool mActive = true;
  unsigned short mFlags = 0;
  Vec mPosition;
  // Const, so its binding can be read but not written.
  const int mId = 7;

  // Records what the last call did, for the tests to read.
  std::string mLastCall;

  std::string GetName() const { return mName; }
  void SetName(const std::string& name) { mName = name; }
  int Damage(int amount) {
    mLastCall = "damage1";
    mHealth -= amount;
    return mHealth;
  }
  int DamageScaled(int amount, float scale) {
    mLastCall = "damage2";
    // The product is truncated to int. For example 10 * 2.0 takes 20 off health.
    mHealth -= static_cast<int>(static_cast<float>(amount) * scale);
    return mHealth;
  }
  void QueueAt(const Vec& target, float time) {
    mLastCall = "vec " + std::to_string(static_cast<int>(target.x)) + " " + std::to_string(static_cast<int>(time));
  }
  // Takes a pointer so that null is accepted, recorded as "null".
  void QueueOn(Entity* other, float time) {
    mLastCall = "entity " + (other ? other->mName : std::string("null")) + " " + std::to_string(static_cast<int>(time));
  }
  std::string Follow(const Entity& other) { return other.mName; }
  Vec GetPositionCopy() const { return mPosition; }
  Vec* GetPositionPointer() { return &mPosition; }
  // Always null, so the binding's result arrives in scripts as null.
  Entity* GetNothing() { return nullptr; }
  // Returns the address of its own member, so the result lives as long as this Entity.
  Helper* GetHelper() { return &mHelper; }
  // Returns by value, so the binding must keep an owned copy.
  Token MakeToken(int value) const { return Token(value); }
  // Always throws, and the message "boom" must reach the script error.
  void Explode() { throw std::runtime_error("boom"); }

  Helper mHelper;
};

class Unit : public Entity {
 public:
  int mLevel = 1;
  int Promote() { return ++mLevel; }
};

// Deriving from bind::Tracked is what lets its instances notice its destruction without a Forget.
class WatchedThing : public bind::Tracked {
 public:
  int mValue = 5;
  int GetValue() const { return mValue; }
};

// An abstract base bound without constructor, and a concrete class of it.
class Shape {
 public:
  virtual ~Shape() = default;
  // Pure virtual, so Shape can never be constructed by the binding.
  virtual int Sides() const = 0;
};

class Square : public Shape {
 public:
  int Sides() const override { return 4; }
};
