// The public native interface over the machine.
#include "SqBytecode.h"
#include "SqVM.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {
// Every caller passes -1 for the top of the stack and lower negatives below it.
SQObjectPtr& stackAt(HSQUIRRELVM v, SQInteger idx) { return v->at(idx); }

// The message is kept as lastError for sq_getlasterror; the stack is left as it was.
SQRESULT fail(HSQUIRRELVM v, const char* msg)
{
    v->lastError = sqMakeString(v, msg);
    return SQ_ERROR;
}

// Runs a machine operation that may throw a script error.
template <typename F>
SQRESULT guarded(HSQUIRRELVM v, F&& body)
{
    // Only a script error clears what the body pushed above savedTop and restores the top;
    // lastError is left as the machine set it. Allocation failures set only the message and keep
    // the stack as it is.
    int32_t savedTop = v->top;
    try {
        body();
        return SQ_OK;
    } catch (SQScriptError&) {
        if (v->top > savedTop) {
            v->clearStackRange(savedTop, v->top);
            v->top = savedTop;
        }
        return SQ_ERROR;
    } catch (std::bad_alloc&) {
        v->lastError = sqMakeString(v, "out of memory");
        return SQ_ERROR;
    } catch (std::length_error&) {
        v->lastError = sqMakeString(v, "out of memory");
        return SQ_ERROR;
    }
}
} // namespace

// The machine gets one reference, a stack of at least 16 slots and a fresh root table, which the
// base library is registered into.
HSQUIRRELVM sq_open(SQInteger initialstacksize)
{
    SQSharedState* ss = new SQSharedState();
    SQVM* v = new SQVM(ss, true);
    v->addRef();
    v->ensureStack(initialstacksize > 16 ? initialstacksize : 16);
    v->rootTable = SQObjectPtr(OT_TABLE, SQTable::create(ss));
    sqRegisterBaseLib(v);
    return v;
}

HSQUIRRELVM sq_newthread(HSQUIRRELVM friendvm, SQInteger initialstacksize)
{
    // The thread shares its friend's state and root table; unlike sq_open, no addRef is taken
    // here, and the pushed thread value on friendvm is what refers to it.
    SQVM* t = new SQVM(friendvm->shared, false);
    t->ensureStack(initialstacksize > 16 ? initialstacksize : 16);
    t->rootTable = friendvm->rootTable;
    friendvm->push(SQObjectPtr(OT_THREAD, t));
    return t;
}

void sq_close(HSQUIRRELVM v)
{
    SQSharedState* ss = v->shared;
    // Only a machine that owns the shared state tears it down; for any other the call does
    // nothing.
    if (!v->ownsShared) return;
    // The hooks run first, while every value and every host reference is
    // still there: the host's code in them (the binding layer destroys owned
    // objects there) may call scripts and use or drop its references. What
    // follows then frees values without running any.
    ss->runReleaseHooks();
    // apiRefs counts each sq_addref per object, so each object is released as many times as the
    // host added it.
    for (auto& ref : ss->apiRefs) {
        for (uint32_t i = 0; i < ref.second; ++i) ref.first->release();
    }
    ss->apiRefs.clear();
    v->clearRefs();
    ss->registry.setNull();
    ss->constTable.setNull();
    // Clearing every root before collect lets the collector free what only these kept alive.
    SQObjectPtr* delegates[] = {&ss->tableDelegate, &ss->arrayDelegate, &ss->stringDelegate, &ss->numberDelegate,
                                &ss->closureDelegate, &ss->generatorDelegate, &ss->threadDelegate,
                                &ss->classDelegate, &ss->instanceDelegate, &ss->weakrefDelegate};
    for (SQObjectPtr* d : delegates) d->setNull();
    ss->errorHandler.setNull();
    ss->setDebugHook(SQObjectPtr());
    ss->collect();
    ss->clearAll();
    // The machine is destroyed after all values are gone, and the shared state last, since
    // everything above still uses it.
    v->destroy();
    delete ss;
}

void sq_seterrorhandler(HSQUIRRELVM v)
{
    SQObjectPtr& o = stackAt(v, -1);
    // Values of other types are ignored, but the top is popped either way.
    if (o._type == OT_CLOSURE || o._type == OT_NATIVECLOSURE || o._type == OT_NULL) v->shared->errorHandler = o;
    v->pop(1);
}

void sq_setforeignptr(HSQUIRRELVM v, SQUserPointer p) { v->foreignPtr = p; }
SQUserPointer sq_getforeignptr(HSQUIRRELVM v) { return v->foreignPtr; }
void sq_setprintfunc(HSQUIRRELVM v, SQPRINTFUNCTION printfunc) { v->shared->printFunc = printfunc; }
SQPRINTFUNCTION sq_getprintfunc(HSQUIRRELVM v) { return v->shared->printFunc; }
SQRESULT sq_suspendvm(HSQUIRRELVM v)
{
    if (v->vmState == SQ_VMSTATE_SUSPENDED) return sq_throwerror(v, "cannot suspend an already suspended vm");
    // Only the topmost frame, when it is the one marked suspendable, may suspend; the native
    // function is then expected to return SQ_SUSPEND_FLAG.
    if (v->suspendableFrame != static_cast<int32_t>(v->frames.size()) - 1) return sq_throwerror(v, kSqCannotSuspend);
    return SQ_SUSPEND_FLAG;
}
SQInteger sq_getvmstate(HSQUIRRELVM v) { return v->vmState; }

SQRESULT sq_wakeupvm(HSQUIRRELVM v, SQBool resumedret, SQBool retval, SQBool raiseerror, SQBool throwerror)
{
    SQObjectPtr value;
    // The top value becomes the resumed value only when asked and when the frame holds something
    // above its base; otherwise null is sent.
    if (resumedret && v->top > v->stackBase) {
        value = stackAt(v, -1);
        v->pop(1);
    }
    SQObjectPtr result;
    if (!v->wakeup(value, result, raiseerror != 0, throwerror != 0)) return SQ_ERROR;
    if (retval) v->push(result);
    return SQ_OK;
}

void sq_move(HSQUIRRELVM dest, HSQUIRRELVM src, SQInteger idx) { dest->push(stackAt(src, idx)); }

SQRESULT sq_compile(HSQUIRRELVM v, SQLEXREADFUNC read, SQUserPointer p, const SQChar* sourcename, SQBool raiseerror)
{
    SQObjectPtr closure;
    // On failure nothing is pushed.
    if (!sqCompile(v, read, p, sourcename, raiseerror != 0, closure)) return SQ_ERROR;
    v->push(closure);
    return SQ_OK;
}

namespace {
struct BufferReader {
    const SQChar* s;
    SQInteger size;
    SQInteger pos;
};
SQInteger readBuffer(SQUserPointer up)
{
    BufferReader* r = static_cast<BufferReader*>(up);
    // One character per call, 0 at the end; a NUL byte inside the buffer goes to the compiler as a
    // space, so 0 only ever means the end of the buffer.
    if (r->pos >= r->size) return 0;
    unsigned char c = static_cast<unsigned char>(r->s[r->pos++]);
    return c == 0 ? ' ' : c;
}
} // namespace

SQRESULT sq_compilebuffer(HSQUIRRELVM v, const SQChar* s, SQInteger size, const SQChar* sourcename, SQBool raiseerror)
{
    BufferReader r{s, size, 0};
    return sq_compile(v, readBuffer, &r, sourcename, raiseerror);
}

void sq_enabledebuginfo(HSQUIRRELVM v, SQBool enable) { v->shared->debugInfo = enable != 0; }
void sq_notifyallexceptions(HSQUIRRELVM v, SQBool enable) { v->shared->notifyAllExceptions = enable != 0; }
void sq_setcompilererrorhandler(HSQUIRRELVM v, SQCOMPILERERROR f) { v->shared->compilerErrorHandler = f; }

void sq_push(HSQUIRRELVM v, SQInteger idx)
{
    // The value is copied before push, since push writes into the same stack the reference points
    // into.
    SQObjectPtr o = stackAt(v, idx);
    v->push(o);
}
void sq_pop(HSQUIRRELVM v, SQInteger nelemstopop) { v->pop(nelemstopop); }
void sq_poptop(HSQUIRRELVM v) { v->pop(1); }
void sq_remove(HSQUIRRELVM v, SQInteger idx)
{
    int32_t a = v->absIndex(idx);
    // Items above the removed slot move down by one, and the freed top slot is nulled so it keeps
    // no reference.
    for (int32_t i = a; i < v->top - 1; ++i) v->stack[static_cast<size_t>(i)] = std::move(v->stack[static_cast<size_t>(i + 1)]);
    v->stack[static_cast<size_t>(--v->top)].setNull();
}
SQInteger sq_gettop(HSQUIRRELVM v) { return v->top - v->stackBase; }
void sq_settop(HSQUIRRELVM v, SQInteger newtop)
{
    // Example: stackBase 10, top 12, newtop 5 gives target 15 and three pushed nulls; newtop -3
    // clamps to 10 and pops two.
    int32_t target = v->stackBase + newtop;
    if (target < v->stackBase) target = v->stackBase;
    if (target > v->top) {
        v->ensureStack(target);
        while (v->top < target) v->pushNull();
    } else {
        v->pop(v->top - target);
    }
}
void sq_reservestack(HSQUIRRELVM v, SQInteger nsize) { v->ensureStack(v->top + nsize); }

SQInteger sq_cmp(HSQUIRRELVM v)
{
    SQInteger r = 0;
    SQObjectPtr a = stackAt(v, -2), b = stackAt(v, -1);
    // A comparison that raises leaves r at 0, and its result code is not passed on.
    guarded(v, [&] { r = v->compare(a, b); });
    return r;
}

SQUserPointer sq_newuserdata(HSQUIRRELVM v, SQUnsignedInteger size)
{
    // The userdata is pushed; the pointer returned is its data block of size bytes.
    SQUserData* ud = SQUserData::create(v->shared, static_cast<SQInteger>(size));
    v->push(SQObjectPtr(OT_USERDATA, ud));
    return ud->data();
}
void sq_newtable(HSQUIRRELVM v) { v->push(SQObjectPtr(OT_TABLE, SQTable::create(v->shared))); }
void sq_newarray(HSQUIRRELVM v, SQInteger size)
{
    // A size out of range gives an empty array instead of failing.
    if (size < 0 || size > kSqMaxArraySize) size = 0;
    v->push(SQObjectPtr(OT_ARRAY, SQArray::create(v->shared, size)));
}
void sq_newclosure(HSQUIRRELVM v, SQFUNCTION func, SQInteger nfreevars)
{
    SQNativeClosure* nc = new SQNativeClosure(v->shared, func);
    SQObjectPtr o(OT_NATIVECLOSURE, nc);
    // Example with two free variables: the value at -2 becomes outer 0 and the top outer 1; both
    // are popped and the closure takes their place.
    for (SQInteger i = 0; i < nfreevars; ++i) nc->outers.push_back(stackAt(v, -nfreevars + i));
    v->pop(nfreevars);
    v->push(o);
}

// Letters of a type mask; '.' accepts any type, and an unknown letter gives 0, which
// sq_setparamscheck rejects.
static uint32_t maskOf(char c)
{
    switch (c) {
    case 'o': return _RT_NULL;
    case 'i': return _RT_INTEGER;
    case 'f': return _RT_FLOAT;
    case 'n': return _RT_INTEGER | _RT_FLOAT;
    case 's': return _RT_STRING;
    case 't': return _RT_TABLE;
    case 'a': return _RT_ARRAY;
    case 'u': return _RT_USERDATA;
    case 'c': return _RT_CLOSURE | _RT_NATIVECLOSURE;
    case 'g': return _RT_GENERATOR;
    case 'p': return _RT_USERPOINTER;
    case 'v': return _RT_THREAD;
    case 'x': return _RT_INSTANCE;
    case 'y': return _RT_CLASS;
    case 'b': return _RT_BOOL;
    case 'r': return _RT_WEAKREF;
    case '.': return 0xFFFFFFFFu;
    default: return 0;
    }
}

SQRESULT sq_setparamscheck(HSQUIRRELVM v, SQInteger nparamscheck, const SQChar* typemask)
{
    SQObjectPtr& o = stackAt(v, -1);
    if (o._type != OT_NATIVECLOSURE) return fail(v, "native closure expected");
    SQNativeClosure* nc = o._unVal.pNativeClosure;
    nc->typeMask.clear();
    if (typemask) {
        uint32_t current = 0;
        bool pending = false;
        // Each parameter's letters merge into one mask while joined by '|'; any other letter
        // starts the next parameter. Example "s|n t": 's' and 'n' join into one mask, then 't' is
        // a second, so two masks are kept.
        for (const SQChar* p = typemask; *p; ++p) {
            if (*p == ' ') continue;
            if (*p == '|') continue;
            uint32_t m = maskOf(*p);
            if (!m) return fail(v, "invalid type mask");
            if (pending && p[-1] != '|') {
                // A mask equal to all bits, from '.', is stored as 0.
                nc->typeMask.push_back(current == 0xFFFFFFFFu ? 0 : current);
                current = 0;
            }
            current |= m;
            pending = true;
        }
        if (pending) nc->typeMask.push_back(current == 0xFFFFFFFFu ? 0 : current);
    }
    // SQ_MATCHTYPEMASKSTRING takes the parameter count from the masks parsed.
    nc->nParamsCheck = nparamscheck == SQ_MATCHTYPEMASKSTRING ? static_cast<SQInteger>(nc->typeMask.size()) : nparamscheck;
    return SQ_OK;
}

SQRESULT sq_bindenv(HSQUIRRELVM v, SQInteger idx)
{
    SQObjectPtr fn = stackAt(v, idx);
    SQObjectPtr env = stackAt(v, -1);
    if (env._type != OT_TABLE && env._type != OT_INSTANCE && env._type != OT_CLASS)
        return fail(v, "invalid environment");
    // The closure refers to its environment only weakly.
    SQObjectPtr weak(OT_WEAKREF, env._unVal.pRefCounted->getWeakRef(env._type));
    SQObjectPtr result;
    if (fn._type == OT_CLOSURE) {
        // The clone gets the environment; the closure at idx stays unbound, and the clone replaces
        // the environment on top.
        SQClosure* c = fn._unVal.pClosure->clone();
        result = SQObjectPtr(OT_CLOSURE, c);
        c->env = weak;
    } else if (fn._type == OT_NATIVECLOSURE) {
        SQNativeClosure* c = fn._unVal.pNativeClosure->clone();
        result = SQObjectPtr(OT_NATIVECLOSURE, c);
        c->env = weak;
    } else {
        return fail(v, "the target is not a closure");
    }
    v->pop(1);
    v->push(result);
    return SQ_OK;
}

void sq_pushstring(HSQUIRRELVM v, const SQChar* s, SQInteger len)
{
    // A null string pushes null instead of a string.
    if (!s) {
        v->pushNull();
        return;
    }
    v->push(v->shared->strObj(s, len));
}
void sq_pushfloat(HSQUIRRELVM v, SQFloat f) { v->push(SQObjectPtr(f)); }
void sq_pushinteger(HSQUIRRELVM v, SQInteger n) { v->push(SQObjectPtr(n)); }
void sq_pushbool(HSQUIRRELVM v, SQBool b) { v->push(SQObjectPtr::fromBool(b != 0)); }
void sq_pushuserpointer(HSQUIRRELVM v, SQUserPointer p) { v->push(SQObjectPtr::fromUserPointer(p)); }
void sq_pushnull(HSQUIRRELVM v) { v->pushNull(); }
SQObjectType sq_gettype(HSQUIRRELVM v, SQInteger idx) { return stackAt(v, idx)._type; }

SQRESULT sq_typeof(HSQUIRRELVM v, SQInteger idx)
{
    SQObjectPtr o = stackAt(v, idx);
    SQObjectPtr r;
    SQRESULT res = guarded(v, [&] { r = v->typeOf(o); });
    if (SQ_SUCCEEDED(res)) v->push(r);
    return res;
}

SQInteger sq_getsize(HSQUIRRELVM v, SQInteger idx)
{
    SQObjectPtr& o = stackAt(v, idx);
    switch (o._type) {
    // Strings report their length, tables their count, arrays their size and userdata their byte
    // size; any other type gives -1.
    case OT_STRING: return o._unVal.pString->len;
    case OT_TABLE: return static_cast<SQInteger>(o._unVal.pTable->count);
    case OT_ARRAY: return o._unVal.pArray->size();
    case OT_USERDATA: return o._unVal.pUserData->size;
    default: return -1;
    }
}

SQRESULT sq_getbase(HSQUIRRELVM v, SQInteger idx)
{
    SQObjectPtr& o = stackAt(v, idx);
    if (o._type != OT_CLASS) return fail(v, "the object is not a class");
    SQClass* b = o._unVal.pClass->base;
    if (b) v->push(SQObjectPtr(OT_CLASS, b));
    else v->pushNull();
    return SQ_OK;
}

SQBool sq_instanceof(HSQUIRRELVM v)
{
    SQObjectPtr& inst = stackAt(v, -1);
    SQObjectPtr& cls = stackAt(v, -2);
    // The class is below the instance on top; neither is popped.
    if (inst._type != OT_INSTANCE || cls._type != OT_CLASS) return SQFalse;
    return inst._unVal.pInstance->instanceOf(cls._unVal.pClass) ? SQTrue : SQFalse;
}

void sq_tostring(HSQUIRRELVM v, SQInteger idx)
{
    SQObjectPtr o = stackAt(v, idx);
    SQObjectPtr r;
    // A conversion that raises pushes "(error)", so one value is pushed in every case.
    if (SQ_FAILED(guarded(v, [&] { r = v->toString(o); }))) r = sqMakeString(v, "(error)");
    v->push(r);
}

void sq_tobool(HSQUIRRELVM v, SQInteger idx, SQBool* b) { *b = v->isFalse(stackAt(v, idx)) ? SQFalse : SQTrue; }

SQRESULT sq_getstring(HSQUIRRELVM v, SQInteger idx, const SQChar** c)
{
    SQObjectPtr& o = stackAt(v, idx);
    if (o._type != OT_STRING) return fail(v, "wrong argument type");
    *c = o._unVal.pString->chars();
    return SQ_OK;
}

SQRESULT sq_getinteger(HSQUIRRELVM v, SQInteger idx, SQInteger* i)
{
    SQObjectPtr& o = stackAt(v, idx);
    // A bool reads as the integer it stores; a float goes through sqFloatToInt.
    if (o._type == OT_INTEGER || o._type == OT_BOOL) *i = o._unVal.nInteger;
    else if (o._type == OT_FLOAT) *i = sqFloatToInt(o._unVal.fFloat);
    else return fail(v, "wrong argument type");
    return SQ_OK;
}

SQRESULT sq_getfloat(HSQUIRRELVM v, SQInteger idx, SQFloat* f)
{
    SQObjectPtr& o = stackAt(v, idx);
    if (o._type == OT_FLOAT) *f = o._unVal.fFloat;
    else if (o._type == OT_INTEGER) *f = static_cast<SQFloat>(o._unVal.nInteger);
    else return fail(v, "wrong argument type");
    return SQ_OK;
}

SQRESULT sq_getbool(HSQUIRRELVM v, SQInteger idx, SQBool* b)
{
    SQObjectPtr& o = stackAt(v, idx);
    if (o._type != OT_BOOL) return fail(v, "wrong argument type");
    *b = o._unVal.nInteger ? SQTrue : SQFalse;
    return SQ_OK;
}

SQRESULT sq_getthread(HSQUIRRELVM v, SQInteger idx, HSQUIRRELVM* thread)
{
    SQObjectPtr& o = stackAt(v, idx);
    if (o._type != OT_THREAD) return fail(v, "wrong argument type");
    *thread = o._unVal.pThread;
    return SQ_OK;
}

SQRESULT sq_getuserpointer(HSQUIRRELVM v, SQInteger idx, SQUserPointer* p)
{
    SQObjectPtr& o = stackAt(v, idx);
    if (o._type != OT_USERPOINTER) return fail(v, "wrong argument type");
    *p = o._unVal.pUserPointer;
    return SQ_OK;
}

SQRESULT sq_getuserdata(HSQUIRRELVM v, SQInteger idx, SQUserPointer* p, SQUserPointer* typetag)
{
    SQObjectPtr& o = stackAt(v, idx);
    if (o._type != OT_USERDATA) return fail(v, "wrong argument type");
    *p = o._unVal.pUserData->data();
    // The tag is written only when the caller asks for it.
    if (typetag) *typetag = o._unVal.pUserData->typeTag;
    return SQ_OK;
}

SQRESULT sq_settypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer typetag)
{
    SQObjectPtr& o = stackAt(v, idx);
    if (o._type == OT_USERDATA) o._unVal.pUserData->typeTag = typetag;
    else if (o._type == OT_CLASS) o._unVal.pClass->typeTag = typetag;
    else return fail(v, "invalid object type");
    return SQ_OK;
}

SQRESULT sq_getobjtypetag(HSQOBJECT* o, SQUserPointer* typetag)
{
    switch (o->_type) {
    case OT_USERDATA: *typetag = o->_unVal.pUserData->typeTag; return SQ_OK;
    case OT_CLASS: *typetag = o->_unVal.pClass->typeTag; return SQ_OK;
    // An instance reports its class's tag.
    case OT_INSTANCE: *typetag = o->_unVal.pInstance->klass->typeTag; return SQ_OK;
    default: return SQ_ERROR;
    }
}

SQRESULT sq_gettypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer* typetag)
{
    if (SQ_FAILED(sq_getobjtypetag(&stackAt(v, idx), typetag))) return fail(v, "invalid object type");
    return SQ_OK;
}

void sq_setreleasehook(HSQUIRRELVM v, SQInteger idx, SQRELEASEHOOK hook)
{
    SQObjectPtr& o = stackAt(v, idx);
    // Other types are ignored without an error.
    if (o._type == OT_USERDATA) o._unVal.pUserData->hook = hook;
    else if (o._type == OT_INSTANCE) o._unVal.pInstance->hook = hook;
    else if (o._type == OT_CLASS) o._unVal.pClass->hook = hook;
}

SQChar* sq_getscratchpad(HSQUIRRELVM v, SQInteger minsize)
{
    size_t need = static_cast<size_t>(minsize > 0 ? minsize : 1);
    // Growth is half again the need: asking for 100 on a smaller pad gives 150; a later growing
    // call can move the pad.
    if (v->shared->scratch.size() < need) v->shared->scratch.resize(need + need / 2);
    return v->shared->scratch.data();
}

SQRESULT sq_getclosureinfo(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger* nparams, SQUnsignedInteger* nfreevars)
{
    SQObjectPtr& o = stackAt(v, idx);
    if (o._type == OT_CLOSURE) {
        *nparams = o._unVal.pClosure->proto->nParams;
        *nfreevars = static_cast<SQUnsignedInteger>(o._unVal.pClosure->outers.size());
        return SQ_OK;
    }
    if (o._type == OT_NATIVECLOSURE) {
        *nparams = static_cast<SQUnsignedInteger>(o._unVal.pNativeClosure->nParamsCheck);
        *nfreevars = static_cast<SQUnsignedInteger>(o._unVal.pNativeClosure->outers.size());
        return SQ_OK;
    }
    return fail(v, "the object is not a closure");
}

SQRESULT sq_setnativeclosurename(HSQUIRRELVM v, SQInteger idx, const SQChar* name)
{
    SQObjectPtr& o = stackAt(v, idx);
    if (o._type != OT_NATIVECLOSURE) return fail(v, "the object is not a nativeclosure");
    o._unVal.pNativeClosure->name = v->shared->strObj(name);
    return SQ_OK;
}

SQRESULT sq_setinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer p)
{
    SQObjectPtr& o = stackAt(v, idx);
    if (o._type != OT_INSTANCE) return fail(v, "the object is not a class instance");
    o._unVal.pInstance->up = p;
    return SQ_OK;
}

SQRESULT sq_getinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer* p, SQUserPointer typetag)
{
    SQObjectPtr& o = stackAt(v, idx);
    if (o._type != OT_INSTANCE) return fail(v, "the object is not a class instance");
    SQInstance* inst = o._unVal.pInstance;
    if (typetag) {
        bool found = false;
        // The class and then each base is checked, so an instance of a derived class passes with a
        // base's tag.
        for (SQClass* c = inst->klass; c; c = c->base) {
            if (c->typeTag == typetag) {
                found = true;
                break;
            }
        }
        if (!found) return fail(v, "invalid type tag");
    }
    *p = inst->up;
    return SQ_OK;
}

SQRESULT sq_setclassudsize(HSQUIRRELVM v, SQInteger idx, SQInteger udsize)
{
    SQObjectPtr& o = stackAt(v, idx);
    if (o._type != OT_CLASS) return fail(v, "the object is not a class");
    // udSize only changes while the class is not locked.
    if (o._unVal.pClass->locked) return fail(v, "the class is locked");
    o._unVal.pClass->udSize = udsize;
    return SQ_OK;
}

SQRESULT sq_newclass(HSQUIRRELVM v, SQBool hasbase)
{
    SQObjectPtr base;
    if (hasbase) {
        // The base stays on the stack until the class is made and is popped only on success.
        base = stackAt(v, -1);
        if (base._type != OT_CLASS) return fail(v, "invalid base type");
    }
    SQObjectPtr cls;
    SQRESULT r = guarded(v, [&] { cls = v->createClass(base, SQObjectPtr()); });
    if (SQ_FAILED(r)) return r;
    if (hasbase) v->pop(1);
    v->push(cls);
    return SQ_OK;
}

SQRESULT sq_createinstance(HSQUIRRELVM v, SQInteger idx)
{
    SQObjectPtr& o = stackAt(v, idx);
    if (o._type != OT_CLASS) return fail(v, "the object is not a class");
    v->push(SQObjectPtr(OT_INSTANCE, SQInstance::create(v->shared, o._unVal.pClass)));
    return SQ_OK;
}

SQRESULT sq_setattributes(HSQUIRRELVM v, SQInteger idx)
{
    SQObjectPtr& o = stackAt(v, idx);
    if (o._type != OT_CLASS) return fail(v, "the object is not a class");
    // Key at -2, value at -1; the old attributes replace both, and a key getAttributes does not
    // find fails with nothing popped.
    SQObjectPtr key = stackAt(v, -2), val = stackAt(v, -1);
    SQObjectPtr old;
    SQClass* c = o._unVal.pClass;
    if (!c->getAttributes(key, old)) return fail(v, "wrong index");
    c->setAttributes(key, val);
    v->pop(2);
    v->push(old);
    return SQ_OK;
}

SQRESULT sq_getattributes(HSQUIRRELVM v, SQInteger idx)
{
    SQObjectPtr& o = stackAt(v, idx);
    if (o._type != OT_CLASS) return fail(v, "the object is not a class");
    SQObjectPtr key = stackAt(v, -1);
    SQObjectPtr attrs;
    if (!o._unVal.pClass->getAttributes(key, attrs)) return fail(v, "wrong index");
    v->pop(1);
    v->push(attrs);
    return SQ_OK;
}

SQRESULT sq_getclass(HSQUIRRELVM v, SQInteger idx)
{
    SQObjectPtr& o = stackAt(v, idx);
    if (o._type != OT_INSTANCE) return fail(v, "the object is not a class instance");
    v->push(SQObjectPtr(OT_CLASS, o._unVal.pInstance->klass));
    return SQ_OK;
}

void sq_weakref(HSQUIRRELVM v, SQInteger idx)
{
    SQObjectPtr o = stackAt(v, idx);
    // Values that are not reference counted are pushed as they are.
    if (ISREFCOUNTED(o._type)) v->push(SQObjectPtr(OT_WEAKREF, o._unVal.pRefCounted->getWeakRef(o._type)));
    else v->push(o);
}

SQRESULT sq_getdefaultdelegate(HSQUIRRELVM v, SQObjectType t)
{
    SQTable* d = v->defaultDelegate(t);
    if (!d) return fail(v, "the type doesn't have a default delegate");
    v->push(SQObjectPtr(OT_TABLE, d));
    return SQ_OK;
}

SQRESULT sq_pushroottable(HSQUIRRELVM v)
{
    v->push(v->rootTable);
    return SQ_OK;
}
SQRESULT sq_pushregistrytable(HSQUIRRELVM v)
{
    v->push(v->shared->registry);
    return SQ_OK;
}
SQRESULT sq_pushconsttable(HSQUIRRELVM v)
{
    v->push(v->shared->constTable);
    return SQ_OK;
}
void sq_setroottable(HSQUIRRELVM v)
{
    SQObjectPtr& o = stackAt(v, -1);
    // Any value other than a table or null is dropped without effect.
    if (o._type == OT_TABLE || o._type == OT_NULL) v->rootTable = o;
    v->pop(1);
}
void sq_setconsttable(HSQUIRRELVM v)
{
    SQObjectPtr& o = stackAt(v, -1);
    if (o._type == OT_TABLE) v->shared->constTable = o;
    v->pop(1);
}

SQRESULT sq_newslot(HSQUIRRELVM v, SQInteger idx, SQBool bstatic)
{
    // A target, a key and a value are needed above the frame's base.
    if (sq_gettop(v) < 3) return fail(v, "not enough params in the stack");
    SQObjectPtr self = stackAt(v, idx);
    if (self._type != OT_TABLE && self._type != OT_CLASS) return fail(v, "invalid param type");
    SQObjectPtr key = stackAt(v, -2), val = stackAt(v, -1);
    SQRESULT r = guarded(v, [&] { v->newSlot(self, key, val, bstatic != 0); });
    // Key and value are popped only on success; on failure they stay on the stack.
    if (SQ_SUCCEEDED(r)) v->pop(2);
    return r;
}

SQRESULT sq_createslot(HSQUIRRELVM v, SQInteger idx) { return sq_newslot(v, idx, SQFalse); }

SQRESULT sq_deleteslot(HSQUIRRELVM v, SQInteger idx, SQBool pushval)
{
    SQObjectPtr self = stackAt(v, idx);
    if (self._type != OT_TABLE) return fail(v, "invalid param type");
    SQObjectPtr key = stackAt(v, -1);
    SQObjectPtr out;
    bool found = false;
    // Whether the key existed does not change the result; only a script error fails.
    SQRESULT r = guarded(v, [&] { found = v->deleteSlot(self, key, out); });
    if (SQ_FAILED(r)) return r;
    v->pop(1);
    if (pushval) v->push(out);
    (void)found;
    return SQ_OK;
}

SQRESULT sq_rawdeleteslot(HSQUIRRELVM v, SQInteger idx, SQBool pushval)
{
    SQObjectPtr self = stackAt(v, idx);
    if (self._type != OT_TABLE) return fail(v, "invalid param type");
    SQObjectPtr key = stackAt(v, -1);
    SQObjectPtr out;
    SQRESULT r = guarded(v, [&] { v->deleteSlot(self, key, out, true); });
    if (SQ_FAILED(r)) return r;
    v->pop(1);
    if (pushval) v->push(out);
    return SQ_OK;
}

SQRESULT sq_set(HSQUIRRELVM v, SQInteger idx)
{
    SQObjectPtr self = stackAt(v, idx);
    SQObjectPtr key = stackAt(v, -2), val = stackAt(v, -1);
    bool ok = false;
    SQRESULT r = guarded(v, [&] { ok = v->set(self, key, val); });
    if (SQ_FAILED(r)) return r;
    // When set reports a missing index, key and value stay on the stack.
    if (!ok) return fail(v, "the index doesn't exist");
    v->pop(2);
    return SQ_OK;
}

SQRESULT sq_get(HSQUIRRELVM v, SQInteger idx)
{
    SQObjectPtr self = stackAt(v, idx);
    SQObjectPtr key = stackAt(v, -1);
    SQObjectPtr out;
    bool ok = false;
    SQRESULT r = guarded(v, [&] { ok = v->get(self, key, out); });
    // The key is popped whether or not the lookup succeeds, unlike sq_set.
    v->pop(1);
    if (SQ_FAILED(r)) return r;
    if (!ok) return fail(v, "the index doesn't exist");
    v->push(out);
    return SQ_OK;
}

SQRESULT sq_rawget(HSQUIRRELVM v, SQInteger idx)
{
    SQObjectPtr self = stackAt(v, idx);
    SQObjectPtr key = stackAt(v, -1);
    SQObjectPtr out;
    bool ok = false;
    SQRESULT r = guarded(v, [&] { ok = v->get(self, key, out, true); });
    v->pop(1);
    if (SQ_FAILED(r)) return r;
    if (!ok) return fail(v, "the index doesn't exist");
    v->push(out);
    return SQ_OK;
}

SQRESULT sq_rawset(HSQUIRRELVM v, SQInteger idx)
{
    SQObjectPtr self = stackAt(v, idx);
    SQObjectPtr key = stackAt(v, -2), val = stackAt(v, -1);
    if (key._type == OT_NULL) {
        // A null key is rejected after key and value are popped.
        v->pop(2);
        return fail(v, "null key");
    }
    SQRESULT r = guarded(v, [&] {
        // A table takes the slot directly, so a new key is created; a class goes through newSlot;
        // any other target must already have the key.
        if (self._type == OT_TABLE) self._unVal.pTable->newSlot(key, val);
        else if (self._type == OT_CLASS) v->newSlot(self, key, val, false);
        else if (!v->set(self, key, val, true)) v->raise("the index doesn't exist");
    });
    // Key and value are popped in every case, failure included.
    v->pop(2);
    return r;
}

static SQArray* arrayAt(HSQUIRRELVM v, SQInteger idx)
{
    SQObjectPtr& o = stackAt(v, idx);
    return o._type == OT_ARRAY ? o._unVal.pArray : nullptr;
}

SQRESULT sq_arrayappend(HSQUIRRELVM v, SQInteger idx)
{
    SQArray* a = arrayAt(v, idx);
    if (!a) return fail(v, "the object is not an array");
    // canGrow keeps the array within its size limit.
    if (!a->canGrow()) return fail(v, kSqArrayTooBig);
    a->values.push_back(stackAt(v, -1));
    v->pop(1);
    return SQ_OK;
}

SQRESULT sq_arraypop(HSQUIRRELVM v, SQInteger idx, SQBool pushval)
{
    SQArray* a = arrayAt(v, idx);
    if (!a) return fail(v, "the object is not an array");
    if (a->values.empty()) return fail(v, "empty array");
    // The last value is moved out before pop_back, so it survives to be pushed.
    SQObjectPtr last = std::move(a->values.back());
    a->values.pop_back();
    if (pushval) v->push(last);
    return SQ_OK;
}

SQRESULT sq_arrayresize(HSQUIRRELVM v, SQInteger idx, SQInteger newsize)
{
    SQArray* a = arrayAt(v, idx);
    if (!a) return fail(v, "the object is not an array");
    if (newsize < 0) return fail(v, "negative size");
    if (newsize > kSqMaxArraySize) return fail(v, kSqArrayTooBig);
    // New slots hold default values; an allocation failure comes back as SQ_ERROR.
    return guarded(v, [&] { a->values.resize(static_cast<size_t>(newsize)); });
}

SQRESULT sq_arrayreverse(HSQUIRRELVM v, SQInteger idx)
{
    SQArray* a = arrayAt(v, idx);
    if (!a) return fail(v, "the object is not an array");
    std::reverse(a->values.begin(), a->values.end());
    return SQ_OK;
}

SQRESULT sq_arrayremove(HSQUIRRELVM v, SQInteger idx, SQInteger itemidx)
{
    SQArray* a = arrayAt(v, idx);
    if (!a) return fail(v, "the object is not an array");
    if (itemidx < 0 || itemidx >= a->size()) return fail(v, "index out of range");
    // The removed value lives until return, so it is released only after erase has closed the gap;
    // nothing is pushed.
    SQObjectPtr removed = std::move(a->values[static_cast<size_t>(itemidx)]);
    a->values.erase(a->values.begin() + itemidx);
    return SQ_OK;
}

SQRESULT sq_arrayinsert(HSQUIRRELVM v, SQInteger idx, SQInteger destpos)
{
    SQArray* a = arrayAt(v, idx);
    if (!a) return fail(v, "the object is not an array");
    // destpos equal to the size appends at the end.
    if (destpos < 0 || destpos > a->size()) return fail(v, "index out of range");
    if (!a->canGrow()) return fail(v, kSqArrayTooBig);
    a->values.insert(a->values.begin() + destpos, stackAt(v, -1));
    v->pop(1);
    return SQ_OK;
}

SQRESULT sq_setdelegate(HSQUIRRELVM v, SQInteger idx)
{
    SQObjectPtr self = stackAt(v, idx);
    SQObjectPtr d = stackAt(v, -1);
    SQTable* dt = d._type == OT_TABLE ? d._unVal.pTable : nullptr;
    if (self._type == OT_TABLE) {
        // A table's delegate goes through the machine, which may raise; userdata take a table or
        // null directly.
        SQRESULT r = guarded(v, [&] { v->setDelegate(self, d); });
        if (SQ_FAILED(r)) return r;
    } else if (self._type == OT_USERDATA) {
        if (d._type != OT_TABLE && d._type != OT_NULL) return fail(v, "invalid delegate");
        self._unVal.pUserData->setDelegate(dt);
    } else {
        return fail(v, "invalid type");
    }
    v->pop(1);
    return SQ_OK;
}

SQRESULT sq_getdelegate(HSQUIRRELVM v, SQInteger idx)
{
    SQObjectPtr& self = stackAt(v, idx);
    SQTable* d = nullptr;
    if (self._type == OT_TABLE) d = self._unVal.pTable->delegate;
    else if (self._type == OT_USERDATA) d = self._unVal.pUserData->delegate;
    else return fail(v, "wrong type");
    if (d) v->push(SQObjectPtr(OT_TABLE, d));
    else v->pushNull();
    return SQ_OK;
}

SQRESULT sq_clone(HSQUIRRELVM v, SQInteger idx)
{
    SQObjectPtr o = stackAt(v, idx);
    SQObjectPtr r;
    SQRESULT res = guarded(v, [&] { r = v->cloneValue(o); });
    if (SQ_SUCCEEDED(res)) v->push(r);
    return res;
}

SQRESULT sq_setfreevariable(HSQUIRRELVM v, SQInteger idx, SQInteger nval)
{
    SQObjectPtr& o = stackAt(v, idx);
    std::vector<SQObjectPtr>* outers = nullptr;
    if (o._type == OT_CLOSURE) outers = &o._unVal.pClosure->outers;
    else if (o._type == OT_NATIVECLOSURE) outers = &o._unVal.pNativeClosure->outers;
    else return fail(v, "the object is not a closure");
    // The index must name an existing free variable; the new value is taken from the top and
    // popped.
    if (nval < 0 || static_cast<size_t>(nval) >= outers->size()) return fail(v, "invalid free var index");
    (*outers)[static_cast<size_t>(nval)] = stackAt(v, -1);
    v->pop(1);
    return SQ_OK;
}

const SQChar* sq_getfreevariable(HSQUIRRELVM v, SQInteger idx, SQInteger nval)
{
    SQObjectPtr& o = stackAt(v, idx);
    // Only script closures carry free variable names; for anything else nothing is pushed.
    if (o._type != OT_CLOSURE) return nullptr;
    SQClosure* c = o._unVal.pClosure;
    if (nval < 0 || static_cast<size_t>(nval) >= c->outers.size()) return nullptr;
    SQObjectPtr val = c->outers[static_cast<size_t>(nval)];
    v->push(val);
    return c->proto->outerNames[static_cast<size_t>(nval)].c_str();
}

SQRESULT sq_next(HSQUIRRELVM v, SQInteger idx)
{
    SQObjectPtr container = stackAt(v, idx);
    SQObjectPtr iter = stackAt(v, -1);
    // The iterator on top holds the next position; null or any non-integer starts at 0.
    SQInteger pos = iter._type == OT_INTEGER ? iter._unVal.nInteger : 0;
    SQObjectPtr key, val;
    switch (container._type) {
    case OT_ARRAY: {
        SQArray* a = container._unVal.pArray;
        // At the end SQ_ERROR is returned with no message and nothing pushed or changed; the
        // caller pops the iterator.
        if (pos >= a->size()) return SQ_ERROR;
        key.setInteger(pos);
        val = a->values[static_cast<size_t>(pos)];
        ++pos;
        break;
    }
    case OT_TABLE:
    case OT_CLASS: {
        SQTable* t = container._type == OT_TABLE ? container._unVal.pTable : container._unVal.pClass->members;
        // next gives the index of the next entry from pos, so pos is stored as n + 1. Example for
        // an array of two: key 0 then 1, then SQ_ERROR.
        int32_t n = t->next(pos);
        if (n < 0) return SQ_ERROR;
        t->entryAt(n, key, val);
        // For a class the value is read again through the class's get rather than taken from the
        // raw entry.
        if (container._type == OT_CLASS) container._unVal.pClass->get(key, val);
        pos = n + 1;
        break;
    }
    default: return fail(v, "cannot iterate this type");
    }
    // The iterator is updated in place, then key and value are pushed above it.
    stackAt(v, -1).setInteger(pos);
    v->push(key);
    v->push(val);
    return SQ_OK;
}

SQRESULT sq_getweakrefval(HSQUIRRELVM v, SQInteger idx)
{
    SQObjectPtr& o = stackAt(v, idx);
    if (o._type != OT_WEAKREF) return fail(v, "the object must be a weakref");
    v->push(SQObjectPtr(o._unVal.pWeakRef->obj));
    return SQ_OK;
}

SQRESULT sq_clear(HSQUIRRELVM v, SQInteger idx)
{
    SQObjectPtr o = stackAt(v, idx);
    if (o._type == OT_TABLE) o._unVal.pTable->clear();
    else if (o._type == OT_ARRAY) {
        SQValueVector old;
        // The values are swapped into a local, so they are released only after the array is
        // already empty.
        old.swap(o._unVal.pArray->values);
    } else return fail(v, "clear only works on table and array");
    return SQ_OK;
}

namespace {

// sq_call and sq_callsuspendable: only a caller that passes `suspended` lets
// the call suspend the machine.
SQRESULT callOnStack(HSQUIRRELVM v, SQInteger params, SQBool retval, SQBool raiseerror, bool* suspended)
{
    // params counts the this argument and the function sits below them: with a closure, this and
    // one argument, params is 2 and the function is at top − 3.
    if (params < 1 || v->top - v->stackBase < params + 1) return fail(v, "not enough parameters in the stack");
    int32_t base = v->top - params;
    SQObjectPtr fn = v->stack[static_cast<size_t>(base - 1)];
    SQObjectPtr result;
    if (!v->apiCall(fn, static_cast<int32_t>(params), base, result, raiseerror != 0, suspended)) {
        // On failure only the arguments are popped; the function stays.
        v->pop(static_cast<int32_t>(params));
        return SQ_ERROR;
    }
    // A suspended call pops nothing; its arguments stay for the machine to resume from.
    if (suspended && *suspended) return SQ_OK;
    // The arguments are popped, the function stays for the caller to pop, and the result goes
    // above it when asked.
    v->pop(static_cast<int32_t>(params));
    if (retval) v->push(result);
    return SQ_OK;
}

} // namespace

SQRESULT sq_call(HSQUIRRELVM v, SQInteger params, SQBool retval, SQBool raiseerror)
{
    return callOnStack(v, params, retval, raiseerror, nullptr);
}

SQRESULT sq_callsuspendable(HSQUIRRELVM v, SQInteger params, SQBool retval, SQBool raiseerror)
{
    bool suspended = false;
    return callOnStack(v, params, retval, raiseerror, &suspended);
}

SQRESULT sq_resume(HSQUIRRELVM v, SQBool retval, SQBool raiseerror)
{
    SQObjectPtr g = stackAt(v, -1);
    if (g._type != OT_GENERATOR) return fail(v, "only generators can be resumed");
    SQObjectPtr result;
    int32_t savedTop = v->top;
    bool savedRaise = v->apiRaiseError;
    // The raise setting applies to this resume only and is restored afterwards.
    v->apiRaiseError = raiseerror != 0;
    SQRESULT r = guarded(v, [&] { v->resumeGenerator(g._unVal.pGenerator, result); });
    v->apiRaiseError = savedRaise;
    // The top is restored on success too, so the generator stays on the stack.
    v->top = savedTop;
    if (SQ_FAILED(r)) return r;
    if (retval) v->push(result);
    return SQ_OK;
}

const SQChar* sq_getlocal(HSQUIRRELVM v, SQUnsignedInteger level, SQUnsignedInteger nseq)
{
    // Level 0 is the innermost frame; frames without a prototype are native and have no locals.
    if (level >= v->frames.size()) return nullptr;
    SQCallFrame& f = v->frames[v->frames.size() - 1 - level];
    if (!f.proto) return nullptr;
    const SQFunctionProto& p = *f.proto;
    uint32_t pc = static_cast<uint32_t>(f.ip - p.code.data());
    // Live ranges are checked against the instruction just before ip.
    pc = pc > 0 ? pc - 1 : 0;
    // The order scripts see: free variables as declared, then the locals
    // live at pc and the parameters, latest declared first, ending with this.
    size_t nParams = p.paramNames.size();
    size_t fixed = nParams + p.outerNames.size();
    if (nseq < p.outerNames.size()) {
        // Free variables sit in the frame right after the parameters.
        v->push(v->stack[static_cast<size_t>(f.base) + nParams + nseq]);
        return p.outerNames[nseq].c_str();
    }
    SQUnsignedInteger n = nseq - p.outerNames.size();
    // A foreach loop's iterator and unnamed index show; the other hidden
    // registers (the container, a switch value) do not.
    auto shown = [](const std::string& name) {
        return !name.empty() && (name[0] != '@' || name == "@ITERATOR@" || name == "@INDEX@");
    };
    std::vector<const SQLocalVarInfo*> live;
    for (const SQLocalVarInfo& l : p.locals) {
        // Registers below fixed belong to parameters and free variables, which are reported apart.
        if (l.reg < fixed || !shown(l.name)) continue;
        if (pc >= l.startPc && pc < l.endPc) live.push_back(&l);
    }
    if (n < live.size()) {
        // Latest declared first; of a foreach loop's locals, which start
        // together, the iterator comes first, then the value and the key.
        auto rank = [](const SQLocalVarInfo* l) { return l->name == "@ITERATOR@" ? UINT32_MAX : l->reg; };
        std::stable_sort(live.begin(), live.end(), [&](const SQLocalVarInfo* a, const SQLocalVarInfo* b) {
            return a->startPc != b->startPc ? a->startPc > b->startPc : rank(a) > rank(b);
        });
        const SQLocalVarInfo& l = *live[n];
        v->push(v->stack[static_cast<size_t>(f.base) + l.reg]);
        return l.name.c_str();
    }
    n -= live.size();
    if (n >= nParams) return nullptr;
    // Example with three parameters this, a, b: n 0 gives b, n 2 gives this, and n 3 gives
    // nullptr.
    size_t param = nParams - 1 - n;
    v->push(v->stack[static_cast<size_t>(f.base) + param]);
    return p.paramNames[param].c_str();
}

SQRESULT sq_throwerror(HSQUIRRELVM v, const SQChar* err)
{
    v->lastError = v->shared->strObj(err);
    return SQ_ERROR;
}

void sq_reseterror(HSQUIRRELVM v) { v->lastError.setNull(); }
void sq_getlasterror(HSQUIRRELVM v) { v->push(v->lastError); }

SQRESULT sq_getstackobj(HSQUIRRELVM v, SQInteger idx, HSQOBJECT* po)
{
    // An index outside the stack fails before anything is read.
    if (!v->validIndex(idx)) return fail(v, "invalid index");
    *po = stackAt(v, idx);
    return SQ_OK;
}

void sq_pushobject(HSQUIRRELVM v, HSQOBJECT obj) { v->push(obj); }

void sq_addref(HSQUIRRELVM v, HSQOBJECT* po)
{
    if (!ISREFCOUNTED(po->_type)) return;
    po->_unVal.pRefCounted->addRef();
    // Each host reference is counted per object, so sq_close can drop whatever is still held.
    ++v->shared->apiRefs[po->_unVal.pRefCounted];
}

SQBool sq_release(HSQUIRRELVM v, HSQOBJECT* po)
{
    if (!ISREFCOUNTED(po->_type)) return SQTrue;
    auto it = v->shared->apiRefs.find(po->_unVal.pRefCounted);
    // An object never added by sq_addref is not released, and SQFalse is returned.
    if (it == v->shared->apiRefs.end()) return SQFalse;
    bool last = --it->second == 0;
    if (last) v->shared->apiRefs.erase(it);
    // The pointer is saved first because resetting the handle clears it; the handle is reset only
    // when the last host reference goes.
    SQRefCounted* p = po->_unVal.pRefCounted;
    if (last) sq_resetobject(po);
    p->release();
    return last ? SQTrue : SQFalse;
}

void sq_resetobject(HSQOBJECT* po)
{
    po->_type = OT_NULL;
    po->_unVal.pUserPointer = nullptr;
}
void sq_resetobject(HSQUIRRELVM, HSQOBJECT* po) { sq_resetobject(po); }

const SQChar* sq_objtostring(HSQOBJECT* o) { return o->_type == OT_STRING ? o->_unVal.pString->chars() : nullptr; }
SQBool sq_objtobool(HSQOBJECT* o) { return o->_type == OT_BOOL && o->_unVal.nInteger ? SQTrue : SQFalse; }
SQInteger sq_objtointeger(HSQOBJECT* o)
{
    if (o->_type == OT_INTEGER) return o->_unVal.nInteger;
    if (o->_type == OT_FLOAT) return sqFloatToInt(o->_unVal.fFloat);
    return 0;
}
SQFloat sq_objtofloat(HSQOBJECT* o)
{
    if (o->_type == OT_FLOAT) return o->_unVal.fFloat;
    if (o->_type == OT_INTEGER) return static_cast<SQFloat>(o->_unVal.nInteger);
    return 0;
}

SQInteger sq_collectgarbage(HSQUIRRELVM v) { return v->shared->collect(); }

SQRESULT sq_writeclosure(HSQUIRRELVM v, SQWRITEFUNC writef, SQUserPointer up)
{
    // The closure must be on top; the writer's error text becomes lastError.
    if (!writef || !v->validIndex(-1)) return fail(v, "a closure must be on top of the stack");
    std::string error;
    if (!sqWriteClosure(v->shared, stackAt(v, -1), writef, up, error)) return fail(v, error.c_str());
    return SQ_OK;
}
SQRESULT sq_readclosure(HSQUIRRELVM v, SQREADFUNC readf, SQUserPointer up)
{
    if (!readf) return fail(v, "no read function");
    std::string error;
    SQObjectPtr closure;
    if (!sqReadClosure(v->shared, readf, up, closure, error)) return fail(v, error.c_str());
    v->push(closure);
    return SQ_OK;
}

SQRESULT sq_stackinfos(HSQUIRRELVM v, SQInteger level, SQStackInfos* si)
{
    if (level < 0 || static_cast<size_t>(level) >= v->frames.size()) return SQ_ERROR;
    SQCallFrame& f = v->frames[v->frames.size() - 1 - static_cast<size_t>(level)];
    // These defaults stay for native frames; a named native closure reports its name.
    si->funcname = "unknown";
    si->source = "NATIVE";
    si->line = -1;
    if (f.proto) {
        si->funcname = f.proto->name._type == OT_STRING ? f.proto->name._unVal.pString->chars() : "unknown";
        si->source = f.proto->sourceName._type == OT_STRING ? f.proto->sourceName._unVal.pString->chars() : "unknown";
        si->line = v->currentLine(f);
    } else if (f.closure._type == OT_NATIVECLOSURE) {
        const SQObjectPtr& n = f.closure._unVal.pNativeClosure->name;
        if (n._type == OT_STRING) si->funcname = n._unVal.pString->chars();
    }
    return SQ_OK;
}

SQRESULT sq_getfunctioninfo(HSQUIRRELVM v, SQInteger level, SQFunctionInfo* fi)
{
    if (level < 0 || static_cast<size_t>(level) >= v->frames.size()) return SQ_ERROR;
    SQCallFrame& f = v->frames[v->frames.size() - 1 - static_cast<size_t>(level)];
    // Native frames carry no function info.
    if (!f.proto) return SQ_ERROR;
    fi->funcid = f.proto;
    fi->name = f.proto->name._type == OT_STRING ? f.proto->name._unVal.pString->chars() : "unknown";
    fi->source = f.proto->sourceName._type == OT_STRING ? f.proto->sourceName._unVal.pString->chars() : "unknown";
    return SQ_OK;
}

void sq_setdebughook(HSQUIRRELVM v)
{
    SQObjectPtr& o = stackAt(v, -1);
    // Values of other types are ignored, but the top is popped either way.
    if (o._type == OT_CLOSURE || o._type == OT_NATIVECLOSURE || o._type == OT_NULL) v->shared->setDebugHook(o);
    v->pop(1);
}
