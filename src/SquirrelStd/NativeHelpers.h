#pragma once

#include <Squirrel/squirrel.h>

#include <string>
#include <string_view>

// Small helpers shared by the native functions of the standard libraries.
namespace sqstd::native {

// Adds each function of the null-terminated list as a slot of the table or
// class on top of the stack, with its parameter check and its name.
void RegisterFunctions(HSQUIRRELVM v, const SQRegFunction* functions, bool intoClass);

// Adds name = value slots to the table or class on top of the stack.
void RegisterInteger(HSQUIRRELVM v, const SQChar* name, SQInteger value, bool intoClass);
void RegisterFloat(HSQUIRRELVM v, const SQChar* name, SQFloat value, bool intoClass);

// Numbers of either kind are accepted; floats are truncated (and clamped to
// the integer range) for GetInteger. False for anything else.
bool GetInteger(HSQUIRRELVM v, SQInteger idx, SQInteger& out);
bool GetFloat(HSQUIRRELVM v, SQInteger idx, SQFloat& out);

// The whole string, zero bytes included; false when idx holds no string.
bool GetString(HSQUIRRELVM v, SQInteger idx, std::string_view& out);

// Values kept in the registry table under a key of the library.
void PushRegistryValue(HSQUIRRELVM v, const SQChar* key);   // pushes null when absent
void StoreRegistryValue(HSQUIRRELVM v, const SQChar* key);  // pops the value on top

// True when idx holds an instance of the class tagged typetag (or of a class
// derived from it).
bool IsInstanceOf(HSQUIRRELVM v, SQInteger idx, SQUserPointer typetag);

// The type name of the value at idx as the machine's error texts give it
// (typeof's name, but "instance" for every instance).
std::string TypeName(HSQUIRRELVM v, SQInteger idx);

// The value at idx as the machine's error texts show it: a string as it
// is, an integer in decimal, a float with 14 significant digits, anything
// else by its type name; at most 50 characters.
std::string DescribeValue(HSQUIRRELVM v, SQInteger idx);

// Raises a script error with this text from a native function.
SQInteger Throw(HSQUIRRELVM v, const std::string& message);

// Pushes a new instance of the class kept in the registry under classKey,
// built by calling the class with the given arguments (already on the stack
// above nothing else: they are consumed). False, with nothing pushed, when
// the construction fails.
bool ConstructRegistryClass(HSQUIRRELVM v, const SQChar* classKey, SQInteger argumentCount);

} // namespace sqstd::native
