// Callable values and the small heap types: closures, native closures,
// generators, userdata and weak references.
#pragma once

#include "SqFunctionProto.h"
#include "SqObject.h"
#include "SqTable.h"

// A script closure: one reference to its prototype, taken in the constructor and dropped in the
// destructor, plus its own vectors of free variable and default values.
struct SQClosure : public SQCollectable {
    SQFunctionProto* proto;
    std::vector<SQObjectPtr> outers;   // free variable values
    std::vector<SQObjectPtr> defaults; // default parameter values
    SQObjectPtr env;                   // bound environment (weak reference) or null
    SQClosure(SQSharedState* state, SQFunctionProto* p) : SQCollectable(state), proto(p) { p->addRef(); }
    ~SQClosure() override { proto->release(); }
    SQClosure* clone() const
    {
        // The copy goes through the constructor, so it takes its own reference to the shared
        // prototype.
        SQClosure* c = new SQClosure(ss, proto);
        c->outers = outers;
        c->defaults = defaults;
        c->env = env;
        return c;
    }
    void visitRefs(void (*visit)(SQObject&, void*), void* ctx) override
    {
        // The prototype is not reported; only values held in SQObjectPtr fields are.
        for (SQObjectPtr& v : outers) visit(v, ctx);
        for (SQObjectPtr& v : defaults) visit(v, ctx);
        visit(env, ctx);
    }
    void clearRefs() override
    {
        // Swapping into locals releases the values when this call ends, with the closure's vectors
        // already empty.
        std::vector<SQObjectPtr> a, b;
        a.swap(outers);
        b.swap(defaults);
        env.setNull();
    }
};

struct SQNativeClosure : public SQCollectable {
    SQFUNCTION function;
    std::vector<SQObjectPtr> outers;
    std::vector<uint32_t> typeMask; // accepted raw types per parameter, 0 = any
    SQInteger nParamsCheck = 0;
    SQObjectPtr name;
    SQObjectPtr env;
    SQNativeClosure(SQSharedState* state, SQFUNCTION f) : SQCollectable(state), function(f) {}
    SQNativeClosure* clone() const
    {
        SQNativeClosure* c = new SQNativeClosure(ss, function);
        c->outers = outers;
        c->typeMask = typeMask;
        c->nParamsCheck = nParamsCheck;
        c->name = name;
        c->env = env;
        return c;
    }
    void visitRefs(void (*visit)(SQObject&, void*), void* ctx) override
    {
        for (SQObjectPtr& v : outers) visit(v, ctx);
        visit(env, ctx);
    }
    // Only outers and env are cleared, the same values visitRefs reports; name stays.
    void clearRefs() override
    {
        std::vector<SQObjectPtr> a;
        a.swap(outers);
        env.setNull();
    }
};

// A generator keeps the frame of its suspended closure: the saved registers, the pc to resume at,
// the traps open at the yield and the variable arguments.
struct SQGenerator : public SQCollectable {
    enum State { Suspended, Running, Dead };
    SQObjectPtr closure;
    std::vector<SQObjectPtr> savedStack; // registers of the suspended frame
    uint32_t pc = 0;
    State state = Suspended;
    int32_t resultReg = -1;
    // Try blocks open at the yield: catch pc and error register.
    struct Trap {
        uint32_t catchPc;
        uint32_t errorReg;
    };
    std::vector<Trap> traps;
    std::vector<SQObjectPtr> vargs;
    SQGenerator(SQSharedState* state, const SQObjectPtr& c) : SQCollectable(state), closure(c) {}
    void visitRefs(void (*visit)(SQObject&, void*), void* ctx) override
    {
        visit(closure, ctx);
        for (SQObjectPtr& v : savedStack) visit(v, ctx);
        for (SQObjectPtr& v : vargs) visit(v, ctx);
    }
    void clearRefs() override
    {
        std::vector<SQObjectPtr> a, b;
        a.swap(savedStack);
        b.swap(vargs);
        closure.setNull();
        // A cleared generator is marked Dead, since its closure and saved frame are gone.
        state = Dead;
    }
};

struct SQUserData : public SQCollectable {
    SQTable* delegate = nullptr;
    SQUserPointer typeTag = nullptr;
    SQRELEASEHOOK hook = nullptr;
    SQInteger size = 0;
    SQUserData(SQSharedState* state) : SQCollectable(state) {}
    ~SQUserData() override;
    void destroy() override;
    bool runReleaseHook() override;
    // The data begins at the first 16-byte boundary past the header: with a 72-byte header, (72 +
    // 15) & ~15 gives 80.
    SQUserPointer data() { return reinterpret_cast<char*>(this) + ((sizeof(SQUserData) + 15) & ~size_t(15)); }
    static SQUserData* create(SQSharedState* ss, SQInteger size);
    // The new table gets its reference before the old one is released, so setting the same table
    // again never drops it to zero in between.
    void setDelegate(SQTable* d)
    {
        if (d) d->addRef();
        SQTable* old = delegate;
        delegate = d;
        if (old) old->release();
    }
    void visitRefs(void (*visit)(SQObject&, void*), void* ctx) override
    {
        // A userdata without a delegate reports nothing.
        if (delegate) {
            SQObject d;
            d._type = OT_TABLE;
            d._unVal.pTable = delegate;
            visit(d, ctx);
        }
    }
    void clearRefs() override { setDelegate(nullptr); }
};

struct SQWeakRef : public SQRefCounted {
    SQObject obj; // not owned; set to null when the target dies
};
