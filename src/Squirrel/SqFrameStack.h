// The call frames of a VM: a stack whose slots stay constructed when popped,
// so that pushing a frame in the interpreter's call path is a bounds check
// and a few stores.
#pragma once

#include "SqObject.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

struct SQFunctionProto;
struct SQGenerator;
struct SQInstruction;

struct SQCallFrame {
    SQObjectPtr closure;
    SQFunctionProto* proto; // null for native closures
    const SQInstruction* ip;
    int32_t base;
    int32_t top;
    int32_t resultTarget; // absolute stack index receiving the result, -1 for none
    int32_t vargsBase;
    int32_t nVargs;
    // Tail calls made from this frame while a debug hook listened: the hook
    // sees one return for each function of the chain. 0 in every slot not
    // in use (each way a frame ends resets it), so that the call path need
    // not write it.
    int32_t hookedTailCalls = 0;
    int32_t trapsBase;
    bool stopOnReturn;
    // The closure reference is not counted: the caller's register of the
    // called function holds it for as long as the frame lives.
    bool borrowedClosure = false;
    // The generator this frame runs (null for any other frame), counted: the
    // frame holds one reference until it ends or yields, so the generator
    // outlives it whatever drops the resumer's copy. Every way a frame ends
    // takes it out before the slot is popped.
    SQGenerator* generator;

    // Neither var args to release nor tail calls a debug hook saw: asked on
    // every return from a script call, so the two counts are read in one load.
    SQ_FORCEINLINE bool returnsSimply() const
    {
        uint64_t both;
        std::memcpy(&both, reinterpret_cast<const char*>(this) + offsetof(SQCallFrame, nVargs), sizeof both);
        return both == 0;
    }
};
static_assert(offsetof(SQCallFrame, hookedTailCalls) == offsetof(SQCallFrame, nVargs) + sizeof(int32_t),
              "returnsSimply reads both counts at once");

class SQFrameStack {
public:
    SQFrameStack()
    {
        slots_.resize(64);
        data_ = slots_.data();
        capacity_ = slots_.size();
    }
    // The frames in use give up their closures first: a borrowed one is
    // not theirs to release.
    ~SQFrameStack() { clear(); }
    SQFrameStack(const SQFrameStack&) = delete;
    SQFrameStack& operator=(const SQFrameStack&) = delete;
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    SQCallFrame& back() { return data_[count_ - 1]; }
    SQCallFrame& operator[](size_t i) { return data_[i]; }
    const SQCallFrame& operator[](size_t i) const { return data_[i]; }
    SQCallFrame* begin() { return data_; }
    SQCallFrame* end() { return data_ + count_; }
    // A new top frame; its fields other than closure hold stale values.
    SQ_FORCEINLINE SQCallFrame& push()
    {
        if (count_ == capacity_) grow();
        return data_[count_++];
    }
    SQ_FORCEINLINE void pop_back()
    {
        SQCallFrame& f = data_[--count_];
        if (f.borrowedClosure) {
            f.closure._type = OT_NULL;
            f.closure._unVal.pUserPointer = nullptr;
            f.borrowedClosure = false;
        } else {
            f.closure.setNull();
        }
    }
    void resize(size_t n)
    {
        while (count_ > n) pop_back();
    }
    void clear() { resize(0); }

private:
    void grow()
    {
        slots_.resize(slots_.size() * 2);
        data_ = slots_.data();
        capacity_ = slots_.size();
    }
    std::vector<SQCallFrame> slots_;
    SQCallFrame* data_ = nullptr;
    size_t capacity_ = 0;
    size_t count_ = 0;
};
