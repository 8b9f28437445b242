// Binds the test hierarchy into a machine, the way engine bindings would.
#pragma once

#include <Bind/Bind.h>

#include "TestTypes.h"

// A class without instances that serves as a namespace of functions.
struct Maths {
  // Bound with StaticFunc only and no Ctor.
  static int Twice(int value) { return value * 2; }
};

// A value class holding a member of a bound class.
struct Segment {
  // mFrom starts at (0, 0, 0) and mTo at (1, 1, 1). Both are bound as variables that read as
  // references into the Segment.
  Vec mFrom;
  Vec mTo{1, 1, 1};
};

// Each derived class is bound after its base, which it names as the second template argument: Unit
// after Entity, Square after Shape.
inline void BindTestTypes(HSQUIRRELVM vm) {
  bind::Table root = bind::Table::Root(vm);

  bind::Class<Vec>(root, "Vec")
      .Ctor<>()
      .Ctor<float, float, float>()
      .Var("x", &Vec::x)
      .Var("y", &Vec::y)
      .Var("z", &Vec::z)
      .Func("length", &Vec::Length)
      .Func("set", &Vec::Set)
      .Func("cross", &Vec::Cross)
      .StaticFunc("up", &Vec::Up);

  // UseStorage<TokenPool> places every script-owned Token in the 32-slot pool. This covers
  // constructors, by-value returns and clones, and slot reports the index.
  bind::Class<Token>(root, "Token")
      .UseStorage<TokenPool>()
      .Ctor<>()
      .Ctor<int>()
      .Var("value", &Token::mValue)
      .Func("slot", [](const Token& token) { return static_cast<int>(TokenPool::SlotOf(&token)); });

  bind::Class<Segment>(root, "Segment").Ctor<>().Var("from", &Segment::mFrom).Var("to", &Segment::mTo);

  bind::Table hidden(vm);  // attached nowhere: no script can name its classes
  // hidden is never stored in a slot, so no script can name Helper. It is reached only through
  // GetHelper.
  bind::Class<Helper>(hidden, "Helper").Func("answer", &Helper::Answer);

  bind::Class<Unrelated>(root, "Unrelated").Ctor<>();

  bind::Class<Maths>(root, "Maths").StaticFunc("twice", &Maths::Twice);

  // No Ctor, so Entity() in a script has no native object. damage gets two Func bindings with
  // different counts and keeps both. queuepoint's second binding has the same count and is added
  // with Overload.
  bind::Class<Entity>(root, "Entity")
      .Var("name", &Entity::mName)
      .Var("health", &Entity::mHealth)
      .Var("speed", &Entity::mSpeed)
      .Var("active", &Entity::mActive)
      .Var("flags", &Entity::mFlags)
      .Var("position", &Entity::mPosition)
      .Var("id", &Entity::mId)
      .Prop("title", &Entity::GetName, &Entity::SetName)
      .Prop("label", &Entity::GetName)
      .Func("damage", &Entity::Damage)
      .Func("damage", &Entity::DamageScaled)
      .Func("queuepoint", &Entity::QueueAt)
      .Overload("queuepoint", &Entity::QueueOn)
      .Func("follow", &Entity::Follow)
      .Func("getposcopy", &Entity::GetPositionCopy)
      .Func("getposptr", &Entity::GetPositionPointer)
      .Func("getnothing", &Entity::GetNothing)
      .Func("gethelper", &Entity::GetHelper)
      .Func("maketoken", &Entity::MakeToken)
      .Func("explode", &Entity::Explode)
      .Const("MAXHEALTH", 250);

  bind::Class<Unit, Entity>(root, "Unit").Ctor<>().Func("promote", &Unit::Promote).Var("level", &Unit::mLevel);

  // Bound without Ctor because Shape is abstract. countsides takes a const Shape&.
  bind::Class<Shape>(root, "Shape").Func("sides", &Shape::Sides);
  bind::Class<Square, Shape>(root, "Square").Ctor<>();
  root.Func("countsides", [](const Shape& shape) { return shape.Sides(); });

  bind::Class<WatchedThing>(root, "WatchedThing").Func("getvalue", &WatchedThing::GetValue);
}
