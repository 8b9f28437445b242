// Built-in functions of the root table and the default delegates of each type.
#include "SqVM.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Outside the anonymous namespace: the interpreter recognises it to append
// without a native call.
SQInteger sqArrayAppend(HSQUIRRELVM v)
{
    // Reads the receiver and the value straight from the frame: the array sits at the stack base,
    // in the slot of this, and the value to append in the slot after it.
    SQArray* a = v->stack[static_cast<size_t>(v->stackBase)]._unVal.pArray;
    // The size is checked before pushing, so an array already holding kSqMaxArraySize elements is
    // left unchanged and the call raises the error instead of growing past the limit.
    if (!a->canGrow()) return sq_throwerror(v, kSqArrayTooBig);
    a->values.push_back(v->stack[static_cast<size_t>(v->stackBase + 1)]);
    return 0;
}

namespace {

// Index 1 is the receiver (this) and 2 the first script argument; negative indexes count from the
// top, as getstackinfos uses -1 for the value sq_getlocal just pushed.
SQObjectPtr& arg(HSQUIRRELVM v, SQInteger n) { return v->at(n); }
// The count includes this, so a script call f(x) gives 2.
SQInteger nargs(HSQUIRRELVM v) { return sq_gettop(v); }

// Returns 1 so a native function can end with return pushValue(...) to hand back exactly one
// result.
SQInteger pushValue(HSQUIRRELVM v, const SQObjectPtr& o)
{
    v->push(o);
    return 1;
}

// Runs machine code from a native function, turning script errors into SQ_ERROR.
template <typename F>
SQInteger protect(HSQUIRRELVM v, F&& body)
{
    // A SQScriptError has already set the VM's error, so only SQ_ERROR is returned; bad_alloc and
    // length_error, which a vector throws when growing past what it can hold, both become an "out
    // of memory" script error.
    try {
        return body();
    } catch (SQScriptError&) {
        return SQ_ERROR;
    } catch (std::bad_alloc&) {
        return sq_throwerror(v, "out of memory");
    } catch (std::length_error&) {
        return sq_throwerror(v, "out of memory");
    }
}

// ------------------------------------------------------------ global symbols

SQInteger base_print(HSQUIRRELVM v)
{
    // Converting to a string can raise a script error, which protect turns into SQ_ERROR. The text
    // goes through "%s" so any percent signs in it are printed as they are, and nothing is printed
    // when no print function is set.
    return protect(v, [&]() -> SQInteger {
        SQObjectPtr s = v->toString(arg(v, 2));
        if (v->shared->printFunc) v->shared->printFunc(v, "%s", s._unVal.pString->chars());
        return 0;
    });
}

SQInteger base_assert(HSQUIRRELVM v)
{
    // Whatever isFalse reports as false fails the assertion; any other value passes and nothing is
    // pushed.
    if (v->isFalse(arg(v, 2))) return sq_throwerror(v, "assertion failed");
    return 0;
}

SQInteger base_array(HSQUIRRELVM v)
{
    SQInteger size;
    // A size that is not an integer or is negative is refused before any allocation.
    if (SQ_FAILED(sq_getinteger(v, 2, &size)) || size < 0) return sq_throwerror(v, "invalid size");
    // The limit is checked before allocating, so array(1 << 25) fails without reserving memory for
    // 33 million slots.
    if (size > kSqMaxArraySize) return sq_throwerror(v, kSqArrayTooBig);
    return protect(v, [&]() -> SQInteger {
        // The array starts empty and is owned by o before its storage grows, so an allocation
        // failure in assign leaves a reachable, valid object for protect to report on.
        SQArray* a = SQArray::create(v->shared, 0);
        SQObjectPtr o(OT_ARRAY, a);
        SQObjectPtr fill;
        // Without a fill argument every element is null: array(3) gives [null, null, null],
        // array(2, 0) gives [0, 0].
        if (nargs(v) > 2) fill = arg(v, 3);
        a->values.assign(static_cast<size_t>(size), fill);
        return pushValue(v, o);
    });
}

SQInteger base_seterrorhandler(HSQUIRRELVM v)
{
    // Stored in the shared state, so the handler applies to every thread that shares it.
    v->shared->errorHandler = arg(v, 2);
    return 0;
}

SQInteger base_setdebughook(HSQUIRRELVM v)
{
    v->shared->setDebugHook(arg(v, 2));
    return 0;
}

SQInteger base_enabledebuginfo(HSQUIRRELVM v)
{
    // Any value isFalse rejects turns debug info off; every other value turns it on.
    v->shared->debugInfo = !v->isFalse(arg(v, 2));
    return 0;
}

SQInteger base_getroottable(HSQUIRRELVM v) { return pushValue(v, v->rootTable); }

SQInteger base_setroottable(HSQUIRRELVM v)
{
    // The previous root is kept so it can be returned; the new one must be a table or null.
    SQObjectPtr old = v->rootTable;
    if (arg(v, 2)._type != OT_TABLE && arg(v, 2)._type != OT_NULL) return sq_throwerror(v, "wrong type");
    v->rootTable = arg(v, 2);
    return pushValue(v, old);
}

SQInteger base_getconsttable(HSQUIRRELVM v) { return pushValue(v, v->shared->constTable); }

SQInteger base_setconsttable(HSQUIRRELVM v)
{
    SQObjectPtr old = v->shared->constTable;
    // Unlike setroottable, null is refused here: the const table must stay a table.
    if (arg(v, 2)._type != OT_TABLE) return sq_throwerror(v, "wrong type");
    v->shared->constTable = arg(v, 2);
    return pushValue(v, old);
}

SQInteger base_compilestring(HSQUIRRELVM v)
{
    const SQChar* src;
    if (SQ_FAILED(sq_getstring(v, 2, &src))) return sq_throwerror(v, "string expected");
    // Without a second argument the compiled code is named "unnamedbuffer" in error messages and
    // stack infos.
    const SQChar* name = "unnamedbuffer";
    if (nargs(v) > 2) sq_getstring(v, 3, &name);
    // On success the compiled closure is left on the stack and returned as the one result; on
    // failure the compile error is passed on as SQ_ERROR.
    if (SQ_FAILED(sq_compilebuffer(v, src, sq_getsize(v, 2), name, SQFalse))) return SQ_ERROR;
    return 1;
}

SQInteger base_collectgarbage(HSQUIRRELVM v)
{
    // Returns the number collect reports as a script integer.
    sq_pushinteger(v, v->shared->collect());
    return 1;
}

// The name comes from the value's type tag, so every type yields a string and nothing can fail.
SQInteger base_type(HSQUIRRELVM v) { return pushValue(v, sqMakeString(v, sqTypeName(arg(v, 2)._type))); }

SQInteger base_getstackinfos(HSQUIRRELVM v)
{
    SQInteger level;
    // Level 0 is this native itself, 1 its caller; a level beyond the call stack gives null rather
    // than an error.
    if (SQ_FAILED(sq_getinteger(v, 2, &level))) return sq_throwerror(v, "integer expected");
    // Level 0 is this function itself, 1 the function that called it.
    SQStackInfos si;
    if (SQ_FAILED(sq_stackinfos(v, level, &si))) {
        sq_pushnull(v);
        return 1;
    }
    return protect(v, [&]() -> SQInteger {
        // The result table is owned by result before the other strings and tables are made, so
        // they all hang off a live object.
        SQTable* t = SQTable::create(v->shared);
        SQObjectPtr result(OT_TABLE, t);
        t->newSlot(sqMakeString(v, "func"), sqMakeString(v, si.funcname));
        t->newSlot(sqMakeString(v, "src"), sqMakeString(v, si.source));
        t->newSlot(sqMakeString(v, "line"), SQObjectPtr(si.line));
        SQTable* locals = SQTable::create(v->shared);
        SQObjectPtr localsObj(OT_TABLE, locals);
        // Walks the locals by index until sq_getlocal returns null; each call pushes the local's
        // value, which is read at -1 and popped so the stack is balanced after the loop.
        for (SQUnsignedInteger seq = 0;; ++seq) {
            const SQChar* name = sq_getlocal(v, static_cast<SQUnsignedInteger>(level), seq);
            if (!name) break;
            locals->newSlot(sqMakeString(v, name), arg(v, -1));
            v->pop(1);
        }
        t->newSlot(sqMakeString(v, "locals"), localsObj);
        return pushValue(v, result);
    });
}

SQInteger base_newthread(HSQUIRRELVM v)
{
    // Only script or native closures can start a thread; anything else is refused before the
    // thread is created.
    SQObjectPtr fn = arg(v, 2);
    if (fn._type != OT_CLOSURE && fn._type != OT_NATIVECLOSURE) return sq_throwerror(v, "function expected");
    // The new thread gets a 64-slot stack and is pushed on v, which is the result returned; the
    // function goes into the thread's slot 0, where thread_call reads it and resetThread keeps it.
    HSQUIRRELVM t = sq_newthread(v, 64);
    t->push(fn);
    return 1;
}

SQInteger base_suspend(HSQUIRRELVM v)
{
    // A value given to suspend is copied to the top of the stack before suspending; with no
    // argument nothing extra is pushed.
    if (nargs(v) > 1) sq_push(v, 2);
    return sq_suspendvm(v);
}

// ------------------------------------------------------------------ numbers

SQInteger number_tofloat(HSQUIRRELVM v)
{
    // A float comes back unchanged; an integer is widened to SQFloat.
    SQObjectPtr& o = arg(v, 1);
    if (o._type == OT_FLOAT) return pushValue(v, o);
    return pushValue(v, SQObjectPtr(static_cast<SQFloat>(o._unVal.nInteger)));
}

SQInteger number_tointeger(HSQUIRRELVM v)
{
    SQObjectPtr& o = arg(v, 1);
    // Floats go through sqFloatToInt; integers come back unchanged.
    if (o._type == OT_FLOAT) return pushValue(v, SQObjectPtr(sqFloatToInt(o._unVal.fFloat)));
    return pushValue(v, SQObjectPtr(o._unVal.nInteger));
}

SQInteger any_tostring(HSQUIRRELVM v)
{
    return protect(v, [&]() -> SQInteger { return pushValue(v, v->toString(arg(v, 1))); });
}

SQInteger number_tochar(HSQUIRRELVM v)
{
    SQObjectPtr& o = arg(v, 1);
    // The number is reduced to an integer first and then to one char, which keeps only the low 8
    // bits, so 321 gives the same one-byte string as 65.
    SQInteger c = o._type == OT_FLOAT ? sqFloatToInt(o._unVal.fFloat) : o._unVal.nInteger;
    char ch = static_cast<char>(c);
    return pushValue(v, v->shared->strObj(&ch, 1));
}

SQInteger any_weakref(HSQUIRRELVM v)
{
    // sq_weakref pushes its result on the stack, which is the one value returned.
    sq_weakref(v, 1);
    return 1;
}

// ------------------------------------------------------------------ strings

SQInteger string_len(HSQUIRRELVM v) { return pushValue(v, SQObjectPtr(arg(v, 1)._unVal.pString->len)); }

// A string with a '.' reads as a float, any other as a base-10 integer
// (clamped to the integer range); leading white space is skipped and
// trailing text ignored. False when no number starts the string.
bool stringToNumber(const SQString* s, SQObjectPtr& out)
{
    // Examples: "3.5x" gives 3.5, "  42abc" gives 42, "1e5" has no '.' and so reads as the integer
    // 1, "99999999999" clamps to 2147483647 and "abc" returns false.
    const SQChar* text = s->chars();
    char* end;
    if (std::strchr(text, '.')) {
        double d = std::strtod(text, &end);
        if (end == text) return false;
        out = SQObjectPtr(static_cast<SQFloat>(d));
        return true;
    }
    long long n = std::strtoll(text, &end, 10);
    if (end == text) return false;
    out = SQObjectPtr(static_cast<SQInteger>(std::clamp<long long>(n, INT32_MIN, INT32_MAX)));
    return true;
}

SQInteger string_tointeger(HSQUIRRELVM v)
{
    SQObjectPtr n;
    // A float from a '.' string is cut to an integer, so "2.9" gives what sqFloatToInt makes of
    // 2.9.
    if (!stringToNumber(arg(v, 1)._unVal.pString, n)) return sq_throwerror(v, "cannot convert the string");
    if (n._type == OT_FLOAT) return pushValue(v, SQObjectPtr(sqFloatToInt(n._unVal.fFloat)));
    return pushValue(v, n);
}

SQInteger string_tofloat(HSQUIRRELVM v)
{
    SQObjectPtr n;
    if (!stringToNumber(arg(v, 1)._unVal.pString, n)) return sq_throwerror(v, "cannot convert the string");
    // An integer result is widened, so "7" gives 7.0.
    if (n._type == OT_INTEGER) return pushValue(v, SQObjectPtr(static_cast<SQFloat>(n._unVal.nInteger)));
    return pushValue(v, n);
}

// Negative ends count from the end. Null when the range is good, else the
// error text.
const char* sliceRange(HSQUIRRELVM v, SQInteger len, SQInteger& start, SQInteger& end)
{
    // Both ends default to the whole string; an argument that is not an integer leaves its
    // default. For length 5, slice(-2) gives 3..5, slice(1, -1) gives 1..4, slice(3, 1) is "wrong
    // indexes" and slice(-9) makes start -4, which is "slice out of range".
    start = 0;
    end = len;
    if (nargs(v) > 1) sq_getinteger(v, 2, &start);
    if (nargs(v) > 2) sq_getinteger(v, 3, &end);
    if (start < 0) start += len;
    if (end < 0) end += len;
    if (end < start) return "wrong indexes";
    if (end > len || start < 0) return "slice out of range";
    return nullptr;
}

SQInteger string_slice(HSQUIRRELVM v)
{
    SQString* s = arg(v, 1)._unVal.pString;
    SQInteger start, end;
    if (const char* error = sliceRange(v, s->len, start, end)) return sq_throwerror(v, error);
    // Copies exactly end - start characters starting at start, so an empty range yields an empty
    // string.
    return pushValue(v, v->shared->strObj(s->chars() + start, end - start));
}

SQInteger string_find(HSQUIRRELVM v)
{
    SQString* s = arg(v, 1)._unVal.pString;
    const SQChar* sub;
    if (SQ_FAILED(sq_getstring(v, 2, &sub))) return sq_throwerror(v, "string expected");
    SQInteger start = 0;
    if (nargs(v) > 2) sq_getinteger(v, 3, &start);
    // Nothing is found from a start outside the string, not even an empty needle.
    if (start < 0 || start >= s->len) {
        sq_pushnull(v);
        return 1;
    }
    // The search starts at start, but the index returned counts from the beginning:
    // "abcabc".find("c", 3) gives 5.
    const SQChar* found = std::strstr(s->chars() + start, sub);
    if (!found) {
        sq_pushnull(v);
        return 1;
    }
    return pushValue(v, SQObjectPtr(static_cast<SQInteger>(found - s->chars())));
}

SQInteger string_case(HSQUIRRELVM v, bool upper)
{
    SQString* s = arg(v, 1)._unVal.pString;
    // The copy takes the length explicitly; each byte goes through std::toupper or std::tolower as
    // an unsigned char, so the result depends on the C locale in effect.
    std::string out(s->chars(), static_cast<size_t>(s->len));
    for (char& c : out) c = static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(c)) : std::tolower(static_cast<unsigned char>(c)));
    return pushValue(v, sqMakeString(v, out));
}
SQInteger string_tolower(HSQUIRRELVM v) { return string_case(v, false); }
SQInteger string_toupper(HSQUIRRELVM v) { return string_case(v, true); }

// ------------------------------------------------------------------- tables

SQInteger container_len(HSQUIRRELVM v) { return pushValue(v, SQObjectPtr(sq_getsize(v, 1))); }

SQInteger table_rawget(HSQUIRRELVM v)
{
    SQObjectPtr out;
    // Looks only in the table itself, without delegates or metamethods, and a missing key is an
    // error rather than null.
    if (!arg(v, 1)._unVal.pTable->get(arg(v, 2), out)) return sq_throwerror(v, "the index doesn't exist");
    return pushValue(v, out);
}

SQInteger table_rawset(HSQUIRRELVM v)
{
    // A null key is refused; otherwise the slot is created or overwritten and the table is
    // returned so calls can be chained.
    if (arg(v, 2)._type == OT_NULL) return sq_throwerror(v, "null key");
    arg(v, 1)._unVal.pTable->newSlot(arg(v, 2), arg(v, 3));
    return pushValue(v, arg(v, 1));
}

SQInteger table_rawdelete(HSQUIRRELVM v)
{
    SQObjectPtr out;
    SQTable* t = arg(v, 1)._unVal.pTable;
    // Returns the removed value, or null when the key was absent, which is not an error.
    if (t->get(arg(v, 2), out)) t->remove(arg(v, 2));
    return pushValue(v, out);
}

SQInteger any_rawin(HSQUIRRELVM v)
{
    SQObjectPtr& self = arg(v, 1);
    bool found = false;
    // Classes and instances both search the class member table; any type other than table, class
    // or instance gives false.
    if (self._type == OT_TABLE) found = self._unVal.pTable->find(arg(v, 2)) != nullptr;
    else if (self._type == OT_CLASS) found = self._unVal.pClass->members->find(arg(v, 2)) != nullptr;
    else if (self._type == OT_INSTANCE) found = self._unVal.pInstance->klass->members->find(arg(v, 2)) != nullptr;
    sq_pushbool(v, found ? SQTrue : SQFalse);
    return 1;
}

SQInteger container_clear(HSQUIRRELVM v)
{
    // sq_clear empties the object at index 1, whether a table or an array.
    sq_clear(v, 1);
    return 0;
}

// ------------------------------------------------------------------- arrays

SQArray* selfArray(HSQUIRRELVM v) { return arg(v, 1)._unVal.pArray; }


SQInteger array_extend(HSQUIRRELVM v)
{
    if (arg(v, 2)._type != OT_ARRAY) return sq_throwerror(v, "array expected");
    // The source items are copied first, so a.extend(a) appends a snapshot of a instead of reading
    // a vector that push_back is growing.
    SQValueVector items = arg(v, 2)._unVal.pArray->values;
    // The whole batch is checked before any push, so an oversized extend appends nothing at all.
    if (!selfArray(v)->canGrow(static_cast<SQInteger>(items.size()))) return sq_throwerror(v, kSqArrayTooBig);
    for (SQObjectPtr& o : items) selfArray(v)->values.push_back(o);
    return pushValue(v, arg(v, 1));
}

SQInteger array_pop(HSQUIRRELVM v)
{
    SQArray* a = selfArray(v);
    // Popping an empty array is an error; otherwise the last element is moved out before the slot
    // is removed.
    if (a->values.empty()) return sq_throwerror(v, "empty array");
    SQObjectPtr last = std::move(a->values.back());
    a->values.pop_back();
    return pushValue(v, last);
}

SQInteger array_top(HSQUIRRELVM v)
{
    SQArray* a = selfArray(v);
    // Unlike pop, the element stays in the array.
    if (a->values.empty()) return sq_throwerror(v, "top() on a empty array");
    return pushValue(v, a->values.back());
}

SQInteger array_insert(HSQUIRRELVM v)
{
    SQInteger idx;
    if (SQ_FAILED(sq_getinteger(v, 2, &idx))) return sq_throwerror(v, "integer expected");
    SQArray* a = selfArray(v);
    // idx may equal the size, which appends: [1, 2].insert(2, 3) gives [1, 2, 3].
    if (idx < 0 || idx > a->size()) return sq_throwerror(v, "index out of range");
    if (!a->canGrow()) return sq_throwerror(v, kSqArrayTooBig);
    a->values.insert(a->values.begin() + idx, arg(v, 3));
    return 0;
}

SQInteger array_remove(HSQUIRRELVM v)
{
    SQInteger idx;
    if (SQ_FAILED(sq_getinteger(v, 2, &idx))) return sq_throwerror(v, "integer expected");
    SQArray* a = selfArray(v);
    if (idx < 0 || idx >= a->size()) return sq_throwerror(v, "idx out of range");
    // The element is copied before erase shifts the later ones down, so the removed value can be
    // returned.
    SQObjectPtr removed = a->values[static_cast<size_t>(idx)];
    a->values.erase(a->values.begin() + idx);
    return pushValue(v, removed);
}

SQInteger array_resize(HSQUIRRELVM v)
{
    SQInteger size;
    // Same limits as array(). Growing fills new slots with the fill argument or null, and
    // shrinking drops the tail: [1, 2].resize(4, 0) gives [1, 2, 0, 0].
    if (SQ_FAILED(sq_getinteger(v, 2, &size)) || size < 0) return sq_throwerror(v, "invalid size");
    if (size > kSqMaxArraySize) return sq_throwerror(v, kSqArrayTooBig);
    SQObjectPtr fill;
    if (nargs(v) > 2) fill = arg(v, 3);
    return protect(v, [&]() -> SQInteger {
        selfArray(v)->values.resize(static_cast<size_t>(size), fill);
        return 0;
    });
}

SQInteger array_reverse(HSQUIRRELVM v)
{
    // Reverses in place and returns nothing.
    std::reverse(selfArray(v)->values.begin(), selfArray(v)->values.end());
    return 0;
}

SQInteger array_slice(HSQUIRRELVM v)
{
    SQArray* a = selfArray(v);
    SQInteger start, end;
    // Uses the same range rules as string slice; the new array is owned by ro before assign copies
    // the range into it.
    if (const char* error = sliceRange(v, a->size(), start, end)) return sq_throwerror(v, error);
    SQArray* r = SQArray::create(v->shared, 0);
    SQObjectPtr ro(OT_ARRAY, r);
    r->values.assign(a->values.begin() + start, a->values.begin() + end);
    return pushValue(v, ro);
}

SQInteger array_sort(HSQUIRRELVM v)
{
    // Holding self keeps the array alive while a script comparator runs. The sort works on a copy,
    // so a comparator that changes the array cannot disturb the merge; the array is replaced only
    // at the end, and an error leaves it as it was.
    SQObjectPtr self = arg(v, 1);
    SQObjectPtr cmp;
    if (nargs(v) > 1) cmp = arg(v, 2);
    return protect(v, [&]() -> SQInteger {
        SQValueVector items = self._unVal.pArray->values;
        // A comparator's thrown string travels on; anything else it throws is
        // "compare func failed". A float result counts by its integer part.
        auto compare = [&](const SQObjectPtr& a, const SQObjectPtr& b) -> SQInteger {
            // Without a comparator the VM's own ordering is used.
            if (cmp.isNull()) return v->compare(a, b);
            SQObjectPtr args[2] = {a, b};
            SQObjectPtr r;
            try {
                // The comparator is called with the root table as this and the two items as its
                // arguments.
                r = v->callMeta(cmp, v->rootTable, 2, args);
            } catch (SQScriptError&) {
                if (v->lastError._type != OT_STRING) v->raise("compare func failed");
                throw;
            }
            // An integer result is used as is, so its sign decides the order.
            if (r._type == OT_INTEGER) return r._unVal.nInteger;
            // For example -1.5 counts as -1 and 0.9 as 0, which keeps the two items in their
            // current order.
            if (r._type == OT_FLOAT) return r._unVal.fFloat <= -1.0f ? -1 : (r._unVal.fFloat >= 1.0f ? 1 : 0);
            // Any other result type, such as null, a bool or a string, is rejected with an error.
            v->raise("Invalid qsort, probably compare function defect");
        };
        // Merge sort: a script comparator that is not a strict weak order must not break the sort.
        // The later item is compared with the earlier one, so an error names the operands in the
        // order scripts match on ("comparsion between 'a' and '1'" for [1, "a"]).
        SQValueVector buffer(items.size());
        // Bottom-up merge: runs of width 1, 2, 4 and so on are merged pairwise into buffer. For 5
        // items the first pass merges (0,1), (2,3) and copies 4; the second merges 0..2 with 2..4
        // and copies 4; the third merges 0..4 with 4..5. For 0 or 1 items the loop does not run.
        for (size_t width = 1; width < items.size(); width *= 2) {
            for (size_t lo = 0; lo < items.size(); lo += 2 * width) {
                // mid and hi are clamped to the size, so a last run with no partner is copied
                // through unchanged.
                size_t mid = std::min(lo + width, items.size());
                size_t hi = std::min(lo + 2 * width, items.size());
                size_t i = lo, j = mid, k = lo;
                while (i < mid && j < hi) buffer[k++] = compare(items[j], items[i]) < 0 ? items[j++] : items[i++];
                while (i < mid) buffer[k++] = items[i++];
                while (j < hi) buffer[k++] = items[j++];
            }
            // Each pass writes every index of buffer, so after the swap items holds the whole pass
            // and the old contents are overwritten by the next one.
            items.swap(buffer);
        }
        // The sorted copy replaces the array's contents, including any change the comparator made
        // to the array meanwhile.
        self._unVal.pArray->values = std::move(items);
        return 0;
    });
}

// ----------------------------------------------------------------- closures

// An error of call or acall itself (the arguments do not fit the callee)
// comes before the callee runs: it goes back to the caller without reaching
// the error handler, which reports errors of the callee.
bool argumentsFit(HSQUIRRELVM v, const SQObjectPtr& fn, int32_t nargs, int32_t base)
{
    // checkCallArguments raises a script error when the arguments do not fit; protect turns that
    // into SQ_ERROR, so 0 means the call can go ahead.
    return protect(v, [&]() -> SQInteger {
        v->checkCallArguments(fn, nargs, base);
        return 0;
    }) == 0;
}

SQInteger closure_call(HSQUIRRELVM v)
{
    // call(this, args...): the closure is at 1, this and args follow.
    SQInteger n = nargs(v);
    // n counts the closure, this and the arguments, so f.call() gives 1 and is refused because
    // this is missing.
    if (n < 2) return sq_throwerror(v, "wrong number of parameters");
    // Like acall and a thread's wakeup, call reports an error to the error
    // handler even when a try further up catches it.
    SQObjectPtr fn = arg(v, 1);
    // this sits at index 2. For f.call(obj, 1, 2), n is 4 and three values are passed, starting at
    // this.
    int32_t base = v->absIndex(2);
    if (!argumentsFit(v, fn, static_cast<int32_t>(n - 1), base)) return SQ_ERROR;
    SQObjectPtr result;
    // The last flag is what sends a callee error to the error handler; on success the callee's
    // result is returned.
    if (!v->apiCall(fn, n - 1, base, result, true)) return SQ_ERROR;
    return pushValue(v, result);
}

// What a function tells of itself. A script function: native (false), name,
// src, parameters (this first) and varargs; a native one: native (true),
// name, paramscheck and typecheck (the accepted types of each parameter as
// bit masks, -1 for any; null without checks).
SQInteger closure_getinfos(HSQUIRRELVM v)
{
    // The result table is built inside protect because every string and array made here allocates.
    return protect(v, [&]() -> SQInteger {
        SQObjectPtr self = arg(v, 1);
        SQTable* t = SQTable::create(v->shared);
        SQObjectPtr result(OT_TABLE, t);
        auto slot = [&](const char* key, const SQObjectPtr& value) { t->newSlot(sqMakeString(v, key), value); };
        // Makes an empty array with room reserved for size items and returns it already owned by
        // an SQObjectPtr.
        auto integerArray = [&](size_t size) {
            SQArray* a = SQArray::create(v->shared, 0);
            SQObjectPtr o(OT_ARRAY, a);
            a->values.reserve(size);
            return o;
        };
        if (self._type == OT_CLOSURE) {
            const SQFunctionProto* p = self._unVal.pClosure->proto;
            SQObjectPtr params = integerArray(p->paramNames.size());
            // One string per parameter name, in the order the prototype holds them.
            for (const std::string& name : p->paramNames) params._unVal.pArray->values.push_back(sqMakeString(v, name));
            slot("native", SQObjectPtr::fromBool(false));
            slot("name", p->name);
            slot("src", p->sourceName);
            slot("parameters", params);
            slot("varargs", SQObjectPtr::fromBool(p->varParams));
        } else {
            const SQNativeClosure* nc = self._unVal.pNativeClosure;
            SQObjectPtr typecheck;
            // With no type masks typecheck stays null; a mask of 0 is reported as -1, meaning any
            // type.
            if (!nc->typeMask.empty()) {
                typecheck = integerArray(nc->typeMask.size());
                for (uint32_t mask : nc->typeMask)
                    typecheck._unVal.pArray->values.emplace_back(mask == 0 ? SQInteger(-1) : static_cast<SQInteger>(mask));
            }
            slot("native", SQObjectPtr::fromBool(true));
            slot("name", nc->name);
            slot("paramscheck", SQObjectPtr(nc->nParamsCheck));
            slot("typecheck", typecheck);
        }
        return pushValue(v, result);
    });
}

SQInteger closure_pcall(HSQUIRRELVM v)
{
    SQInteger n = nargs(v);
    // Same argument layout as call, but without the separate argument check and with the reporting
    // flag false, so an error goes back to the caller without reaching the error handler.
    if (n < 2) return sq_throwerror(v, "wrong number of parameters");
    SQObjectPtr fn = arg(v, 1);
    int32_t base = v->absIndex(2);
    SQObjectPtr result;
    if (!v->apiCall(fn, n - 1, base, result, false)) return SQ_ERROR;
    return pushValue(v, result);
}

SQInteger arrayCall(HSQUIRRELVM v, bool protectedCall)
{
    SQObjectPtr fn = arg(v, 1);
    // The array holds this followed by the arguments, so an empty array lacks this and is refused.
    if (arg(v, 2)._type != OT_ARRAY) return sq_throwerror(v, "array expected");
    // The items are copied before pushing, so the callee changing the array does not change the
    // arguments already passed.
    SQValueVector items = arg(v, 2)._unVal.pArray->values;
    if (items.empty()) return sq_throwerror(v, "wrong number of parameters");
    // The arguments go just above the current top, starting with this at base.
    int32_t base = v->top;
    for (SQObjectPtr& o : items) v->push(o);
    if (!argumentsFit(v, fn, static_cast<int32_t>(items.size()), base)) return SQ_ERROR;
    SQObjectPtr result;
    // acall passes true and reports callee errors to the handler; pacall passes false and does
    // not.
    if (!v->apiCall(fn, static_cast<int32_t>(items.size()), base, result, !protectedCall)) return SQ_ERROR;
    return pushValue(v, result);
}
SQInteger closure_acall(HSQUIRRELVM v) { return arrayCall(v, false); }
SQInteger closure_pacall(HSQUIRRELVM v) { return arrayCall(v, true); }

// Delegate methods that are one API call on the object itself, returning
// what the call pushed.
template <SQRESULT (*ApiCall)(HSQUIRRELVM, SQInteger)>
SQInteger callOnSelf(HSQUIRRELVM v)
{
    // Index 1 is the receiver; on success the value the API call left on top is returned, on
    // failure its error is passed on.
    if (SQ_FAILED(ApiCall(v, 1))) return SQ_ERROR;
    return 1;
}

// --------------------------------------------------------------- generators

SQInteger generator_getstatus(HSQUIRRELVM v)
{
    // Any state other than Dead or Running reads as "suspended".
    SQGenerator* g = arg(v, 1)._unVal.pGenerator;
    const char* s = g->state == SQGenerator::Dead ? "dead" : g->state == SQGenerator::Running ? "running" : "suspended";
    return pushValue(v, sqMakeString(v, s));
}

// ------------------------------------------------------------------ threads

void resetThread(SQVM* t)
{
    // Slot 0, where newthread put the function, is kept; everything above it is cleared so the
    // thread can be called again.
    t->clearStackRange(1, t->top);
    t->top = 1;
    t->stackBase = 0;
}

SQInteger threadResult(HSQUIRRELVM v, SQVM* t, bool ok, const SQObjectPtr& result)
{
    // The thread's error is copied to the caller so SQ_ERROR raises it there, and the thread goes
    // back to idle with its stack reset.
    if (!ok) {
        v->lastError = t->lastError;
        resetThread(t);
        t->vmState = SQ_VMSTATE_IDLE;
        return SQ_ERROR;
    }
    // A thread that ran to its end is reset to idle; a suspended one keeps its stack so wakeup can
    // resume it.
    if (t->vmState != SQ_VMSTATE_SUSPENDED) {
        resetThread(t);
        t->vmState = SQ_VMSTATE_IDLE;
    }
    return pushValue(v, result);
}

SQInteger thread_call(HSQUIRRELVM v)
{
    SQObjectPtr self = arg(v, 1);
    SQVM* t = self._unVal.pThread;
    // Only an idle thread can be called; a suspended one must be woken instead, and a running one
    // is refused.
    if (t->vmState != SQ_VMSTATE_IDLE) return sq_throwerror(v, "wrong status");
    // A thread without a function in slot 0 has nothing to run.
    if (t->top < 1) return sq_throwerror(v, "the thread has no function");
    SQObjectPtr fn = t->stack[0];
    SQInteger n = nargs(v);
    // this (the root table) goes at base, followed by arguments 2..n, giving n values in all:
    // t.call(5) has n = 2 and pushes the root table and 5.
    int32_t base = t->top;
    t->push(t->rootTable);
    for (SQInteger i = 2; i <= n; ++i) t->push(arg(v, i));
    SQObjectPtr result;
    bool suspended = false;
    // Marked running before the call, so a call on the same thread from inside it is refused with
    // "wrong status".
    t->vmState = SQ_VMSTATE_RUNNING;
    // An error inside the thread goes back to the caller unreported.
    bool ok = t->apiCall(fn, static_cast<int32_t>(n), base, result, false, &suspended);
    // When the thread suspends, the call returns the value it suspended with rather than a
    // function result.
    if (ok && suspended) {
        t->vmState = SQ_VMSTATE_SUSPENDED;
        result = t->suspendValue;
    }
    return threadResult(v, t, ok, result);
}

SQInteger thread_wakeup(HSQUIRRELVM v)
{
    SQObjectPtr self = arg(v, 1);
    SQVM* t = self._unVal.pThread;
    // wakeupRefusal supplies the error text for a thread that is not suspended.
    if (t->vmState != SQ_VMSTATE_SUSPENDED) return sq_throwerror(v, t->wakeupRefusal());
    SQObjectPtr value;
    // The value handed to the resumed thread; without an argument it is null.
    if (nargs(v) > 1) value = arg(v, 2);
    SQObjectPtr result;
    // The flag is true, so an error raised after waking is reported to the error handler, as the
    // comment in closure_call describes.
    bool ok = t->wakeup(value, result, true);
    // If the thread suspended again, the new suspend value is returned instead of a function
    // result.
    if (ok && t->vmState == SQ_VMSTATE_SUSPENDED) result = t->suspendValue;
    return threadResult(v, t, ok, result);
}

SQInteger thread_getstatus(HSQUIRRELVM v)
{
    SQVM* t = arg(v, 1)._unVal.pThread;
    // Any state other than suspended or running reads as "idle".
    const char* s = t->vmState == SQ_VMSTATE_SUSPENDED ? "suspended" : t->vmState == SQ_VMSTATE_RUNNING ? "running" : "idle";
    return pushValue(v, sqMakeString(v, s));
}

// Pushes the object the weak reference points to.
SQInteger weakref_ref(HSQUIRRELVM v) { return pushValue(v, SQObjectPtr(arg(v, 1)._unVal.pWeakRef->obj)); }

// ------------------------------------------------------------- registration

void registerFunctions(HSQUIRRELVM v, SQTable* target, const SQRegFunction* fns)
{
    // The tables end with an entry whose name is null. Each closure is pushed only for the moment
    // sq_setparamscheck needs it on top of the stack, then popped so the stack is balanced.
    for (const SQRegFunction* f = fns; f->name; ++f) {
        SQNativeClosure* nc = new SQNativeClosure(v->shared, f->f);
        SQObjectPtr o(OT_NATIVECLOSURE, nc);
        v->push(o);
        sq_setparamscheck(v, f->nparamscheck, f->typemask);
        v->pop(1);
        nc->name = sqMakeString(v, f->name);
        target->newSlot(sqMakeString(v, f->name), o);
    }
}

SQObjectPtr makeDelegate(HSQUIRRELVM v, const SQRegFunction* fns)
{
    // The table is owned by o before the functions are added to it.
    SQTable* t = SQTable::create(v->shared);
    SQObjectPtr o(OT_TABLE, t);
    registerFunctions(v, t, fns);
    return o;
}

// The counts follow sq_setparamscheck: a positive number is the exact count including this, a
// negative one the minimum, so array takes at least 2 (this and the size) and may take a fill
// value.
const SQRegFunction kGlobals[] = {
    {"print", base_print, 2, nullptr},
    {"assert", base_assert, 2, nullptr},
    {"array", base_array, -2, ".n"},
    {"seterrorhandler", base_seterrorhandler, 2, nullptr},
    {"setdebughook", base_setdebughook, 2, nullptr},
    {"enabledebuginfo", base_enabledebuginfo, 2, nullptr},
    {"getroottable", base_getroottable, 1, nullptr},
    {"setroottable", base_setroottable, 2, nullptr},
    {"getconsttable", base_getconsttable, 1, nullptr},
    {"setconsttable", base_setconsttable, 2, nullptr},
    {"compilestring", base_compilestring, -2, ".ss"},
    {"collectgarbage", base_collectgarbage, 1, nullptr},
    {"type", base_type, 2, nullptr},
    {"getstackinfos", base_getstackinfos, 2, ".n"},
    {"newthread", base_newthread, 2, ".c"},
    {"suspend", base_suspend, -1, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

const SQRegFunction kNumber[] = {
    {"tofloat", number_tofloat, 1, "n|b"},     {"tointeger", number_tointeger, 1, "n|b"},
    {"tostring", any_tostring, 1, nullptr},   {"tochar", number_tochar, 1, "n|b"},
    {"weakref", any_weakref, 1, nullptr},      {nullptr, nullptr, 0, nullptr},
};

const SQRegFunction kString[] = {
    {"len", string_len, 1, "s"},              {"tointeger", string_tointeger, 1, "s"},
    {"tofloat", string_tofloat, 1, "s"},      {"tostring", any_tostring, 1, nullptr},
    {"slice", string_slice, -1, "s n n"},     {"find", string_find, -2, "s s n"},
    {"tolower", string_tolower, 1, "s"},      {"toupper", string_toupper, 1, "s"},
    {"weakref", any_weakref, 1, nullptr},     {nullptr, nullptr, 0, nullptr},
};

const SQRegFunction kTable[] = {
    {"len", container_len, 1, "t"},          {"rawget", table_rawget, 2, "t"},
    {"rawset", table_rawset, 3, "t"},        {"rawdelete", table_rawdelete, 2, "t"},
    {"rawin", any_rawin, 2, "t"},            {"weakref", any_weakref, 1, nullptr},
    {"tostring", any_tostring, 1, nullptr},  {"clear", container_clear, 1, "t"},
    {nullptr, nullptr, 0, nullptr},
};

// append and push share one function, the one the interpreter can run without a native call.
const SQRegFunction kArray[] = {
    {"len", container_len, 1, "a"},         {"append", sqArrayAppend, 2, "a"},
    {"push", sqArrayAppend, 2, "a"},         {"extend", array_extend, 2, "aa"},
    {"pop", array_pop, 1, "a"},             {"top", array_top, 1, "a"},
    {"insert", array_insert, 3, "an"},      {"remove", array_remove, 2, "an"},
    {"resize", array_resize, -2, "an"},     {"sort", array_sort, -1, "ac"},
    {"reverse", array_reverse, 1, "a"},     {"slice", array_slice, -1, "ann"},
    {"weakref", any_weakref, 1, nullptr},   {"tostring", any_tostring, 1, nullptr},
    {"clear", container_clear, 1, "a"},     {nullptr, nullptr, 0, nullptr},
};

// acall and pacall take exactly this and the array; call and pcall take this plus any number of
// arguments.
const SQRegFunction kClosure[] = {
    {"call", closure_call, -1, "c"},        {"pcall", closure_pcall, -1, "c"},
    {"acall", closure_acall, 2, "ca"},      {"pacall", closure_pacall, 2, "ca"},
    {"weakref", any_weakref, 1, nullptr},   {"tostring", any_tostring, 1, nullptr},
    {"bindenv", callOnSelf<sq_bindenv>, 2, "c x|y|t"}, {"getinfos", closure_getinfos, 1, "c"},
    {nullptr, nullptr, 0, nullptr},
};

const SQRegFunction kClass[] = {
    {"getattributes", callOnSelf<sq_getattributes>, 2, "y."}, {"setattributes", callOnSelf<sq_setattributes>, 3, "y.."},
    {"rawin", any_rawin, 2, "y"},                    {"weakref", any_weakref, 1, nullptr},
    {"tostring", any_tostring, 1, nullptr},          {"instance", callOnSelf<sq_createinstance>, 1, "y"},
    {nullptr, nullptr, 0, nullptr},
};

const SQRegFunction kInstance[] = {
    {"getclass", callOnSelf<sq_getclass>, 1, "x"},  {"rawin", any_rawin, 2, "x"},
    {"weakref", any_weakref, 1, nullptr},     {"tostring", any_tostring, 1, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

const SQRegFunction kGenerator[] = {
    {"getstatus", generator_getstatus, 1, "g"}, {"weakref", any_weakref, 1, nullptr},
    {"tostring", any_tostring, 1, nullptr},     {nullptr, nullptr, 0, nullptr},
};

const SQRegFunction kThread[] = {
    {"call", thread_call, -1, "v"},         {"wakeup", thread_wakeup, -1, "v"},
    {"getstatus", thread_getstatus, 1, "v"}, {"weakref", any_weakref, 1, nullptr},
    {"tostring", any_tostring, 1, nullptr}, {nullptr, nullptr, 0, nullptr},
};

const SQRegFunction kWeakRef[] = {
    {"ref", weakref_ref, 1, "r"},           {"weakref", any_weakref, 1, nullptr},
    {"tostring", any_tostring, 1, nullptr}, {nullptr, nullptr, 0, nullptr},
};

} // namespace

// Fills the root table with the global functions and four constants, then builds one delegate
// table for each type and stores it in the shared state; the root table must already exist, since
// it is read from v.
void sqRegisterBaseLib(SQVM* v)
{
    SQSharedState* ss = v->shared;
    SQTable* root = v->rootTable._unVal.pTable;
    registerFunctions(v, root, kGlobals);
    // The version string and the byte sizes of SQChar, SQInteger and SQFloat let scripts see how
    // the VM was built.
    root->newSlot(sqMakeString(v, "_version_"), sqMakeString(v, SQUIRREL_VERSION));
    root->newSlot(sqMakeString(v, "_charsize_"), SQObjectPtr(static_cast<SQInteger>(sizeof(SQChar))));
    root->newSlot(sqMakeString(v, "_intsize_"), SQObjectPtr(static_cast<SQInteger>(sizeof(SQInteger))));
    root->newSlot(sqMakeString(v, "_floatsize_"), SQObjectPtr(static_cast<SQInteger>(sizeof(SQFloat))));
    // Each delegate table is built once here and kept in the shared state.
    ss->numberDelegate = makeDelegate(v, kNumber);
    ss->stringDelegate = makeDelegate(v, kString);
    ss->tableDelegate = makeDelegate(v, kTable);
    ss->arrayDelegate = makeDelegate(v, kArray);
    ss->closureDelegate = makeDelegate(v, kClosure);
    ss->classDelegate = makeDelegate(v, kClass);
    ss->instanceDelegate = makeDelegate(v, kInstance);
    ss->generatorDelegate = makeDelegate(v, kGenerator);
    ss->threadDelegate = makeDelegate(v, kThread);
    ss->weakrefDelegate = makeDelegate(v, kWeakRef);
}
