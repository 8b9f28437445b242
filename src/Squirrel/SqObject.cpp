/*
 * Implements the runtime side of reference-counted values: deferred destruction, weak references,
 * collector list membership, type names and userdata storage. When a release drops the last
 * reference, scheduleDestroy either destroys the object at once or, if a destruction is already
 * running on this thread, queues it. The outermost call drains that queue, so a long chain of
 * releases never deepens the stack. Once the queue is empty, the thread's watcher is told if any
 * release hook ran during the drain.
 */
#include "SqObject.h"

#include "SqClosure.h"
#include "SqSharedState.h"

namespace {
// Objects waiting for destruction; drained iteratively.
thread_local std::vector<SQRefCounted*>* pendingDestroy = nullptr;
// True while an outermost scheduleDestroy on this thread is draining; nested calls see it and
// queue instead of recursing.
thread_local bool destroying = false;
thread_local SQDestroyWatcher* destroyWatcher = nullptr;
// Set by sqRunReleaseHook; cleared and reported once, at the end of the outermost drain.
thread_local bool hookRanWhileDestroying = false;
} // namespace

SQDestroyWatcher*& sqDestroyWatcher() { return destroyWatcher; }

void sqRunReleaseHook(SQRELEASEHOOK hook, SQUserPointer p, SQInteger size)
{
    hookRanWhileDestroying = true;
    hook(p, size);
}

SQRefCounted::~SQRefCounted()
{
    if (weakRef) dropWeakRef();
}

void SQRefCounted::dropWeakRef()
{
    // The weak reference can outlive its object, so its value is turned to null here, and then the
    // object's own reference to it (taken in getWeakRef) is given back.
    weakRef->obj._type = OT_NULL;
    weakRef->obj._unVal.pUserPointer = nullptr;
    SQWeakRef* w = weakRef;
    weakRef = nullptr;
    w->release();
}

void SQRefCounted::scheduleDestroy(SQRefCounted* object)
{
    if (object->weakRef) object->dropWeakRef();
    // A destroy() that releases member values comes back here with destroying set, so each such
    // object is pushed rather than destroyed recursively.
    if (destroying) {
        if (!pendingDestroy) pendingDestroy = new std::vector<SQRefCounted*>();
        pendingDestroy->push_back(object);
        return;
    }
    destroying = true;
    object->destroy();
    // Objects are popped last-in first-out; each destroy() may push more, and the loop runs until
    // nothing is left.
    while (pendingDestroy && !pendingDestroy->empty()) {
        SQRefCounted* next = pendingDestroy->back();
        pendingDestroy->pop_back();
        next->destroy();
    }
    delete pendingDestroy;
    pendingDestroy = nullptr;
    destroying = false;
    // The watcher hears only after every queued object is gone, and at most once per outermost
    // drain.
    if (hookRanWhileDestroying) {
        hookRanWhileDestroying = false;
        if (destroyWatcher) destroyWatcher->releaseHookRan();
    }
}

SQWeakRef* SQRefCounted::getWeakRef(SQObjectType type)
{
    // Created lazily and only once; the object keeps one reference to it until dropWeakRef.
    if (!weakRef) {
        weakRef = new SQWeakRef();
        weakRef->obj._type = type;
        weakRef->obj._unVal.pRefCounted = this;
        weakRef->addRef();
    }
    return weakRef;
}

SQCollectable::SQCollectable(SQSharedState* state) : ss(state)
{
    // A null state is allowed; such an object is simply not linked into the collector list.
    if (ss) ss->link(this);
}

SQCollectable::~SQCollectable()
{
    if (ss) ss->unlink(this);
}

const SQChar* sqTypeName(SQObjectType t)
{
    switch (t) {
    case OT_NULL: return "null";
    case OT_INTEGER: return "integer";
    case OT_FLOAT: return "float";
    case OT_BOOL: return "bool";
    case OT_STRING: return "string";
    case OT_TABLE: return "table";
    case OT_ARRAY: return "array";
    case OT_USERDATA: return "userdata";
    case OT_CLOSURE: return "function";
    case OT_NATIVECLOSURE: return "function";
    case OT_GENERATOR: return "generator";
    case OT_USERPOINTER: return "userpointer";
    case OT_THREAD: return "thread";
    case OT_FUNCPROTO: return "function";
    case OT_CLASS: return "class";
    case OT_INSTANCE: return "instance";
    case OT_WEAKREF: return "weakref";
    }
    return "unknown";
}

SQUserData* SQUserData::create(SQSharedState* ss, SQInteger size)
{
    // Rounds the header size up to a multiple of 16 (40 becomes 48, 48 stays 48); the block holds
    // that header plus size bytes.
    size_t header = (sizeof(SQUserData) + 15) & ~size_t(15);
    void* mem = std::malloc(header + static_cast<size_t>(size));
    if (!mem) throw std::bad_alloc();
    // Constructed in malloc'd memory, so destroy() must run the destructor and call free rather
    // than use delete.
    SQUserData* ud = new (mem) SQUserData(ss);
    ud->size = size;
    std::memset(ud->data(), 0, static_cast<size_t>(size));
    return ud;
}

SQUserData::~SQUserData()
{
    runReleaseHook();
    setDelegate(nullptr);
}

bool SQUserData::runReleaseHook()
{
    if (!hook) return false;
    SQRELEASEHOOK h = hook;
    // The hook is cleared before it runs, so a later call, including the one from the destructor,
    // does nothing.
    hook = nullptr;
    sqRunReleaseHook(h, data(), size);
    return true;
}

void SQUserData::destroy()
{
    this->~SQUserData();
    std::free(this);
}
