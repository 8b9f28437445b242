// Classes and their instances.
#pragma once

#include "SqObject.h"
#include "SqSharedState.h"
#include "SqTable.h"

struct SQClass : public SQCollectable {
    // Member index values: (slot << 1) | isField. Fields live in each
    // instance, methods and statics in the class.
    SQTable* members;
    std::vector<SQObjectPtr> defaults;   // field default values
    std::vector<SQObjectPtr> methods;    // methods and statics
    std::vector<SQObjectPtr> fieldAttrs; // attributes per field
    std::vector<SQObjectPtr> methodAttrs;
    SQObjectPtr attributes;
    // Functions declared under a metamethod's name (null where none is):
    // kept apart from the members, so that a script cannot index, find with
    // 'in' or walk them, and the machine finds them without a lookup.
    SQObjectPtr metaMethods[MT_COUNT];
    SQClass* base = nullptr;
    SQUserPointer typeTag = nullptr;
    SQRELEASEHOOK hook = nullptr;
    SQInteger udSize = 0;
    bool locked = false;

    SQClass(SQSharedState* state, SQClass* baseClass);
    ~SQClass() override;

    // Looks up a member's value as seen on the class.
    bool get(const SQObject& key, SQObjectPtr& out) const;
    // Adds or replaces a member or a metamethod; fails once the class is
    // locked (by its first instance).
    bool newSlot(const SQObject& key, const SQObject& val, bool isStatic);
    bool setAttributes(const SQObject& key, const SQObject& val);
    bool getAttributes(const SQObject& key, SQObjectPtr& out) const;
    bool isDerivedFrom(const SQClass* c) const
    {
        for (const SQClass* k = this; k; k = k->base) {
            if (k == c) return true;
        }
        return false;
    }
    void visitRefs(void (*visit)(SQObject&, void*), void* ctx) override;
    void clearRefs() override;
};

struct SQInstance : public SQCollectable {
    SQClass* klass;
    SQUserPointer up = nullptr;
    SQRELEASEHOOK hook = nullptr;
    SQInteger nValues;
    SQObjectPtr* values() { return reinterpret_cast<SQObjectPtr*>(this + 1); }
    static SQInstance* create(SQSharedState* ss, SQClass* c);
    SQInstance* clone() const;
    SQInstance(SQSharedState* state, SQClass* c);
    ~SQInstance() override;
    void destroy() override;
    // The user pointer goes with the hook: the hook may have freed what it
    // points to.
    bool runReleaseHook() override;
    bool get(const SQObject& key, SQObjectPtr& out);
    // Sets a field; fails for unknown keys and for methods.
    bool set(const SQObject& key, const SQObject& val);
    // Where get() reads a member: this instance's field or the class's
    // method; null for unknown keys. Inline for the interpreter's member
    // access, which reads the value without a copy.
    const SQObjectPtr* memberSlot(const SQObject& key)
    {
        const SQObjectPtr* idx = klass->members->lookup(key);
        if (!idx) return nullptr;
        SQInteger v = idx->_unVal.nInteger;
        if (!(v & 1)) return &klass->methods[static_cast<size_t>(v >> 1)];
        size_t i = static_cast<size_t>(v >> 1);
        return i < static_cast<size_t>(nValues) ? &values()[i] : &klass->defaults[i];
    }
    // Where set() writes a field of this instance; null for methods and unknown keys.
    SQObjectPtr* fieldSlot(const SQObject& key)
    {
        const SQObjectPtr* idx = klass->members->lookup(key);
        if (!idx) return nullptr;
        SQInteger v = idx->_unVal.nInteger;
        size_t i = static_cast<size_t>(v >> 1);
        if (!(v & 1) || i >= static_cast<size_t>(nValues)) return nullptr;
        return &values()[i];
    }
    bool instanceOf(const SQClass* c) const { return klass->isDerivedFrom(c); }
    void visitRefs(void (*visit)(SQObject&, void*), void* ctx) override;
    void clearRefs() override;
};
