// The base library's value types as script classes in "mrl": vectors,
// matrices, colours and name hashes, each held by scripts in a fixed pool of
// 1024 values, plus the class of object components.
#include <Bind/Bind.h>

#include <cmath>
#include <string>

#include "Tools/PooledScriptClass.h"
#include "Tools/ScriptEngine.h"
#include "mrl/Colour.h"
#include "mrl/Hash.h"
#include "mrl/Matrix4.h"
#include "mrl/ObjectComponent.h"
#include "mrl/Vector2.h"
#include "mrl/Vector3.h"
#include "mrl/Vector4.h"

namespace tvk {

namespace {

// These are free wrappers taking the vector first, so they bind as Vector3f methods.
float SquaredDistance(const mrl::Vector3f& self, const mrl::Vector3f& other) {
  return self.DistanceSquared(other);
}
// The distance is the square root of the squared distance; e.g. from (0,0,0) to (3,4,0) the
// squared distance is 25 and getdist gives 5.
float Distance(const mrl::Vector3f& self, const mrl::Vector3f& other) {
  return std::sqrt(self.DistanceSquared(other));
}
mrl::Vector3f CrossProduct(const mrl::Vector3f& self, const mrl::Vector3f& other) { return self.Cross(other); }
float DotProduct(const mrl::Vector3f& self, const mrl::Vector3f& other) { return self.Dot(other); }
float SquaredLength(const mrl::Vector3f& self) { return self.LengthSquared(); }
float Length(const mrl::Vector3f& self) { return std::sqrt(self.LengthSquared()); }
// Works on the referenced vector in place and returns nothing.
void Normalise(mrl::Vector3f& self) { self.Normalise(); }

// Scripts pass rows and columns as int, and the cast converts them to the unsigned index GetRow3
// and GetColumn3 take.
mrl::Vector3f Row3(const mrl::Matrix4& self, int row) { return self.GetRow3(static_cast<unsigned>(row)); }
mrl::Vector3f Column3(const mrl::Matrix4& self, int column) {
  return self.GetColumn3(static_cast<unsigned>(column));
}

// The same value that keys services, components and resources, as the
// machine's (signed) 32-bit integer.
SQInteger GenerateHash(const std::string& text) {
  // The text is hashed by data pointer and explicit size, so every byte of the string counts,
  // including any after an embedded null.
  return static_cast<SQInteger>(mrl::HashFunction<0>::Generate(text.data(), text.size()));
}

// Registers the class with no methods or fields of its own.
void BindObjectComponent(const bind::Table& space) { bind::Class<mrl::ObjectComponent>(space, "ObjectComponent"); }

// Each 2D variant gets its own pooled class, and both expose their components as upper-case X and
// Y.
void BindVector2(const bind::Table& space) {
  PooledClass<mrl::Vector2f>(space, "Vector2f").Var("X", &mrl::Vector2f::x).Var("Y", &mrl::Vector2f::y);
  PooledClass<mrl::Vector2i>(space, "Vector2i").Var("X", &mrl::Vector2i::x).Var("Y", &mrl::Vector2i::y);
}

void BindVector3(const bind::Table& space) {
  PooledClass<mrl::Vector3f>(space, "Vector3f")
      .Var("X", &mrl::Vector3f::x)
      .Var("Y", &mrl::Vector3f::y)
      .Var("Z", &mrl::Vector3f::z)
      .Func("getsqdist", &SquaredDistance)
      .Func("getdist", &Distance)
      .Func("getcrossproduct", &CrossProduct)
      .Func("normalise", &Normalise)
      .Func("getsqlength", &SquaredLength)
      .Func("getlength", &Length)
      .Func("getdotproduct", &DotProduct);
}

// The float instantiation is registered as "Vector4", without the f suffix the 2D and 3D float
// classes carry.
void BindVector4(const bind::Table& space) {
  using Vector4f = mrl::Vector4<float>;
  PooledClass<Vector4f>(space, "Vector4")
      .Var("X", &Vector4f::x)
      .Var("Y", &Vector4f::y)
      .Var("Z", &Vector4f::z)
      .Var("W", &Vector4f::w);
}

// The rotation builders are static, so scripts call them on the class rather than on an instance;
// each returns a new matrix by value.
void BindMatrix4(const bind::Table& space) {
  PooledClass<mrl::Matrix4>(space, "Matrix4")
      .Func("getrow3", &Row3)
      .Func("getcol3", &Column3)
      .StaticFunc("rotX", [](float radians) { return mrl::Matrix4::RotationX(radians); })
      .StaticFunc("rotY", [](float radians) { return mrl::Matrix4::RotationY(radians); })
      .StaticFunc("rotZ", [](float radians) { return mrl::Matrix4::RotationZ(radians); });
}

// Colour exposes only its four channel fields, as R, G, B and A, and has no methods.
void BindColour(const bind::Table& space) {
  PooledClass<mrl::Colour>(space, "Colour")
      .Var("R", &mrl::Colour::r)
      .Var("G", &mrl::Colour::g)
      .Var("B", &mrl::Colour::b)
      .Var("A", &mrl::Colour::a);
}

// Hash is registered only for its static "generate", which returns a plain integer rather than a
// Hash instance.
void BindHash(const bind::Table& space) { PooledClass<mrl::Hash>(space, "Hash").StaticFunc("generate", &GenerateHash); }

// The lambda runs once during static initialisation, registering all these classes in the "mrl"
// table of the engine that CreateScriptEngine returns.
[[maybe_unused]] const bool sMathsTypesBound = [] {
  const bind::Table space = CreateScriptEngine().GetNamespace("mrl");
  BindObjectComponent(space);
  BindVector2(space);
  BindVector3(space);
  BindVector4(space);
  BindMatrix4(space);
  BindColour(space);
  BindHash(space);
  return true;
}();

}  // namespace

}  // namespace tvk
