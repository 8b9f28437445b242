// Hash table with open addressing (linear probing, backward-shift delete) and
// an array part: integer keys 0, 1, 2, ... added in order live in a plain
// vector, so array-like tables index without hashing and iterate in key
// order. Iteration visits the array part first, then the nodes.
#pragma once

#include "SqObject.h"
#include "SqString.h"
#include "SqValueVector.h"

struct SQTable : public SQCollectable {
    struct Node {
        SQObjectPtr key; // null key marks a free node
        SQObjectPtr val;
    };
    Node* nodes = nullptr;
    uint32_t mask = 0;      // capacity - 1
    uint32_t count = 0;     // entries in both parts
    uint32_t nodeCount = 0; // entries in the nodes
    // Values of keys 0 .. size-1; a removed key leaves a hole marked absent.
    SQValueVector arrayPart;
    SQTable* delegate = nullptr;

    // Iteration positions at and above this one are node indexes.
    static constexpr int32_t kNodePositions = 1 << 24;
    static constexpr uint32_t kMaxArrayPart = 1u << 24;

    SQTable(SQSharedState* ss, uint32_t initialSize);
    ~SQTable() override;
    static SQTable* create(SQSharedState* ss, uint32_t initialSize = 0);

    // Numbers are mixed so that every bit of the key reaches the low bits the
    // table indexes with: keys that differ only in high bits (multiples of
    // a power of two, floats holding whole numbers) would otherwise share a
    // few home nodes and make probing quadratic.
    static inline uint32_t mixBits(uint32_t x)
    {
        x ^= x >> 16;
        x *= 0x85ebca6bu;
        x ^= x >> 13;
        x *= 0xc2b2ae35u;
        x ^= x >> 16;
        return x;
    }
    static inline SQHash hashKey(const SQObject& k)
    {
        switch (k._type) {
        case OT_STRING: return k._unVal.pString->hash;
        case OT_INTEGER:
        case OT_BOOL: {
            // Runs of eight consecutive integers share a block of neighbouring
            // nodes, so array-like tables are read with few cache misses; the
            // blocks themselves are spread by the mix.
            uint32_t x = static_cast<uint32_t>(k._unVal.nInteger);
            return (mixBits(x >> 3) << 3) | (x & 7u);
        }
        case OT_FLOAT: {
            uint32_t bits;
            std::memcpy(&bits, &k._unVal.fFloat, 4);
            return mixBits(bits ^ 0x5bd1e995u);
        }
        default: {
            uintptr_t p = reinterpret_cast<uintptr_t>(k._unVal.pUserPointer);
            return static_cast<SQHash>((p >> 3) ^ (p >> 19));
        }
        }
    }
    static inline bool sameKey(const SQObject& a, const SQObject& b)
    {
        return a._type == b._type && a._unVal.pUserPointer == b._unVal.pUserPointer;
    }
    static bool isAbsent(const SQObject& v) { return v._type == OT_NULL && v._unVal.pUserPointer != nullptr; }
    static void markAbsent(SQObjectPtr& v)
    {
        v.setNull();
        v._unVal.pUserPointer = reinterpret_cast<SQUserPointer>(uintptr_t(1));
    }
    // Raw lookup; returns the value slot or nullptr.
    inline SQObjectPtr* find(const SQObject& key) const
    {
        if (key._type == OT_INTEGER && static_cast<uint32_t>(key._unVal.nInteger) < arrayPart.size()) {
            SQObjectPtr* v = const_cast<SQObjectPtr*>(&arrayPart[static_cast<uint32_t>(key._unVal.nInteger)]);
            return isAbsent(*v) ? nullptr : v;
        }
        return findNode(key);
    }
    inline SQObjectPtr* findNode(const SQObject& key) const
    {
        if (!nodes) return nullptr;
        uint32_t i = hashKey(key) & mask;
        while (true) {
            Node& n = nodes[i];
            if (n.key._type == OT_NULL) return nullptr;
            if (sameKey(n.key, key)) return &n.val;
            i = (i + 1) & mask;
        }
    }
    // find() for any key, with the string case first (member names).
    inline SQObjectPtr* lookup(const SQObject& key) const
    {
        return key._type == OT_STRING ? findString(key._unVal.pString) : find(key);
    }
    static bool holdsString(const Node& n, const SQString* key)
    {
        return n.key._unVal.pString == key && n.key._type == OT_STRING;
    }
    inline Node* findStringNode(SQString* key) const
    {
        if (!nodes) return nullptr;
        uint32_t i = key->hash & mask;
        while (true) {
            Node& n = nodes[i];
            if (holdsString(n, key)) return &n;
            if (n.key._type == OT_NULL) return nullptr;
            i = (i + 1) & mask;
        }
    }
    inline SQObjectPtr* findString(SQString* key) const
    {
        Node* n = findStringNode(key);
        return n ? &n->val : nullptr;
    }
    // findString trying first the node where the key was found before: hint
    // holds that node's index + 1 (0: none) and is updated when it misses.
    // Deletion shifts entries back and never leaves a stale key in a node,
    // so a node holding the key is the key's entry in whichever table.
    inline SQObjectPtr* findStringHinted(SQString* key, uint16_t& hint) const
    {
        const uint32_t at = hint - 1u; // no hint: past any mask
        if (nodes && at <= mask && holdsString(nodes[at], key)) return &nodes[at].val;
        Node* n = findStringNode(key);
        if (!n) return nullptr;
        const size_t index = static_cast<size_t>(n - nodes);
        if (index < 0xffff) hint = static_cast<uint16_t>(index + 1);
        return &n->val;
    }
    bool get(const SQObject& key, SQObjectPtr& out) const
    {
        SQObjectPtr* v = find(key);
        if (!v) return false;
        out = *v;
        return true;
    }
    // Inserts or overwrites; the key must not be null.
    void newSlot(const SQObject& key, const SQObject& val);
    // Overwrites an existing slot only.
    bool set(const SQObject& key, const SQObject& val)
    {
        SQObjectPtr* v = find(key);
        if (!v) return false;
        *v = val;
        return true;
    }
    bool remove(const SQObject& key);
    bool removeNode(const SQObject& key);
    // Iteration: returns the next used position at or after idx, or -1.
    int32_t next(int32_t idx) const
    {
        if (idx < 0) idx = 0;
        if (idx < kNodePositions) {
            for (size_t i = static_cast<size_t>(idx); i < arrayPart.size(); ++i) {
                if (!isAbsent(arrayPart[i])) return static_cast<int32_t>(i);
            }
            idx = kNodePositions;
        }
        if (!nodes) return -1;
        for (uint32_t i = static_cast<uint32_t>(idx - kNodePositions); i <= mask; ++i) {
            if (nodes[i].key._type != OT_NULL) return kNodePositions + static_cast<int32_t>(i);
        }
        return -1;
    }
    // Key and value at a position next() returned.
    void entryAt(int32_t pos, SQObjectPtr& key, SQObjectPtr& val) const
    {
        if (pos < kNodePositions) {
            key = SQObjectPtr(static_cast<SQInteger>(pos));
            val = arrayPart[static_cast<size_t>(pos)];
        } else {
            const Node& n = nodes[pos - kNodePositions];
            key = n.key;
            val = n.val;
        }
    }
    void clear();
    SQTable* clone() const;
    void setDelegate(SQTable* d);

    void visitRefs(void (*visit)(SQObject&, void*), void* ctx) override;
    void clearRefs() override;

private:
    void rehash(uint32_t newCapacity);
    void adoptFollowingKeys();
};
