// The value storage of arrays and tables: values keep their references
// while the storage grows and moves, and a value released by a removal sees
// the storage already in its new state.
#include "SqValueVector.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// A counted object that checks, when its last reference goes, the storage
// it was removed from: it must no longer be there, and every value still
// held must be intact.
struct Probe : SQRefCounted {
    const SQValueVector* watched = nullptr;
    int* releases = nullptr;
    void destroy() override
    {
        if (watched && releases) {
            ++*releases;
            for (const SQObjectPtr& v : *watched) {
                EXPECT_TRUE(v._type == OT_NULL || v._type == OT_INTEGER || v._type == OT_WEAKREF);
                EXPECT_NE(v._unVal.pRefCounted, this) << "released while still stored";
            }
        }
        delete this;
    }
};

SQObjectPtr probeValue(Probe* p) { return SQObjectPtr(OT_WEAKREF, p); }

TEST(SquirrelValueVector, GrowingKeepsEveryValueAndItsReference)
{
    Probe* probe = new Probe();
    SQObjectPtr held = probeValue(probe);
    SQValueVector values;
    values.push_back(held);
    // Appending a value of the vector itself, at every other size and so at
    // every regrowth: the value must be read before the storage moves.
    for (int i = 1; i < 300; ++i) {
        if (i % 2 == 0) values.push_back(values[0]);
        else values.push_back(SQObjectPtr(static_cast<SQInteger>(i)));
    }
    values.insert(values.begin() + 1, values[0]);
    values.insert(values.begin(), SQObjectPtr(static_cast<SQInteger>(-1)));
    ASSERT_EQ(values.size(), 302u);
    EXPECT_EQ(values[0]._unVal.nInteger, -1);
    EXPECT_EQ(values[1]._unVal.pRefCounted, probe);
    EXPECT_EQ(values[2]._unVal.pRefCounted, probe);
    EXPECT_EQ(values[301]._unVal.nInteger, 299);
    // held, values[1], the insert at 2 and every other append.
    EXPECT_EQ(probe->refCount, 3u + 149u);

    SQValueVector copy(values);
    EXPECT_EQ(probe->refCount, 2u * 149u + 3u + 2u);
    copy.erase(copy.begin() + 1);
    EXPECT_EQ(copy[1]._unVal.pRefCounted, probe);
    EXPECT_EQ(copy.size(), 301u);
    copy = SQValueVector();
    values.resize(3);
    EXPECT_EQ(probe->refCount, 3u);
    values.assign(values.begin(), values.begin() + 2);
    EXPECT_EQ(values.size(), 2u);
    EXPECT_EQ(probe->refCount, 2u);
}

TEST(SquirrelValueVector, ReleasedValuesSeeTheVectorAfterTheRemoval)
{
    struct Case {
        const char* name;
        std::function<void(SQValueVector&)> remove;
    };
    // The probe sits at index 1 of [0, probe, 2, 3].
    const Case cases[] = {
        {"erase", [](SQValueVector& v) { v.erase(v.begin() + 1); }},
        {"resize", [](SQValueVector& v) { v.resize(1); }},
        {"clear", [](SQValueVector& v) { v.clear(); }},
        {"assign", [](SQValueVector& v) { v.assign(5, SQObjectPtr(SQInteger(7))); }},
        {"pop to the probe", [](SQValueVector& v) { v.pop_back(), v.pop_back(), v.pop_back(); }},
        {"copy over", [](SQValueVector& v) { v = SQValueVector(2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SQValueVector values;
        int releases = 0;
        Probe* probe = new Probe();
        probe->watched = &values;
        probe->releases = &releases;
        values.push_back(SQObjectPtr(SQInteger(0)));
        values.push_back(probeValue(probe));
        values.push_back(SQObjectPtr(SQInteger(2)));
        values.push_back(SQObjectPtr(SQInteger(3)));
        c.remove(values);
        EXPECT_EQ(releases, 1);
    }
}

} // namespace
