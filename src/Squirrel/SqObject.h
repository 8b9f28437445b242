// Core value representation: tagged values with reference counting.
#pragma once

#include <Squirrel/squirrel.h>
#include <mrl/FloatToInteger.h>

#include <cstdint>
#include <cstring>
#include <vector>

struct SQSharedState;

// The interpreter loop is one large function in which the compiler would
// otherwise leave these small value operations as calls.
#if defined(__GNUC__)
#define SQ_FORCEINLINE __attribute__((always_inline)) inline
#else
#define SQ_FORCEINLINE inline
#endif

// Base of every heap value. Destruction is deferred through a queue so that
// releasing a long chain of objects never recurses deeply.
struct SQRefCounted {
    uint32_t refCount = 0;
    SQWeakRef* weakRef = nullptr;
    virtual ~SQRefCounted();
    // Frees the object; strings override it to leave the intern table (whose
    // lookups pass over a string waiting for its destruction).
    virtual void destroy() { delete this; }
    SQ_FORCEINLINE void addRef() { ++refCount; }
    SQ_FORCEINLINE void release()
    {
        if (--refCount == 0) {
            scheduleDestroy(this);
        }
    }
    // Clears the weak reference as the last reference goes, before the
    // destruction, which may wait in the queue: code a release hook runs
    // meanwhile reads null through it and cannot take the object up again.
    static void scheduleDestroy(SQRefCounted* object);
    // Creates (or returns) the weak reference of this object.
    SQWeakRef* getWeakRef(SQObjectType type);

private:
    void dropWeakRef();
};

// Told of every destruction on its thread that ran a release hook: the hook
// may run script code that moves a machine's value stack or call frames, so
// the innermost running interpreter finds its registers again before its next
// instruction.
struct SQDestroyWatcher {
    virtual void releaseHookRan() = 0;

protected:
    ~SQDestroyWatcher() = default;
};
// The watcher of this thread (its innermost running interpreter), or null.
SQDestroyWatcher*& sqDestroyWatcher();
// Runs a release hook of a dying object; the watcher hears of it once the
// destruction in progress is over.
void sqRunReleaseHook(SQRELEASEHOOK hook, SQUserPointer p, SQInteger size);

SQ_FORCEINLINE void sqAddRef(const SQObject& o)
{
    if (ISREFCOUNTED(o._type)) o._unVal.pRefCounted->addRef();
}
SQ_FORCEINLINE void sqRelease(const SQObject& o)
{
    if (ISREFCOUNTED(o._type)) o._unVal.pRefCounted->release();
}

// Writes a 32-bit integer, float or bool into a value word with a single
// store that also clears the rest of the word. Clearing the word first and
// then writing the low half would be two stores, and the copy that usually
// reads the whole word back next could not take it from the store buffer:
// that stall cost more than the arithmetic around it.
SQ_FORCEINLINE void sqStoreScalar(SQObjectValue& v, uint32_t bits)
{
    if constexpr (sizeof(SQObjectValue) == sizeof(uint64_t)) {
        const uint64_t word = bits;
        std::memcpy(&v, &word, sizeof word);
    } else {
        std::memset(&v, 0, sizeof v);
        std::memcpy(&v, &bits, sizeof bits);
    }
}
SQ_FORCEINLINE uint32_t sqIntegerBits(SQInteger i) { return static_cast<uint32_t>(i); }
SQ_FORCEINLINE uint32_t sqFloatBits(SQFloat f)
{
    uint32_t bits;
    static_assert(sizeof bits == sizeof f);
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Owning handle to a value.
struct SQObjectPtr : public SQObject {
    SQObjectPtr()
    {
        _type = OT_NULL;
        _unVal.pUserPointer = nullptr;
    }
    SQ_FORCEINLINE SQObjectPtr(const SQObjectPtr& o)
    {
        _type = o._type;
        _unVal = o._unVal;
        sqAddRef(*this);
    }
    SQ_FORCEINLINE SQObjectPtr(SQObjectPtr&& o) noexcept
    {
        _type = o._type;
        _unVal = o._unVal;
        o._type = OT_NULL;
        o._unVal.pUserPointer = nullptr;
    }
    explicit SQObjectPtr(const SQObject& o)
    {
        _type = o._type;
        _unVal = o._unVal;
        sqAddRef(*this);
    }
    SQ_FORCEINLINE SQObjectPtr(SQObjectType t, SQRefCounted* p)
    {
        _type = t;
        _unVal.pRefCounted = p;
        p->addRef();
    }
    explicit SQObjectPtr(SQInteger i)
    {
        _type = OT_INTEGER;
        sqStoreScalar(_unVal, sqIntegerBits(i));
    }
    explicit SQObjectPtr(SQFloat f)
    {
        _type = OT_FLOAT;
        sqStoreScalar(_unVal, sqFloatBits(f));
    }
    static SQObjectPtr fromBool(bool b)
    {
        SQObjectPtr o;
        o._type = OT_BOOL;
        sqStoreScalar(o._unVal, b ? 1u : 0u);
        return o;
    }
    static SQObjectPtr fromUserPointer(SQUserPointer p)
    {
        SQObjectPtr o;
        o._type = OT_USERPOINTER;
        o._unVal.pUserPointer = p;
        return o;
    }
    SQ_FORCEINLINE ~SQObjectPtr() { sqRelease(*this); }

    SQ_FORCEINLINE SQObjectPtr& operator=(const SQObjectPtr& o)
    {
        SQObject old = *this;
        _type = o._type;
        _unVal = o._unVal;
        sqAddRef(*this);
        sqRelease(old);
        return *this;
    }
    SQ_FORCEINLINE SQObjectPtr& operator=(SQObjectPtr&& o) noexcept
    {
        if (this != &o) {
            SQObject old = *this;
            _type = o._type;
            _unVal = o._unVal;
            o._type = OT_NULL;
            o._unVal.pUserPointer = nullptr;
            sqRelease(old);
        }
        return *this;
    }
    SQ_FORCEINLINE SQObjectPtr& operator=(const SQObject& o)
    {
        SQObject old = *this;
        _type = o._type;
        _unVal = o._unVal;
        sqAddRef(*this);
        sqRelease(old);
        return *this;
    }
    SQ_FORCEINLINE void setInteger(SQInteger i)
    {
        SQObject old = *this;
        _type = OT_INTEGER;
        sqStoreScalar(_unVal, sqIntegerBits(i));
        sqRelease(old);
    }
    SQ_FORCEINLINE void setFloat(SQFloat f)
    {
        SQObject old = *this;
        _type = OT_FLOAT;
        sqStoreScalar(_unVal, sqFloatBits(f));
        sqRelease(old);
    }
    SQ_FORCEINLINE void setBool(bool b)
    {
        SQObject old = *this;
        _type = OT_BOOL;
        sqStoreScalar(_unVal, b ? 1u : 0u);
        sqRelease(old);
    }
    SQ_FORCEINLINE void setNull()
    {
        SQObject old = *this;
        _type = OT_NULL;
        _unVal.pUserPointer = nullptr;
        sqRelease(old);
    }
    SQ_FORCEINLINE void set(SQObjectType t, SQRefCounted* p)
    {
        p->addRef();
        SQObject old = *this;
        _type = t;
        _unVal.pRefCounted = p;
        sqRelease(old);
    }
    // Takes over the reference a plain value carries, releasing the old value.
    SQ_FORCEINLINE void adopt(const SQObject& o)
    {
        SQObject old = *this;
        _type = o._type;
        _unVal = o._unVal;
        sqRelease(old);
    }
    bool isNull() const { return _type == OT_NULL; }
};

// Objects that can hold references to other objects take part in the cycle
// collector: they sit in a doubly linked list of the shared state and can
// enumerate and drop their references.
struct SQCollectable : public SQRefCounted {
    SQCollectable* gcPrev = nullptr;
    SQCollectable* gcNext = nullptr;
    SQSharedState* ss = nullptr;
    int32_t gcCount = 0;   // scratch counter of the collector
    bool gcMarked = false; // scratch mark of the collector
    explicit SQCollectable(SQSharedState* state);
    ~SQCollectable() override;
    // Calls visit on every value this object holds.
    virtual void visitRefs(void (*visit)(SQObject&, void*), void* ctx) = 0;
    // Drops every held reference (used to break garbage cycles).
    virtual void clearRefs() = 0;
    // Runs the object's release hook now if it has one that has not run (a
    // hook runs once); whether one ran.
    virtual bool runReleaseHook() { return false; }
};

inline uint32_t rawType(SQObjectType t) { return static_cast<uint32_t>(t) & 0x00FFFFFFu; }

const SQChar* sqTypeName(SQObjectType t);

// Wrapping arithmetic without undefined behaviour.
inline SQInteger wrapAdd(SQInteger a, SQInteger b)
{
    return static_cast<SQInteger>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline SQInteger wrapSub(SQInteger a, SQInteger b)
{
    return static_cast<SQInteger>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline SQInteger wrapMul(SQInteger a, SQInteger b)
{
    return static_cast<SQInteger>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline SQInteger wrapNeg(SQInteger a) { return static_cast<SQInteger>(0u - static_cast<uint32_t>(a)); }

inline bool sqIsFunction(const SQObject& o) { return o._type == OT_CLOSURE || o._type == OT_NATIVECLOSURE; }

// The machine's float-to-integer conversion, through the engine's one
// checked conversion (a plain cast of an out-of-range float is undefined
// behaviour). Values past the integer range saturate; NaN gives the
// smallest integer, as the processor's own conversion does.
inline SQInteger sqFloatToInt(SQFloat f)
{
    return mrl::FloatToInteger<SQInteger>(f, INT32_MIN);
}
// An integer or float value as an integer (callers check the type).
inline SQInteger sqNumberToInt(const SQObject& o)
{
    return o._type == OT_INTEGER ? o._unVal.nInteger : sqFloatToInt(o._unVal.fFloat);
}
