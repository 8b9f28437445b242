/*
 * Glue between native code and the Squirrel stack: registering functions and constants into the
 * object just below the pushed key and value, reading numbers and strings with coercion between
 * integer and float, keeping values in the registry table under string keys, and naming values for
 * error texts. Each helper leaves the stack as it found it apart from its stated result:
 * PushRegistryValue adds exactly one value, StoreRegistryValue consumes the one on top, and
 * ConstructRegistryClass replaces its arguments with the new instance or, on failure, drops them.
 */
#include "NativeHelpers.h"

#include <mrl/FloatToInteger.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace sqstd::native {

namespace {

void NewSlot(HSQUIRRELVM v, bool intoClass)
{
    // The target sits at -3 under the key and value; a class takes a non-static member through
    // sq_newslot, while a table or other object uses sq_createslot.
    if (intoClass)
        sq_newslot(v, -3, SQFalse);
    else
        sq_createslot(v, -3);
}

} // namespace

void RegisterFunctions(HSQUIRRELVM v, const SQRegFunction* functions, bool intoClass)
{
    // The array ends at the first entry whose name is null.
    for (const SQRegFunction* f = functions; f->name; ++f) {
        sq_pushstring(v, f->name, -1);
        sq_newclosure(v, f->f, 0);
        // Parameter checking is set only when a count or a type mask is given.
        if (f->nparamscheck != 0 || f->typemask)
            sq_setparamscheck(v, f->nparamscheck, f->typemask);
        sq_setnativeclosurename(v, -1, f->name);
        NewSlot(v, intoClass);
    }
}

void RegisterInteger(HSQUIRRELVM v, const SQChar* name, SQInteger value, bool intoClass)
{
    sq_pushstring(v, name, -1);
    sq_pushinteger(v, value);
    NewSlot(v, intoClass);
}

void RegisterFloat(HSQUIRRELVM v, const SQChar* name, SQFloat value, bool intoClass)
{
    sq_pushstring(v, name, -1);
    sq_pushfloat(v, value);
    NewSlot(v, intoClass);
}

bool GetInteger(HSQUIRRELVM v, SQInteger idx, SQInteger& out)
{
    switch (sq_gettype(v, idx)) {
    case OT_INTEGER:
        return SQ_SUCCEEDED(sq_getinteger(v, idx, &out));
    case OT_FLOAT: {
        SQFloat f = 0;
        if (SQ_FAILED(sq_getfloat(v, idx, &f)))
            return false;
        // A float is accepted where an integer is asked for, converted with mrl::FloatToInteger.
        out = mrl::FloatToInteger<SQInteger>(f);
        return true;
    }
    default:
        return false;
    }
}

bool GetFloat(HSQUIRRELVM v, SQInteger idx, SQFloat& out)
{
    switch (sq_gettype(v, idx)) {
    case OT_FLOAT:
        return SQ_SUCCEEDED(sq_getfloat(v, idx, &out));
    case OT_INTEGER: {
        SQInteger i = 0;
        if (SQ_FAILED(sq_getinteger(v, idx, &i)))
            return false;
        out = static_cast<SQFloat>(i);
        return true;
    }
    default:
        return false;
    }
}

bool GetString(HSQUIRRELVM v, SQInteger idx, std::string_view& out)
{
    if (sq_gettype(v, idx) != OT_STRING)
        return false;
    const SQChar* text = nullptr;
    if (SQ_FAILED(sq_getstring(v, idx, &text)) || !text)
        return false;
    const SQInteger size = sq_getsize(v, idx);
    // A negative size is taken as an empty string.
    out = std::string_view(text, size > 0 ? static_cast<size_t>(size) : 0);
    return true;
}

void PushRegistryValue(HSQUIRRELVM v, const SQChar* key)
{
    sq_pushregistrytable(v);
    sq_pushstring(v, key, -1);
    // A missing key pushes null instead, so exactly one value sits above the registry table, which
    // sq_remove then takes out from under it.
    if (SQ_FAILED(sq_rawget(v, -2)))
        sq_pushnull(v);
    sq_remove(v, -2);
}

void StoreRegistryValue(HSQUIRRELVM v, const SQChar* key)
{
    sq_pushregistrytable(v);
    sq_pushstring(v, key, -1);
    // The caller's value, now at -3, is copied to the top to become the slot's value; the final
    // pop removes the registry table and that original.
    sq_push(v, -3);
    sq_createslot(v, -3);
    sq_pop(v, 2);
}

bool IsInstanceOf(HSQUIRRELVM v, SQInteger idx, SQUserPointer typetag)
{
    SQUserPointer up = nullptr;
    return sq_gettype(v, idx) == OT_INSTANCE && SQ_SUCCEEDED(sq_getinstanceup(v, idx, &up, typetag));
}

std::string TypeName(HSQUIRRELVM v, SQInteger idx)
{
    // Instances get a fixed name instead of going through sq_typeof.
    if (sq_gettype(v, idx) == OT_INSTANCE)
        return "instance";
    std::string name = "unknown";
    if (SQ_SUCCEEDED(sq_typeof(v, idx))) {
        std::string_view text;
        if (GetString(v, -1, text))
            name = text;
        sq_pop(v, 1);
    }
    return name;
}

std::string DescribeValue(HSQUIRRELVM v, SQInteger idx)
{
    constexpr size_t MaxLength = 50;
    std::string text;
    switch (sq_gettype(v, idx)) {
    case OT_STRING: {
        std::string_view view;
        GetString(v, idx, view);
        text = view;
        break;
    }
    case OT_INTEGER: {
        SQInteger i = 0;
        sq_getinteger(v, idx, &i);
        text = std::to_string(i);
        break;
    }
    case OT_FLOAT: {
        SQFloat f = 0;
        sq_getfloat(v, idx, &f);
        char buffer[64];
        // Fourteen significant digits with %g keep short floats short, for example 0.5 prints as
        // "0.5".
        std::snprintf(buffer, sizeof buffer, "%.14g", static_cast<double>(f));
        text = buffer;
        break;
    }
    default:
        text = TypeName(v, idx);
        break;
    }
    // The text is cut to 50 bytes so long strings do not swamp an error message.
    if (text.size() > MaxLength)
        text.resize(MaxLength);
    return text;
}

SQInteger Throw(HSQUIRRELVM v, const std::string& message)
{
    return sq_throwerror(v, message.c_str());
}

bool ConstructRegistryClass(HSQUIRRELVM v, const SQChar* classKey, SQInteger argumentCount)
{
    // top is the stack height below the arguments, and both failure paths restore it, dropping the
    // arguments as well.
    const SQInteger top = sq_gettop(v) - argumentCount;
    PushRegistryValue(v, classKey);
    if (sq_gettype(v, -1) != OT_CLASS) {
        sq_settop(v, top);
        return false;
    }
    // class, then 'this' and the arguments above it
    const SQInteger classIndex = sq_gettop(v);
    // The root table is the 'this' of the constructor call, followed by copies of the arguments.
    sq_pushroottable(v);
    for (SQInteger i = 0; i < argumentCount; ++i)
        sq_push(v, top + 1 + i);
    // The call takes the arguments plus 'this' and pushes the new instance above the class.
    if (SQ_FAILED(sq_call(v, argumentCount + 1, SQTrue, SQFalse))) {
        sq_settop(v, top);
        return false;
    }
    // After the class and the original arguments are removed, the instance is the only value left
    // above top.
    sq_remove(v, classIndex);                 // the class
    for (SQInteger i = 0; i < argumentCount; ++i)
        sq_remove(v, top + 1);                // the original arguments
    return true;
}

} // namespace sqstd::native
