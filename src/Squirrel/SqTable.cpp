#include "SqTable.h"

#include <cstring>
#include <new>

namespace {
// Node arrays are raw storage with constructed nodes, so that a rehash can
// relocate nodes bit for bit (a value is a type tag and a pointer) and drop
// the old array without touching reference counts.
SQTable::Node* allocNodes(uint32_t n)
{
    auto* p = static_cast<SQTable::Node*>(::operator new(sizeof(SQTable::Node) * n));
    for (uint32_t i = 0; i < n; ++i) new (&p[i]) SQTable::Node();
    return p;
}

void freeNodes(SQTable::Node* p, uint32_t n)
{
    if (!p) return;
    for (uint32_t i = 0; i < n; ++i) p[i].~Node();
    ::operator delete(p);
}
} // namespace

SQTable::SQTable(SQSharedState* state, uint32_t initialSize) : SQCollectable(state)
{
    if (initialSize) {
        uint32_t cap = 4;
        while (cap < initialSize + initialSize / 3 + 1) cap <<= 1;
        rehash(cap);
    }
}

SQTable::~SQTable()
{
    freeNodes(nodes, nodes ? mask + 1 : 0);
    if (delegate) delegate->release();
}

SQTable* SQTable::create(SQSharedState* ss, uint32_t initialSize) { return new SQTable(ss, initialSize); }

void SQTable::rehash(uint32_t newCapacity)
{
    Node* old = nodes;
    uint32_t oldCap = nodes ? mask + 1 : 0;
    nodes = allocNodes(newCapacity);
    mask = newCapacity - 1;
    for (uint32_t i = 0; i < oldCap; ++i) {
        if (old[i].key._type == OT_NULL) continue;
        uint32_t j = hashKey(old[i].key) & mask;
        while (nodes[j].key._type != OT_NULL) j = (j + 1) & mask;
        std::memcpy(static_cast<void*>(&nodes[j]), static_cast<const void*>(&old[i]), sizeof(Node));
    }
    // Every value of the old array now lives in the new one.
    ::operator delete(old);
}

void SQTable::newSlot(const SQObject& key, const SQObject& val)
{
    if (SQObjectPtr* v = find(key)) {
        *v = val;
        return;
    }
    if (key._type == OT_INTEGER && key._unVal.nInteger >= 0) {
        uint32_t k = static_cast<uint32_t>(key._unVal.nInteger);
        if (k < arrayPart.size()) { // fills a hole
            arrayPart[k] = val;
            ++count;
            return;
        }
        if (k == arrayPart.size() && k < kMaxArrayPart) {
            arrayPart.emplace_back(val);
            ++count;
            adoptFollowingKeys();
            return;
        }
    }
    if (!nodes || (nodeCount + 1) * 4 > (mask + 1) * 3) rehash(nodes ? (mask + 1) * 2 : 4);
    uint32_t i = hashKey(key) & mask;
    while (nodes[i].key._type != OT_NULL) i = (i + 1) & mask;
    nodes[i].key = key;
    nodes[i].val = val;
    ++count;
    ++nodeCount;
}

void SQTable::adoptFollowingKeys()
{
    // Keys added out of order wait in the nodes until the array part reaches them.
    while (nodeCount > 0 && arrayPart.size() < kMaxArrayPart) {
        SQObjectPtr next(static_cast<SQInteger>(arrayPart.size()));
        SQObjectPtr* v = findNode(next);
        if (!v) return;
        SQObjectPtr moved = *v;
        removeNode(next);
        arrayPart.push_back(std::move(moved));
        ++count;
    }
}

bool SQTable::remove(const SQObject& key)
{
    if (key._type == OT_INTEGER && static_cast<uint32_t>(key._unVal.nInteger) < arrayPart.size()) {
        SQObjectPtr& slot = arrayPart[static_cast<uint32_t>(key._unVal.nInteger)];
        if (isAbsent(slot)) return false;
        // Hold the value until the table is consistent: releasing it may run
        // arbitrary destruction.
        SQObjectPtr old = std::move(slot);
        markAbsent(slot);
        --count;
        while (!arrayPart.empty() && isAbsent(arrayPart.back())) arrayPart.pop_back();
        return true;
    }
    return removeNode(key);
}

bool SQTable::removeNode(const SQObject& key)
{
    if (!nodes) return false;
    uint32_t i = hashKey(key) & mask;
    while (true) {
        if (nodes[i].key._type == OT_NULL) return false;
        if (sameKey(nodes[i].key, key)) break;
        i = (i + 1) & mask;
    }
    // Hold the removed pair until the table is consistent again: releasing
    // it may run arbitrary destruction.
    SQObjectPtr oldKey = std::move(nodes[i].key);
    SQObjectPtr oldVal = std::move(nodes[i].val);
    --count;
    --nodeCount;
    uint32_t hole = i;
    uint32_t j = (i + 1) & mask;
    while (nodes[j].key._type != OT_NULL) {
        uint32_t home = hashKey(nodes[j].key) & mask;
        // Move j into the hole when its home is not between hole and j (cyclically).
        bool between = (hole <= j) ? (hole < home && home <= j) : (hole < home || home <= j);
        if (!between) {
            nodes[hole].key = std::move(nodes[j].key);
            nodes[hole].val = std::move(nodes[j].val);
            hole = j;
        }
        j = (j + 1) & mask;
    }
    return true;
}

void SQTable::clear()
{
    Node* old = nodes;
    uint32_t oldCap = nodes ? mask + 1 : 0;
    nodes = nullptr;
    mask = 0;
    count = 0;
    nodeCount = 0;
    SQValueVector oldArray;
    oldArray.swap(arrayPart);
    freeNodes(old, oldCap);
}

SQTable* SQTable::clone() const
{
    SQTable* t = new SQTable(ss, 0);
    if (nodes) {
        t->nodes = allocNodes(mask + 1);
        t->mask = mask;
        for (uint32_t i = 0; i <= mask; ++i) {
            t->nodes[i].key = nodes[i].key;
            t->nodes[i].val = nodes[i].val;
        }
        t->nodeCount = nodeCount;
    }
    t->arrayPart = arrayPart;
    t->count = count;
    t->setDelegate(delegate);
    return t;
}

void SQTable::setDelegate(SQTable* d)
{
    if (d) d->addRef();
    SQTable* old = delegate;
    delegate = d;
    if (old) old->release();
}

void SQTable::visitRefs(void (*visit)(SQObject&, void*), void* ctx)
{
    for (SQObjectPtr& v : arrayPart) {
        if (!isAbsent(v)) visit(v, ctx);
    }
    if (nodes) {
        for (uint32_t i = 0; i <= mask; ++i) {
            if (nodes[i].key._type == OT_NULL) continue;
            visit(nodes[i].key, ctx);
            visit(nodes[i].val, ctx);
        }
    }
    if (delegate) {
        SQObject d;
        d._type = OT_TABLE;
        d._unVal.pTable = delegate;
        visit(d, ctx);
    }
}

void SQTable::clearRefs()
{
    clear();
    setDelegate(nullptr);
}
