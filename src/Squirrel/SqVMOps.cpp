// Value protocol of the machine: indexing, slots, arithmetic, comparison,
// conversion to string, cloning and iteration, with their metamethods.
#include "SqFloatOrder.h"
#include "SqVM.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>

// Converts a std::string to a script string through the shared state's string maker, so the result
// is the same kind of string object as every other string value in the machine.
SQObjectPtr sqMakeString(SQVM* v, const std::string& s)
{
    return v->shared->strObj(s.data(), static_cast<SQInteger>(s.size()));
}

// A weak reference in a slot reads as the object it points at. Any other value is returned as it
// is.
static SQObjectPtr deref(const SQObjectPtr& v)
{
    if (v._type == OT_WEAKREF) return SQObjectPtr(v._unVal.pWeakRef->obj);
    return v;
}

// Builds the value text that error messages quote, for example the key in "the index '...' does
// not exist" and both sides of a failed comparison.
std::string SQVM::describeKey(const SQObjectPtr& key)
{
    // Values in messages: strings raw, numbers in full, other values by
    // their type name, each cut to 50 characters.
    std::string text;
    switch (key._type) {
    case OT_STRING: text.assign(key._unVal.pString->chars(), static_cast<size_t>(key._unVal.pString->len)); break;
    case OT_INTEGER: text = std::to_string(key._unVal.nInteger); break;
    case OT_FLOAT: {
        char buf[64];
        // %.14g keeps 14 significant digits, so 0.1 shows as "0.1" and 1e20 as "1e+20".
        std::snprintf(buf, sizeof buf, "%.14g", static_cast<double>(key._unVal.fFloat));
        text = buf;
        break;
    }
    default: text = sqTypeName(key._type); break;
    }
    if (text.size() > 50) text.resize(50);
    return text;
}

// Picks the built-in method table for a value type. Integers, floats and bools share one table,
// and so do both closure kinds.
SQTable* SQVM::defaultDelegate(SQObjectType t)
{
    const SQObjectPtr* d = nullptr;
    switch (t) {
    case OT_TABLE: d = &shared->tableDelegate; break;
    case OT_ARRAY: d = &shared->arrayDelegate; break;
    case OT_STRING: d = &shared->stringDelegate; break;
    case OT_INTEGER: case OT_FLOAT: case OT_BOOL: d = &shared->numberDelegate; break;
    case OT_CLOSURE: case OT_NATIVECLOSURE: d = &shared->closureDelegate; break;
    case OT_GENERATOR: d = &shared->generatorDelegate; break;
    case OT_THREAD: d = &shared->threadDelegate; break;
    case OT_CLASS: d = &shared->classDelegate; break;
    case OT_INSTANCE: d = &shared->instanceDelegate; break;
    case OT_WEAKREF: d = &shared->weakrefDelegate; break;
    default: return nullptr;
    }
    // A shared delegate slot that does not hold a table counts as no delegate, so callers get
    // nullptr rather than a wrong pointer.
    return d->_type == OT_TABLE ? d->_unVal.pTable : nullptr;
}

// Looks up a metamethod by its interned name. Tables and userdata search their delegate chain from
// the first delegate onward, so a table's own slot named like a metamethod is not used. Classes
// and instances read the class's fixed array, where null means none.
bool SQVM::getMetaMethod(const SQObjectPtr& self, SQMetaMethod mm, SQObjectPtr& closure)
{
    const SQObjectPtr& name = shared->metaNames[mm];
    switch (self._type) {
    case OT_TABLE:
    case OT_USERDATA: {
        SQTable* d = self._type == OT_TABLE ? self._unVal.pTable->delegate : self._unVal.pUserData->delegate;
        for (; d; d = d->delegate) {
            if (SQObjectPtr* v = d->find(name)) {
                closure = *v;
                return true;
            }
        }
        return false;
    }
    case OT_INSTANCE:
    case OT_CLASS: {
        const SQClass* c = self._type == OT_INSTANCE ? self._unVal.pInstance->klass : self._unVal.pClass;
        if (c->metaMethods[mm]._type == OT_NULL) return false;
        closure = c->metaMethods[mm];
        return true;
    }
    default: return false;
    }
}

// Calls a metamethod with self as the first argument and nargs more after it. The stack above the
// old top is cleared and top is restored whether the call returns or throws, so no temporaries
// stay referenced.
SQObjectPtr SQVM::callMeta(const SQObjectPtr& closure, const SQObjectPtr& self, int nargs, const SQObjectPtr* args)
{
    // The closure is copied first, because the reference passed in may point into the stack or a
    // table that ensureStack or the call itself can change.
    SQObjectPtr fn = closure;
    int32_t base = top;
    ensureStack(top + nargs + 1);
    push(self);
    for (int n = 0; n < nargs; ++n) push(args[n]);
    SQObjectPtr result;
    try {
        // callValue returning false means the callee tried to suspend, which a metamethod called
        // from native code cannot do.
        if (!callValue(fn, nargs + 1, base, result)) raise("cannot suspend in a metamethod");
    } catch (...) {
        clearStackRange(base, top);
        top = base;
        throw;
    }
    clearStackRange(base, top);
    top = base;
    return result;
}

// Calls the metamethod and turns a script error into a false return. lastError, apiRaiseError and
// errorNotified are put back afterwards, so a caught failure leaves no trace. Exceptions of other
// types still propagate.
bool SQVM::tryCallMeta(const SQObjectPtr& closure, const SQObjectPtr& self, int nargs, const SQObjectPtr* args,
                       SQObjectPtr& result)
{
    SQObjectPtr savedError = lastError;
    bool savedRaise = apiRaiseError;
    bool savedNotified = errorNotified;
    apiRaiseError = false; // the metamethod's own error is not reported
    bool ok = true;
    try {
        result = callMeta(closure, self, nargs, args);
    } catch (SQScriptError&) {
        ok = false;
    }
    apiRaiseError = savedRaise;
    errorNotified = savedNotified;
    lastError = savedError;
    return ok;
}

// Reads self[key]. With raw set, only the value's own storage is searched, and for instances and
// classes also the default delegate. Otherwise delegates, the default delegate and _get are tried
// in that order. Returns false when nothing answers and leaves the error to the caller.
bool SQVM::get(const SQObjectPtr& self, const SQObjectPtr& key, SQObjectPtr& dest, bool raw)
{
    switch (self._type) {
    case OT_TABLE: {
        SQTable* t = self._unVal.pTable;
        if (SQObjectPtr* v = t->find(key)) {
            dest = deref(*v);
            return true;
        }
        if (raw) return false;
        for (SQTable* d = t->delegate; d; d = d->delegate) {
            if (SQObjectPtr* v = d->find(key)) {
                dest = deref(*v);
                return true;
            }
        }
        break;
    }
    case OT_ARRAY: {
        // Arrays accept integer and float keys alike. The key goes through sqNumberToInt, and an
        // index outside 0..size-1 is a plain miss.
        if (key._type & SQOBJECT_NUMERIC) {
            SQInteger idx = sqNumberToInt(key);
            SQArray* a = self._unVal.pArray;
            if (idx >= 0 && idx < a->size()) {
                dest = deref(a->values[static_cast<size_t>(idx)]);
                return true;
            }
            return false;
        }
        break;
    }
    case OT_STRING: {
        if (key._type & SQOBJECT_NUMERIC) {
            SQInteger idx = sqNumberToInt(key);
            SQString* s = self._unVal.pString;
            if (idx >= 0 && idx < s->len) {
                // A string indexes to the byte as a signed char, so byte 0xE9 reads as -23, not
                // 233.
                dest.setInteger(static_cast<SQInteger>(static_cast<signed char>(s->chars()[idx])));
                return true;
            }
            return false;
        }
        break;
    }
    case OT_INSTANCE:
        if (self._unVal.pInstance->get(key, dest)) {
            dest = deref(dest);
            return true;
        }
        // A non-raw miss on an instance goes to getInstanceFallback and does not reach the shared
        // default-delegate code below.
        if (!raw) return getInstanceFallback(self, key, dest);
        break;
    case OT_CLASS:
        if (self._unVal.pClass->get(key, dest)) {
            dest = deref(dest);
            return true;
        }
        break;
    case OT_USERDATA:
        if (raw) return false;
        for (SQTable* d = self._unVal.pUserData->delegate; d; d = d->delegate) {
            if (SQObjectPtr* v = d->find(key)) {
                dest = deref(*v);
                return true;
            }
        }
        break;
    default: break;
    }
    // Raw reads end here for every type except instances and classes. Those two still see their
    // default delegate methods.
    if (raw && self._type != OT_INSTANCE && self._type != OT_CLASS) return false;
    if (SQTable* dd = defaultDelegate(self._type)) {
        if (SQObjectPtr* v = dd->find(key)) {
            // Values found in a default delegate are not passed through deref, unlike the value's
            // own slots.
            dest = *v;
            return true;
        }
    }
    if (raw) return false;
    if (self._type == OT_TABLE || self._type == OT_USERDATA) {
        // A script _get that throws means the key is missing: its message is
        // dropped. A native one (a host binding) keeps its own error text.
        SQObjectPtr mm;
        if (getMetaMethod(self, MT_GET, mm)) {
            if (mm._type != OT_NATIVECLOSURE) return tryCallMeta(mm, self, 1, &key, dest);
            dest = callMeta(mm, self, 1, &key);
            return true;
        }
    }
    return false;
}

// Used only for non-raw instance misses. It returns true when _get or the instance default
// delegate gives a value.
bool SQVM::getInstanceFallback(const SQObjectPtr& self, const SQObjectPtr& key, SQObjectPtr& dest)
{
    // A name the class does not declare goes to _get before the default
    // delegate, so that a catch-all _get hides the built-in methods; the
    // default delegate still answers when _get throws.
    SQTable* builtins = defaultDelegate(OT_INSTANCE);
    SQObjectPtr mm;
    if (getMetaMethod(self, MT_GET, mm)) {
        if (mm._type != OT_NATIVECLOSURE) {
            if (tryCallMeta(mm, self, 1, &key, dest)) return true;
        } else {
            // A native _get (a host binding) keeps its own error text when
            // the default delegate has nothing either.
            SQObjectPtr savedError = lastError;
            try {
                dest = callMeta(mm, self, 1, &key);
                return true;
            } catch (SQScriptError&) {
                // If the built-ins cannot answer either, the native error is rethrown unchanged.
                // Otherwise it is swallowed, lastError is restored and the built-in method is
                // returned.
                if (!builtins || !builtins->find(key)) throw;
                lastError = savedError;
            }
        }
    }
    if (SQObjectPtr* v = builtins ? builtins->find(key) : nullptr) {
        dest = *v;
        return true;
    }
    return false;
}

// Same as get with metamethods, but a miss raises "the index '<key>' does not exist".
void SQVM::getOrFail(const SQObjectPtr& self, const SQObjectPtr& key, SQObjectPtr& dest)
{
    if (get(self, key, dest)) return;
    if (self._type == OT_ARRAY && (key._type & SQOBJECT_NUMERIC)) raise("the index '" + describeKey(key) + "' does not exist");
    raise("the index '" + describeKey(key) + "' does not exist");
}

// Answers the 'in' test. For a table, it walks the table and its delegates but not the default
// delegate or _get. For an instance, it asks only the instance's own get. Every other type uses a
// raw get, so an array holds index 2 only when its size is over 2.
bool SQVM::contains(const SQObjectPtr& self, const SQObjectPtr& key)
{
    SQObjectPtr ignored;
    if (self._type != OT_TABLE) return self._type != OT_INSTANCE ? get(self, key, ignored, true)
                                                              : self._unVal.pInstance->get(key, ignored);
    for (SQTable* t = self._unVal.pTable; t; t = t->delegate) {
        if (t->find(key)) return true;
    }
    return false;
}

// Sets a table's delegate, or clears it when parent is null. It raises if child is not a table or
// parent is neither a table nor null.
void SQVM::setDelegate(const SQObjectPtr& child, const SQObjectPtr& parent)
{
    if (child._type != OT_TABLE) raise(std::string("delegating a '") + sqTypeName(child._type) + "'");
    if (parent._type != OT_TABLE && parent._type != OT_NULL)
        raise(std::string("using '") + sqTypeName(parent._type) + "' as delegate");
    SQTable* d = parent._type == OT_TABLE ? parent._unVal.pTable : nullptr;
    // The walk covers parent's whole chain. If child is already in it, linking would make a loop
    // that the delegate walks in get and set would never leave. For example, with b delegating to
    // a, a.setdelegate(b) raises.
    for (SQTable* t = d; t; t = t->delegate) {
        if (t == child._unVal.pTable) raise("delegate cycle detected");
    }
    child._unVal.pTable->setDelegate(d);
}

// Assigns to an existing slot. Returns false where the machine treats the key as missing: absent
// table keys with no delegate holding them, out-of-range array indices, any class, and non-slot
// types. Tables, instances and userdata then try _set unless raw is set.
bool SQVM::set(const SQObjectPtr& self, const SQObjectPtr& key, const SQObjectPtr& val, bool raw)
{
    switch (self._type) {
    case OT_TABLE: {
        SQTable* t = self._unVal.pTable;
        if (t->set(key, val)) return true;
        if (raw) return false;
        // Assigning to a slot that only a delegate has changes the delegate.
        for (SQTable* d = t->delegate; d; d = d->delegate) {
            if (d->set(key, val)) return true;
        }
        break;
    }
    case OT_ARRAY: {
        // A key that is no number or out of range fails like a missing key.
        if (!(key._type & SQOBJECT_NUMERIC)) return false;
        SQInteger idx = sqNumberToInt(key);
        SQArray* a = self._unVal.pArray;
        // Arrays never grow by assignment. Setting index 3 of a 3-element array returns false.
        if (idx < 0 || idx >= a->size()) return false;
        a->values[static_cast<size_t>(idx)] = val;
        return true;
    }
    case OT_INSTANCE:
        if (self._unVal.pInstance->set(key, val)) return true;
        break;
    case OT_CLASS:
        // A class's members change only through <- (before its first
        // instance): '=' through the class fails like a missing key.
        return false;
    case OT_USERDATA: break;
    default: return false; // strings, numbers and null have no slots to set
    }
    if (raw) return false;
    SQObjectPtr mm;
    if (getMetaMethod(self, MT_SET, mm)) {
        // A script _set that throws fails like a missing key; a native one
        // (a host binding) keeps its own error text.
        SQObjectPtr args[2] = {key, val};
        SQObjectPtr ignored;
        if (mm._type != OT_NATIVECLOSURE) return tryCallMeta(mm, self, 2, args, ignored);
        callMeta(mm, self, 2, args);
        return true;
    }
    return false;
}

// Implements '<-'. Tables create or overwrite the key directly. Classes take isStatic. Instances
// only accept keys they already have, and any other type raises.
void SQVM::newSlot(const SQObjectPtr& self, const SQObjectPtr& key, const SQObjectPtr& val, bool isStatic, bool raw)
{
    if (key._type == OT_NULL) raise("null cannot be used as index");
    switch (self._type) {
    case OT_TABLE: {
        SQTable* t = self._unVal.pTable;
        // _newslot is consulted only for a key the table does not hold yet. An existing key is
        // overwritten in place without the metamethod.
        if (!raw && !t->find(key)) {
            SQObjectPtr mm;
            if (getMetaMethod(self, MT_NEWSLOT, mm)) {
                SQObjectPtr args[2] = {key, val};
                callMeta(mm, self, 2, args);
                return;
            }
        }
        t->newSlot(key, val);
        return;
    }
    case OT_CLASS:
        if (!self._unVal.pClass->newSlot(key, val, isStatic))
            raise("trying to modify a class that has already been instantiated");
        return;
    case OT_INSTANCE:
        if (self._unVal.pInstance->set(key, val)) return;
        raise("class instances do not support the new slot operator");
    default: raise("indexing " + std::string(sqTypeName(self._type)) + " with " + sqTypeName(key._type));
    }
}

// Implements delete. A _delslot metamethod takes priority and supplies the result. Without one,
// only plain tables can lose a slot. Instances and userdata raise, and every other type has
// already raised at the top.
bool SQVM::deleteSlot(const SQObjectPtr& self, const SQObjectPtr& key, SQObjectPtr& out, bool raw)
{
    if (self._type != OT_TABLE && self._type != OT_INSTANCE && self._type != OT_USERDATA)
        raise(std::string("attempt to delete a slot from a ") + sqTypeName(self._type));
    SQObjectPtr mm;
    if (!raw && getMetaMethod(self, MT_DELSLOT, mm)) {
        out = callMeta(mm, self, 1, &key);
        return true;
    }
    if (self._type != OT_TABLE) raise(std::string("cannot delete a slot from ") + sqTypeName(self._type));
    SQTable* t = self._unVal.pTable;
    SQObjectPtr* v = t->find(key);
    // A missing key gives false, so the caller can report it. A raw delete of a missing key
    // succeeds and yields null.
    if (!v) {
        if (raw) {
            out.setNull();
            return true;
        }
        return false;
    }
    out = *v;
    t->remove(key);
    return true;
}

// Used only after both operands are known numeric, so anything that is not an integer is read as a
// float.
static SQFloat toFloat(const SQObject& o)
{
    return o._type == OT_INTEGER ? static_cast<SQFloat>(o._unVal.nInteger) : o._unVal.fFloat;
}

// Applies + - * / %. Two integers stay integers with wrapping add, subtract and multiply. A float
// on either side makes both floats, so 3 + 0.5 gives 3.5. A string on either side of '+' joins
// both as text. Otherwise only the left operand's metamethod is tried, so 1 + obj raises even when
// obj has _add.
SQObjectPtr SQVM::arith(int op, const SQObjectPtr& aIn, const SQObjectPtr& bIn)
{
    SQObjectPtr a = aIn, b = bIn;
    if ((a._type & SQOBJECT_NUMERIC) && (b._type & SQOBJECT_NUMERIC)) {
        if (a._type == OT_INTEGER && b._type == OT_INTEGER) {
            SQInteger x = a._unVal.nInteger, y = b._unVal.nInteger;
            switch (op) {
            case '+': return SQObjectPtr(wrapAdd(x, y));
            case '-': return SQObjectPtr(wrapSub(x, y));
            case '*': return SQObjectPtr(wrapMul(x, y));
            case '/':
                if (y == 0) raise("division by zero");
                // Dividing by -1 becomes a wrapping negation, because the smallest integer divided
                // by -1 overflows in C++. Other cases truncate toward zero, so -7 / 2 gives -3.
                if (y == -1) return SQObjectPtr(wrapNeg(x));
                return SQObjectPtr(x / y);
            case '%':
                if (y == 0) raise("modulo by zero");
                // x % -1 is always 0, and computing it directly can overflow for the smallest
                // integer. Otherwise the sign follows x, so -7 % 2 gives -1.
                if (y == -1) return SQObjectPtr(static_cast<SQInteger>(0));
                return SQObjectPtr(x % y);
            }
        }
        SQFloat x = toFloat(a), y = toFloat(b);
        switch (op) {
        case '+': return SQObjectPtr(x + y);
        case '-': return SQObjectPtr(x - y);
        case '*': return SQObjectPtr(x * y);
        // Float division and modulo do not raise on zero. They give whatever the floating-point
        // operation produces.
        case '/': return SQObjectPtr(x / y);
        case '%': return SQObjectPtr(std::fmod(x, y));
        }
    }
    if (op == '+' && (a._type == OT_STRING || b._type == OT_STRING)) {
        SQObjectPtr sa = toString(a);
        SQObjectPtr sb = toString(b);
        SQString* x = sa._unVal.pString;
        SQString* y = sb._unVal.pString;
        // The lengths are summed in 64 bits so the check itself cannot overflow. The joined text
        // is limited to 2^28 bytes.
        if (static_cast<int64_t>(x->len) + y->len > (1 << 28)) raise("string too long");
        // Joined in a buffer the VM keeps, so that building a string piece
        // by piece does not allocate a temporary for every piece.
        joinBuffer.assign(x->chars(), static_cast<size_t>(x->len));
        joinBuffer.append(y->chars(), static_cast<size_t>(y->len));
        return sqMakeString(this, joinBuffer);
    }
    if (a._type == OT_TABLE || a._type == OT_INSTANCE || a._type == OT_USERDATA) {
        // Any operator character not handled above maps to the _modulo metamethod.
        SQMetaMethod mm = op == '+' ? MT_ADD : op == '-' ? MT_SUB : op == '*' ? MT_MUL : op == '/' ? MT_DIV : MT_MODULO;
        SQObjectPtr closure;
        if (getMetaMethod(a, mm, closure)) return callMeta(closure, a, 1, &b);
    }
    raise(std::string("arith op ") + static_cast<char>(op) + " on between '" + sqTypeName(a._type) + "' and '" +
          sqTypeName(b._type) + "'");
}

// Bitwise operators accept only integers, and both operands are reduced to their low 32 bits. For
// 'l' and the default unsigned right shift, only the low 5 bits of the shift count are used, so
// shifting by 33 shifts by 1.
SQObjectPtr SQVM::bitwise(int op, const SQObjectPtr& a, const SQObjectPtr& b)
{
    if (a._type != OT_INTEGER || b._type != OT_INTEGER)
        raise(std::string("bitwise op between '") + sqTypeName(a._type) + "' and '" + sqTypeName(b._type) + "'");
    uint32_t x = static_cast<uint32_t>(a._unVal.nInteger);
    uint32_t y = static_cast<uint32_t>(b._unVal.nInteger);
    uint32_t s = y & 31u;
    switch (op) {
    case '&': return SQObjectPtr(static_cast<SQInteger>(x & y));
    case '|': return SQObjectPtr(static_cast<SQInteger>(x | y));
    case '^': return SQObjectPtr(static_cast<SQInteger>(x ^ y));
    case 'l': return SQObjectPtr(static_cast<SQInteger>(x << s));
    // 'r' shifts the original signed value, so the sign is kept: -8 >> 1 gives -4. The default
    // case shifts the unsigned copy and fills with zeros.
    case 'r': return SQObjectPtr(static_cast<SQInteger>(a._unVal.nInteger >> s));
    default: return SQObjectPtr(static_cast<SQInteger>(x >> s));
    }
}

// Unary minus. Integers wrap, so the smallest integer negates to itself. Tables, instances and
// userdata can answer through _unm, and anything else raises.
SQObjectPtr SQVM::negate(const SQObjectPtr& o)
{
    if (o._type == OT_INTEGER) return SQObjectPtr(wrapNeg(o._unVal.nInteger));
    if (o._type == OT_FLOAT) return SQObjectPtr(-o._unVal.fFloat);
    if (o._type == OT_TABLE || o._type == OT_INSTANCE || o._type == OT_USERDATA) {
        SQObjectPtr mm;
        if (getMetaMethod(o, MT_UNM, mm)) return callMeta(mm, o, 0, nullptr);
    }
    raise(std::string("attempt to negate a ") + sqTypeName(o._type));
}

// Three-way comparison returning -1, 0 or 1. Numbers compare by value, with mixed integer and
// float pairs handled by sqCompareFloats. Other values must share a type, except that null sorts
// first.
SQInteger SQVM::compare(const SQObjectPtr& a, const SQObjectPtr& b)
{
    if ((a._type & SQOBJECT_NUMERIC) && (b._type & SQOBJECT_NUMERIC)) {
        if (a._type == OT_INTEGER && b._type == OT_INTEGER)
            return a._unVal.nInteger < b._unVal.nInteger ? -1 : (a._unVal.nInteger > b._unVal.nInteger ? 1 : 0);
        return sqCompareFloats(toFloat(a), toFloat(b));
    }
    if (a._type != b._type) {
        // null orders before any value of another type; nothing else mixes.
        if (a._type == OT_NULL) return -1;
        if (b._type == OT_NULL) return 1;
        raise("comparsion between '" + describeKey(a) + "' and '" + describeKey(b) + "'");
    }
    if (a._type == OT_STRING) {
        // Strings are ordered by strcmp, so "abc" against "abd" gives -1, and comparison stops at
        // the first zero byte.
        int r = std::strcmp(a._unVal.pString->chars(), b._unVal.pString->chars());
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    if (a._type == OT_TABLE || a._type == OT_INSTANCE || a._type == OT_USERDATA) {
        // _cmp answers for two values of its own type; a throwing _cmp is
        // ignored and the values are ordered by identity.
        SQObjectPtr mm, r;
        if (getMetaMethod(a, MT_CMP, mm) && tryCallMeta(mm, a, 1, &b, r)) {
            // A _cmp result that is not an integer raises. Any integer is reduced to its sign, so
            // 42 becomes 1.
            if (r._type != OT_INTEGER) raise("comparsion between '" + describeKey(a) + "' and '" + describeKey(b) + "'");
            return r._unVal.nInteger < 0 ? -1 : (r._unVal.nInteger > 0 ? 1 : 0);
        }
    }
    if (a._type == OT_BOOL || a._type == OT_NULL)
        return a._unVal.nInteger < b._unVal.nInteger ? -1 : (a._unVal.nInteger > b._unVal.nInteger ? 1 : 0);
    // std::less gives a total order on pointers, so unrelated objects still sort consistently by
    // address.
    std::less<const void*> before;
    if (before(a._unVal.pUserPointer, b._unVal.pUserPointer)) return -1;
    return before(b._unVal.pUserPointer, a._unVal.pUserPointer) ? 1 : 0;
}

// Equality of the same type is by value for floats, integers and bools, any two nulls are equal,
// and all other types compare by identity. Integers and floats compare across types as floats, so
// 1 == 1.0 holds.
bool SQVM::equals(const SQObjectPtr& a, const SQObjectPtr& b)
{
    if (a._type == b._type) {
        if (a._type == OT_FLOAT) return sqFloatsEqual(a._unVal.fFloat, b._unVal.fFloat);
        if (a._type == OT_INTEGER || a._type == OT_BOOL) return a._unVal.nInteger == b._unVal.nInteger;
        return a._unVal.pUserPointer == b._unVal.pUserPointer || a._type == OT_NULL;
    }
    if ((a._type & SQOBJECT_NUMERIC) && (b._type & SQOBJECT_NUMERIC)) return toFloat(a) == toFloat(b);
    return false;
}

static std::string pointerText(const char* type, const void* p)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%s : 0x%p)", type, p);
    return buf;
}

// Builds the text of an integer. The magnitude is taken in unsigned arithmetic so that the most
// negative value has a positive counterpart. For -120, the digits 0, 2 and 1 are written from the
// end backwards, then '-', giving "-120". The 16-byte buffer fits all ten digits of a 32-bit
// magnitude plus the sign.
SQObjectPtr SQVM::integerText(SQInteger n)
{
    // Decimal digits written backwards, as printf's "%d" prints them.
    char buf[16];
    char* end = buf + sizeof buf;
    char* p = end;
    uint32_t magnitude = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (n < 0) *--p = '-';
    return shared->strObj(p, static_cast<SQInteger>(end - p));
}

SQObjectPtr SQVM::toString(const SQObjectPtr& o)
{
    char buf[64];
    switch (o._type) {
    case OT_STRING: return o;
    case OT_INTEGER: return integerText(o._unVal.nInteger);
    // %g keeps six significant digits, so 3.14159265 prints as "3.14159".
    case OT_FLOAT: std::snprintf(buf, sizeof buf, "%g", static_cast<double>(o._unVal.fFloat)); return sqMakeString(this, buf);
    case OT_BOOL: return sqMakeString(this, o._unVal.nInteger ? "true" : "false");
    case OT_NULL: return sqMakeString(this, "(null : 0x(nil))");
    case OT_TABLE:
    case OT_INSTANCE:
    case OT_USERDATA: {
        // A _tostring that throws or gives no string leaves the default form.
        SQObjectPtr mm, r;
        if (getMetaMethod(o, MT_TOSTRING, mm) && tryCallMeta(mm, o, 0, nullptr, r) && r._type == OT_STRING) return r;
        break;
    }
    default: break;
    }
    // Closures, arrays, classes and the like, as well as objects whose _tostring failed, print as
    // their type name and address in parentheses.
    return sqMakeString(this, pointerText(sqTypeName(o._type), o._unVal.pUserPointer));
}

// Gives the type name, unless a table, instance or userdata has a _typeof metamethod, whose result
// is returned even if it is not a string.
SQObjectPtr SQVM::typeOf(const SQObjectPtr& o)
{
    if (o._type == OT_TABLE || o._type == OT_INSTANCE || o._type == OT_USERDATA) {
        SQObjectPtr mm;
        if (getMetaMethod(o, MT_TYPEOF, mm)) return callMeta(mm, o, 0, nullptr);
    }
    return sqMakeString(this, sqTypeName(o._type));
}

// Makes a shallow copy. The copy's slots refer to the same values as the original's. Only tables,
// arrays and instances can be cloned.
SQObjectPtr SQVM::cloneValue(const SQObjectPtr& o)
{
    SQObjectPtr result;
    switch (o._type) {
    case OT_TABLE: result = SQObjectPtr(OT_TABLE, o._unVal.pTable->clone()); break;
    case OT_ARRAY: {
        SQArray* a = SQArray::create(shared, 0);
        result = SQObjectPtr(OT_ARRAY, a);
        // The array copy returns at once, so _cloned is never looked up for arrays.
        a->values = o._unVal.pArray->values;
        return result;
    }
    case OT_INSTANCE: result = SQObjectPtr(OT_INSTANCE, o._unVal.pInstance->clone()); break;
    default: raise(std::string("cloning a ") + sqTypeName(o._type));
    }
    SQObjectPtr mm;
    // _cloned runs on the new object with the original as its argument. Its metamethod is looked
    // up on the copy, that is, through the copied delegate or class.
    if (getMetaMethod(result, MT_CLONED, mm)) callMeta(mm, result, 1, &o);
    return result;
}

// Creates a class. A base that is not a class means no base at all. When the base defines
// _inherited, it runs with the new class as self and the attributes as argument, after the
// attributes are stored.
SQObjectPtr SQVM::createClass(const SQObjectPtr& base, const SQObjectPtr& attrs)
{
    SQClass* b = base._type == OT_CLASS ? base._unVal.pClass : nullptr;
    SQObjectPtr cls(OT_CLASS, new SQClass(shared, b));
    cls._unVal.pClass->attributes = attrs;
    if (b) {
        SQObjectPtr mm = b->metaMethods[MT_INHERITED];
        if (mm._type != OT_NULL) callMeta(mm, cls, 1, &attrs);
    }
    return cls;
}

// Advances a foreach loop by one step. Register a+1 keeps the iterator state, a+2 receives the key
// and a+3 the value, and the return is false when the loop ends. Registers are reached through
// absA indices rather than R, because metamethods and generator resumes can reallocate the stack.
bool SQVM::foreachStep(SQObjectPtr* R, int a, int containerReg)
{
    int32_t absA = static_cast<int32_t>(R - stack.data()) + a;
    auto slot = [&](int n) -> SQObjectPtr& { return stack[static_cast<size_t>(absA + n)]; };
    SQObjectPtr container = R[containerReg];
    SQObjectPtr state = slot(1);
    switch (container._type) {
    // The iterator of an array or a string is the position after the current
    // item, as the error printout's LOCALS show it.
    case OT_ARRAY: {
        // A null state starts at index 0. For a 3-element array, the states go 1, 2, 3, and on the
        // call with state 3 the loop ends.
        SQInteger idx = state._type == OT_INTEGER ? state._unVal.nInteger : 0;
        SQArray* arr = container._unVal.pArray;
        if (idx < 0 || idx >= arr->size()) return false;
        slot(1).setInteger(idx + 1);
        slot(2).setInteger(idx);
        // The key's release (of what the loop's body left there) may have run
        // a release hook whose script code shrank the array.
        if (registersMayHaveMoved && idx >= arr->size()) [[unlikely]] return false;
        slot(3) = deref(arr->values[static_cast<size_t>(idx)]);
        return true;
    }
    case OT_TABLE: {
        SQInteger pos = state._type == OT_INTEGER ? state._unVal.nInteger : 0;
        SQTable* t = container._unVal.pTable;
        // next(pos) yields the index of the next entry to visit, or a negative number at the end.
        // Storing n+1 makes the following search start after this entry.
        int32_t n = t->next(pos);
        if (n < 0) return false;
        slot(1).setInteger(n + 1);
        SQObjectPtr key, val;
        t->entryAt(n, key, val);
        slot(2) = std::move(key);
        slot(3) = deref(val);
        return true;
    }
    case OT_CLASS: {
        SQInteger pos = state._type == OT_INTEGER ? state._unVal.nInteger : 0;
        SQClass* c = container._unVal.pClass;
        int32_t n = c->members->next(pos);
        if (n < 0) return false;
        slot(1).setInteger(n + 1);
        SQObjectPtr key, val;
        c->members->entryAt(n, key, val);
        // The stored entry is replaced by what the class's own get reports for that key, which is
        // the member value the loop body should see.
        c->get(key, val);
        slot(2) = key;
        slot(3) = val;
        return true;
    }
    case OT_STRING: {
        SQInteger idx = state._type == OT_INTEGER ? state._unVal.nInteger : 0;
        SQString* s = container._unVal.pString;
        if (idx < 0 || idx >= s->len) return false;
        slot(1).setInteger(idx + 1);
        slot(2).setInteger(idx);
        slot(3).setInteger(static_cast<signed char>(s->chars()[idx]));
        return true;
    }
    case OT_INSTANCE:
    case OT_USERDATA: {
        SQObjectPtr mm;
        if (getMetaMethod(container, MT_NEXTI, mm)) {
            // The previous key is passed to _nexti, or null on the first step. Setting state to 1
            // afterwards marks later steps as not first. A null key from _nexti ends the loop.
            SQObjectPtr prev = slot(2);
            if (state.isNull()) prev.setNull();
            SQObjectPtr key;
            if (!tryCallMeta(mm, container, 1, &prev, key)) raise("_nexti failed");
            if (key.isNull()) return false;
            SQObjectPtr val;
            // The value is read with full get semantics, so a key that _nexti invents but get
            // cannot find raises inside the loop.
            getOrFail(container, key, val);
            slot(1).setInteger(1);
            slot(2) = key;
            slot(3) = val;
            return true;
        }
        // Without a working _nexti an instance or userdata cannot be walked.
        raise("_nexti failed");
    }
    case OT_GENERATOR: {
        SQGenerator* g = container._unVal.pGenerator;
        if (g->state == SQGenerator::Dead) return false;
        // Generator steps are numbered 0, 1, 2 from the state. A generator that dies during this
        // resume ends the loop without producing a value.
        SQInteger idx = state._type == OT_INTEGER ? state._unVal.nInteger + 1 : 0;
        SQObjectPtr val;
        resumeGenerator(g, val);
        if (g->state == SQGenerator::Dead) return false;
        slot(1).setInteger(idx);
        slot(2).setInteger(idx);
        slot(3) = val;
        return true;
    }
    default: break;
    }
    raise(std::string("cannot iterate ") + sqTypeName(container._type));
}

// Reports every object this VM holds to the visitor. That covers the stack, frame closures,
// generators run by frames, varargs, the root table, the last error and the suspend value.
void SQVM::visitRefs(void (*visit)(SQObject&, void*), void* ctx)
{
    for (SQObjectPtr& v : stack) visit(v, ctx);
    for (SQCallFrame& f : frames) {
        if (!f.borrowedClosure) visit(f.closure, ctx); // a borrowed one is counted in its register
        if (f.generator) {
            // A frame holds its generator as a bare pointer, so a temporary object is built to
            // report it without changing its reference count.
            SQObject g;
            g._type = OT_GENERATOR;
            g._unVal.pGenerator = f.generator;
            visit(g, ctx);
        }
    }
    for (SQObjectPtr& v : vargs) visit(v, ctx);
    visit(rootTable, ctx);
    visit(lastError, ctx);
    visit(suspendValue, ctx);
}

// Returns the VM to idle with nothing referenced. Running generators are ended first, while the
// frames that drive them still exist.
void SQVM::clearRefs()
{
    endGeneratorsRunning();
    // Frame slots not in use count no tail calls.
    for (SQCallFrame& f : frames) f.hookedTailCalls = 0;
    frames.clear();
    traps.clear();
    // The old varargs and stack move into locals, so their values are released only when this
    // function returns, after the VM's fields are already reset.
    std::vector<SQObjectPtr> a, b;
    a.swap(vargs);
    b.swap(stack);
    stack.resize(16);
    top = 0;
    stackBase = 0;
    rootTable.setNull();
    lastError.setNull();
    suspendValue.setNull();
    vmState = SQ_VMSTATE_IDLE;
}
