/*
 * Implements script classes and their instances. A class keeps one member table whose values are
 * integer indexes of the form (slot << 1) | isField, pointing into either its field defaults or
 * its methods and statics; get, newSlot and the attribute calls all decode that index the same
 * way. The first SQInstance::create locks the class, then lays out one malloc block holding the
 * instance, a copy of each field default and udSize bytes of user data, which destroy frees.
 * visitRefs and clearRefs report and drop held references for the cycle collector.
 */
#include "SqClass.h"

#include "SqClosure.h"

#include <cstdlib>
#include <new>

// A derived class starts as a copy of its base: the cloned member table keeps the same index
// values, so the copied vectors keep the same order for those indexes to stay valid. The base's
// type tag is not inherited.
SQClass::SQClass(SQSharedState* state, SQClass* baseClass) : SQCollectable(state)
{
    if (baseClass) {
        base = baseClass;
        // This reference is dropped in the destructor or in clearRefs.
        base->addRef();
        members = base->members->clone();
        members->setDelegate(nullptr);
        defaults = base->defaults;
        methods = base->methods;
        fieldAttrs = base->fieldAttrs;
        methodAttrs = base->methodAttrs;
        for (int i = 0; i < MT_COUNT; ++i) metaMethods[i] = base->metaMethods[i];
        typeTag = nullptr;
        hook = base->hook;
        udSize = base->udSize;
    } else {
        members = SQTable::create(state);
    }
    // The class holds one reference to its member table, released in the destructor.
    members->addRef();
}

SQClass::~SQClass()
{
    members->release();
    if (base) base->release();
}

bool SQClass::get(const SQObject& key, SQObjectPtr& out) const
{
    SQObjectPtr* idx = members->lookup(key);
    if (!idx) return false;
    SQInteger v = idx->_unVal.nInteger;
    // Example: index 5 is odd, so the value is defaults[2]; index 4 is even and gives methods[2].
    out = (v & 1) ? defaults[static_cast<size_t>(v >> 1)] : methods[static_cast<size_t>(v >> 1)];
    return true;
}

bool SQClass::newSlot(const SQObject& key, const SQObject& val, bool isStatic)
{
    // Instances share the class's members: the first one fixes them.
    if (locked) return false;
    bool isFunction = val._type == OT_CLOSURE || val._type == OT_NATIVECLOSURE;
    if (isFunction) {
        SQMetaMethod mm = ss->metaMethodNamed(key);
        if (mm != MT_COUNT) {
            metaMethods[mm] = val;
            return true;
        }
    }
    // An existing field replaced by a function passes neither test below and becomes a new method
    // slot.
    SQObjectPtr* idx = members->find(key);
    if (idx) {
        SQInteger v = idx->_unVal.nInteger;
        bool isField = (v & 1) != 0;
        // An existing field stays a field unless a method replaces it.
        if (isField && !isFunction) {
            defaults[static_cast<size_t>(v >> 1)] = val;
            return true;
        }
        if (!isField) {
            methods[static_cast<size_t>(v >> 1)] = val;
            return true;
        }
    }
    // Statics live in methods, so instances share one value. Example: with three methods a new one
    // gets index 6; with two fields a new field gets index 5.
    if (isFunction || isStatic) {
        SQObjectPtr index(static_cast<SQInteger>(methods.size() << 1));
        methods.emplace_back(val);
        // Attribute vectors grow in step with the value vectors, so one slot number addresses
        // both.
        methodAttrs.emplace_back();
        members->newSlot(key, index);
    } else {
        SQObjectPtr index(static_cast<SQInteger>((defaults.size() << 1) | 1));
        defaults.emplace_back(val);
        fieldAttrs.emplace_back();
        members->newSlot(key, index);
    }
    return true;
}

bool SQClass::setAttributes(const SQObject& key, const SQObject& val)
{
    // A null key names the class's own attributes rather than a member's.
    if (key._type == OT_NULL) {
        attributes = val;
        return true;
    }
    SQObjectPtr* idx = members->find(key);
    if (!idx) return false;
    SQInteger v = idx->_unVal.nInteger;
    ((v & 1) ? fieldAttrs : methodAttrs)[static_cast<size_t>(v >> 1)] = val;
    return true;
}

bool SQClass::getAttributes(const SQObject& key, SQObjectPtr& out) const
{
    if (key._type == OT_NULL) {
        out = attributes;
        return true;
    }
    SQObjectPtr* idx = members->find(key);
    if (!idx) return false;
    SQInteger v = idx->_unVal.nInteger;
    out = ((v & 1) ? fieldAttrs : methodAttrs)[static_cast<size_t>(v >> 1)];
    return true;
}

void SQClass::visitRefs(void (*visit)(SQObject&, void*), void* ctx)
{
    SQObject m;
    m._type = OT_TABLE;
    m._unVal.pTable = members;
    visit(m, ctx);
    for (SQObjectPtr& v : defaults) visit(v, ctx);
    for (SQObjectPtr& v : methods) visit(v, ctx);
    for (SQObjectPtr& v : fieldAttrs) visit(v, ctx);
    for (SQObjectPtr& v : methodAttrs) visit(v, ctx);
    visit(attributes, ctx);
    for (SQObjectPtr& m : metaMethods) visit(m, ctx);
    if (base) {
        SQObject b;
        b._type = OT_CLASS;
        b._unVal.pClass = base;
        visit(b, ctx);
    }
}

void SQClass::clearRefs()
{
    // The vectors are swapped into locals so their values are released when this call ends, with
    // the class's own containers already empty.
    std::vector<SQObjectPtr> a, b, c, d;
    a.swap(defaults);
    b.swap(methods);
    c.swap(fieldAttrs);
    d.swap(methodAttrs);
    attributes.setNull();
    for (SQObjectPtr& m : metaMethods) m.setNull();
    members->clear();
    if (base) {
        SQClass* old = base;
        // base is nulled before the release, so the destructor, which releases a non-null base,
        // does not release it a second time.
        base = nullptr;
        old->release();
    }
}

// Example: three fields and udSize 16 need sizeof(SQInstance) + 3 * sizeof(SQObjectPtr) + 16
// bytes.
static size_t instanceBytes(SQInteger nValues, SQInteger udSize)
{
    return sizeof(SQInstance) + sizeof(SQObjectPtr) * static_cast<size_t>(nValues) + static_cast<size_t>(udSize);
}

SQInstance::SQInstance(SQSharedState* state, SQClass* c) : SQCollectable(state), klass(c)
{
    klass->addRef();
    nValues = static_cast<SQInteger>(c->defaults.size());
    SQObjectPtr* v = values();
    // The values sit right after the object in the same block (see values()), so each is built in
    // place from the class's defaults.
    for (SQInteger i = 0; i < nValues; ++i) new (&v[i]) SQObjectPtr(c->defaults[static_cast<size_t>(i)]);
    hook = c->hook;
    // The user data area starts right after the last value.
    if (c->udSize > 0) up = reinterpret_cast<char*>(v + nValues);
}

SQInstance* SQInstance::create(SQSharedState* ss, SQClass* c)
{
    void* mem = std::malloc(instanceBytes(static_cast<SQInteger>(c->defaults.size()), c->udSize));
    if (!mem) throw std::bad_alloc();
    // Locking stops newSlot from changing the field layout this block was sized from.
    c->locked = true;
    return new (mem) SQInstance(ss, c);
}

SQInstance* SQInstance::clone() const
{
    SQInstance* inst = create(ss, klass);
    SQObjectPtr* src = const_cast<SQInstance*>(this)->values();
    // Only as many values as both instances hold are copied.
    for (SQInteger i = 0; i < nValues && i < inst->nValues; ++i) inst->values()[i] = src[i];
    return inst;
}

SQInstance::~SQInstance()
{
    // The hook runs before the values are destroyed and the class is released.
    runReleaseHook();
    SQObjectPtr* v = values();
    // Values built with placement new need explicit destructor calls.
    for (SQInteger i = 0; i < nValues; ++i) v[i].~SQObjectPtr();
    klass->release();
}

bool SQInstance::runReleaseHook()
{
    if (!hook || !up) return false;
    SQRELEASEHOOK h = hook;
    SQUserPointer p = up;
    // Hook and pointer are cleared before the call, so a second call returns false and the hook
    // runs at most once.
    hook = nullptr;
    up = nullptr;
    sqRunReleaseHook(h, p, 0);
    return true;
}

void SQInstance::destroy()
{
    // The block came from malloc in create, so it is freed, not deleted.
    this->~SQInstance();
    std::free(this);
}

bool SQInstance::get(const SQObject& key, SQObjectPtr& out)
{
    const SQObjectPtr* slot = memberSlot(key);
    if (!slot) return false;
    out = *slot;
    return true;
}

bool SQInstance::set(const SQObject& key, const SQObject& val)
{
    SQObjectPtr* slot = fieldSlot(key);
    if (!slot) return false;
    *slot = val;
    return true;
}

void SQInstance::visitRefs(void (*visit)(SQObject&, void*), void* ctx)
{
    SQObject c;
    c._type = OT_CLASS;
    c._unVal.pClass = klass;
    visit(c, ctx);
    SQObjectPtr* v = values();
    for (SQInteger i = 0; i < nValues; ++i) visit(v[i], ctx);
}

void SQInstance::clearRefs()
{
    SQObjectPtr* v = values();
    // The class reference stays; the destructor releases it.
    for (SQInteger i = 0; i < nValues; ++i) v[i].setNull();
}
