/*
 * Binds each object's component table to the object; its serialisation and lifecycle hooks default
 * to nothing.
 */
#include "mrl/Object.h"

namespace mrl {

Object::Object() : mComponents(*this) {}

Object::~Object() = default;

void Object::Serialise(const FileInfo&) const {}

void Object::Deserialise(const FileInfo&) {}

void Object::Initialise() {}

void Object::Shutdown() {}

}  // namespace mrl
