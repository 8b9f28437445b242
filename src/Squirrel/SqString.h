// Immutable interned strings with a cached hash.
#pragma once

#include "SqObject.h"

struct SQString : public SQRefCounted {
    SQSharedState* ss;
    SQString* nextInBucket;
    SQHash hash;
    SQInteger len;
    SQChar* chars() { return reinterpret_cast<SQChar*>(this + 1); }
    const SQChar* chars() const { return reinterpret_cast<const SQChar*>(this + 1); }
    void destroy() override;
    static SQHash computeHash(const SQChar* s, size_t len);
};

// Intern table: every distinct string exists once, so string equality is
// pointer equality.
class SQStringTable {
public:
    explicit SQStringTable(SQSharedState* ss);
    ~SQStringTable();
    SQString* add(const SQChar* s, SQInteger len);
    void remove(SQString* s);

private:
    void resize(size_t newSize);
    SQSharedState* ss_;
    std::vector<SQString*> buckets_;
    size_t count_ = 0;
};
