// Dynamic arrays.
#pragma once

#include "SqObject.h"
#include "SqValueVector.h"

// Arrays larger than this are refused with a script error.
constexpr SQInteger kSqMaxArraySize = 1 << 24;
// The error every growth path raises past kSqMaxArraySize.
constexpr const char* kSqArrayTooBig = "array too big";

struct SQArray : public SQCollectable {
    SQValueVector values;
    SQArray(SQSharedState* state, SQInteger size) : SQCollectable(state) { values.resize(static_cast<size_t>(size)); }
    static SQArray* create(SQSharedState* ss, SQInteger size) { return new SQArray(ss, size); }
    SQInteger size() const { return static_cast<SQInteger>(values.size()); }
    // Whether n more elements stay within kSqMaxArraySize.
    bool canGrow(SQInteger n = 1) const { return n <= kSqMaxArraySize - size(); }
    void visitRefs(void (*visit)(SQObject&, void*), void* ctx) override
    {
        for (SQObjectPtr& v : values) visit(v, ctx);
    }
    void clearRefs() override
    {
        SQValueVector old;
        old.swap(values);
    }
};
