/*
 * Interns the metamethod names and the constructor name, and creates the registry and const tables
 * when a state is built. It also runs cycle collection over the doubly linked list of
 * collectables: collect counts references coming from outside the graph, marks everything
 * reachable from them, and frees the rest. The close-time steps runReleaseHooks and clearAll walk
 * the same list. Each pass holds an extra reference to every object it touches, so releases made
 * during the pass cannot destroy objects it still has to visit.
 */
#include "SqSharedState.h"

#include "SqTable.h"

namespace {
// The order must match SQMetaMethod, because the constructor stores entry i in metaNames[i], which
// metaMethodNamed maps back to enum value i.
const char* const kMetaNames[MT_COUNT] = {"_add", "_sub", "_mul", "_div", "_unm", "_modulo", "_set", "_get",
                                          "_typeof", "_nexti", "_cmp", "_call", "_cloned", "_newslot", "_delslot",
                                          "_tostring", "_newmember", "_inherited"};

bool isCollectableType(SQObjectType t)
{
    switch (t) {
    case OT_TABLE: case OT_ARRAY: case OT_USERDATA: case OT_CLOSURE: case OT_NATIVECLOSURE: case OT_GENERATOR:
    case OT_THREAD: case OT_CLASS: case OT_INSTANCE: return true;
    default: return false;
    }
}

SQCollectable* asCollectable(const SQObject& o)
{
    if (!isCollectableType(o._type)) return nullptr;
    SQCollectable* c = static_cast<SQCollectable*>(o._unVal.pRefCounted);
    // An object whose ss is null is treated as outside the collector, so it is neither counted nor
    // marked.
    return c->ss ? c : nullptr;
}
} // namespace

SQSharedState::SQSharedState() : strings(this)
{
    for (int i = 0; i < MT_COUNT; ++i) metaNames[i] = strObj(kMetaNames[i]);
    constructorName = strObj("constructor");
    registry = SQObjectPtr(OT_TABLE, SQTable::create(this));
    constTable = SQObjectPtr(OT_TABLE, SQTable::create(this));
}

SQMetaMethod SQSharedState::metaMethodNamed(const SQObject& key) const
{
    // Strings are interned: the same name is the same string object.
    if (key._type != OT_STRING) return MT_COUNT;
    for (int i = 0; i < MT_COUNT; ++i) {
        if (metaNames[i]._unVal.pString == key._unVal.pString) return static_cast<SQMetaMethod>(i);
    }
    return MT_COUNT;
}

SQSharedState::~SQSharedState()
{
    for (auto& m : metaNames) m.setNull();
    constructorName.setNull();
}

SQInteger SQSharedState::collect()
{
    for (SQCollectable* o = gcList; o; o = o->gcNext) {
        // gcCount starts at refCount. The next loop subtracts every reference held by another
        // collectable. For example, two tables that only refer to each other start at 1 each and
        // drop to 0.
        o->gcCount = static_cast<int32_t>(o->refCount);
        o->gcMarked = false;
    }
    for (SQCollectable* o = gcList; o; o = o->gcNext) {
        o->visitRefs(
            [](SQObject& v, void*) {
                if (SQCollectable* c = asCollectable(v)) --c->gcCount;
            },
            nullptr);
    }
    std::vector<SQCollectable*> work;
    for (SQCollectable* o = gcList; o; o = o->gcNext) {
        // An object without references is being destroyed, or waits to be: a
        // collection a release hook runs leaves it, and all it still holds,
        // to that destruction.
        if ((o->gcCount > 0 || o->refCount == 0) && !o->gcMarked) {
            o->gcMarked = true;
            work.push_back(o);
        }
    }
    // Marks depth first with an explicit stack, so deep object graphs do not recurse on the native
    // stack.
    while (!work.empty()) {
        SQCollectable* o = work.back();
        work.pop_back();
        o->visitRefs(
            [](SQObject& v, void* ctx) {
                SQCollectable* c = asCollectable(v);
                if (c && !c->gcMarked) {
                    c->gcMarked = true;
                    static_cast<std::vector<SQCollectable*>*>(ctx)->push_back(c);
                }
            },
            &work);
    }
    std::vector<SQCollectable*> garbage;
    for (SQCollectable* o = gcList; o; o = o->gcNext) {
        if (!o->gcMarked) garbage.push_back(o);
    }
    // The extra reference keeps each garbage object alive while clearRefs breaks the cycles. The
    // final release then brings it to zero and destroys it, after no other garbage object still
    // points at it.
    for (SQCollectable* o : garbage) o->addRef();
    for (SQCollectable* o : garbage) o->clearRefs();
    for (SQCollectable* o : garbage) o->release();
    return static_cast<SQInteger>(garbage.size());
}

void SQSharedState::runReleaseHooks()
{
    // Hooks may create objects that have hooks of their own, so passes repeat until one runs no
    // hook.
    for (bool ran = true; ran;) {
        std::vector<SQCollectable*> all;
        for (SQCollectable* o = gcList; o; o = o->gcNext) all.push_back(o);
        for (SQCollectable* o : all) o->addRef();
        ran = false;
        // The hook call comes before || so that it runs even after an earlier hook has set ran.
        for (SQCollectable* o : all) ran = o->runReleaseHook() || ran;
        for (SQCollectable* o : all) o->release();
    }
}

void SQSharedState::clearAll()
{
    std::vector<SQCollectable*> all;
    for (SQCollectable* o = gcList; o; o = o->gcNext) all.push_back(o);
    for (SQCollectable* o : all) o->addRef();
    for (SQCollectable* o : all) o->clearRefs();
    for (SQCollectable* o : all) o->release();
}
