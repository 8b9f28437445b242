/*
 * Computes string hashes and keeps the intern table as chained buckets indexed by hash masked to a
 * power-of-two size. Each string is one malloc block with its characters and a terminating zero
 * after the header. destroy unlinks a string from the table before freeing it.
 */
#include "SqString.h"

#include "SqSharedState.h"

#include <cstdlib>
#include <new>

SQHash SQString::computeHash(const SQChar* s, size_t len)
{
    // Long strings are sampled so hashing stays cheap while building them.
    SQHash h = static_cast<SQHash>(len) ^ 0x9e3779b9u;
    // Sampling example: len 100 gives step 4, so characters 99, 95, …, 3 are mixed in (25 of 100).
    // With len 0 the loop never runs.
    size_t step = (len >> 5) + 1;
    for (size_t i = len; i >= step; i -= step) {
        h = h ^ ((h << 5) + (h >> 2) + static_cast<unsigned char>(s[i - 1]));
    }
    return h;
}

void SQString::destroy()
{
    ss->strings.remove(this);
    this->~SQString();
    std::free(this);
}

SQStringTable::SQStringTable(SQSharedState* ss) : ss_(ss) { buckets_.assign(256, nullptr); }

SQStringTable::~SQStringTable()
{
    // Frees strings directly instead of calling destroy, so nothing calls remove on a table that
    // is being torn down.
    for (SQString* head : buckets_) {
        while (head) {
            SQString* next = head->nextInBucket;
            head->~SQString();
            std::free(head);
            head = next;
        }
    }
}

SQString* SQStringTable::add(const SQChar* s, SQInteger len)
{
    if (len < 0) len = static_cast<SQInteger>(std::strlen(s));
    SQHash h = SQString::computeHash(s, static_cast<size_t>(len));
    // The mask works because the size starts at 256 and only doubles, so it stays a power of two.
    size_t slot = h & (buckets_.size() - 1);
    // A string without references waits in the destruction queue (every
    // string found here is referenced at once): code a release hook runs
    // meanwhile gets a new string, found first from then on.
    for (SQString* p = buckets_[slot]; p; p = p->nextInBucket) {
        if (p->hash == h && p->len == len && p->refCount != 0 &&
            std::memcmp(p->chars(), s, static_cast<size_t>(len)) == 0)
            return p;
    }
    void* mem = std::malloc(sizeof(SQString) + static_cast<size_t>(len) + 1);
    if (!mem) throw std::bad_alloc();
    SQString* str = new (mem) SQString();
    str->ss = ss_;
    str->hash = h;
    str->len = len;
    if (len) std::memcpy(str->chars(), s, static_cast<size_t>(len));
    str->chars()[len] = 0;
    str->nextInBucket = buckets_[slot];
    buckets_[slot] = str;
    // Doubling once count exceeds the bucket count keeps the average chain length at one or less.
    if (++count_ > buckets_.size()) resize(buckets_.size() * 2);
    return str;
}

void SQStringTable::remove(SQString* s)
{
    size_t slot = s->hash & (buckets_.size() - 1);
    SQString** link = &buckets_[slot];
    // Walking the link pointers unlinks a head node and an inner node the same way; a string that
    // is not found leaves the table unchanged.
    while (*link) {
        if (*link == s) {
            *link = s->nextInBucket;
            --count_;
            return;
        }
        link = &(*link)->nextInBucket;
    }
}

void SQStringTable::resize(size_t newSize)
{
    std::vector<SQString*> old;
    old.swap(buckets_);
    buckets_.assign(newSize, nullptr);
    for (SQString* head : old) {
        while (head) {
            SQString* next = head->nextInBucket;
            size_t slot = head->hash & (newSize - 1);
            head->nextInBucket = buckets_[slot];
            buckets_[slot] = head;
            head = next;
        }
    }
}
