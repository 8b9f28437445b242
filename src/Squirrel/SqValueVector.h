// A growable run of values for arrays and the array part of tables.
//
// Unlike std::vector it grows with realloc: a value is a type tag and a
// pointer, so it can move bit for bit, and a large block grows in place or
// by remapping its pages. Growing by a new block each time would copy every
// value and touch fresh pages for all of them, which cost more than the
// appends themselves on arrays of a million values.
//
// Removing values moves them out before they are released: a release may run
// a hook that uses this same run of values, and it must find it consistent.
#pragma once

#include "SqObject.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

class SQValueVector {
public:
    using value_type = SQObjectPtr;
    using iterator = SQObjectPtr*;
    using const_iterator = const SQObjectPtr*;

    SQValueVector() = default;
    explicit SQValueVector(size_t n) { resize(n); }
    SQValueVector(const SQValueVector& o) { assign(o.begin(), o.end()); }
    SQValueVector(SQValueVector&& o) noexcept { swap(o); }
    SQValueVector& operator=(const SQValueVector& o)
    {
        if (this != &o) {
            SQValueVector copy(o);
            swap(copy);
        }
        return *this;
    }
    SQValueVector& operator=(SQValueVector&& o) noexcept
    {
        SQValueVector old(std::move(*this));
        swap(o);
        return *this;
    }
    ~SQValueVector() { clear(); }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    SQObjectPtr* data() { return data_; }
    const SQObjectPtr* data() const { return data_; }
    SQObjectPtr& operator[](size_t i) { return data_[i]; }
    const SQObjectPtr& operator[](size_t i) const { return data_[i]; }
    SQObjectPtr& back() { return data_[size_ - 1]; }
    const SQObjectPtr& back() const { return data_[size_ - 1]; }
    iterator begin() { return data_; }
    iterator end() { return data_ + size_; }
    const_iterator begin() const { return data_; }
    const_iterator end() const { return data_ + size_; }

    SQ_FORCEINLINE void push_back(const SQObjectPtr& v)
    {
        if (size_ == capacity_) {
            // v may be one of this vector's own values: copy it before moving them.
            SQObjectPtr copy(v);
            grow(size_ + 1);
            new (&data_[size_]) SQObjectPtr(std::move(copy));
        } else {
            new (&data_[size_]) SQObjectPtr(v);
        }
        ++size_;
    }
    SQ_FORCEINLINE void push_back(SQObjectPtr&& v)
    {
        if (size_ == capacity_) {
            SQObjectPtr moved(std::move(v));
            grow(size_ + 1);
            new (&data_[size_]) SQObjectPtr(std::move(moved));
        } else {
            new (&data_[size_]) SQObjectPtr(std::move(v));
        }
        ++size_;
    }
    template <typename... Args>
    void emplace_back(Args&&... args)
    {
        push_back(SQObjectPtr(std::forward<Args>(args)...));
    }
    void pop_back()
    {
        SQObjectPtr old(std::move(data_[size_ - 1]));
        data_[--size_].~SQObjectPtr();
    }
    void reserve(size_t n)
    {
        if (n > capacity_) reallocate(n);
    }
    void resize(size_t n) { resize(n, SQObjectPtr()); }
    void resize(size_t n, const SQObjectPtr& fill);
    void assign(size_t n, const SQObjectPtr& fill)
    {
        SQObjectPtr copy(fill);
        clear();
        resize(n, copy);
    }
    void assign(const SQObjectPtr* first, const SQObjectPtr* last);
    iterator insert(iterator pos, const SQObjectPtr& v);
    iterator erase(iterator pos);
    void clear() { truncate(0); }
    void swap(SQValueVector& o) noexcept
    {
        std::swap(data_, o.data_);
        std::swap(size_, o.size_);
        std::swap(capacity_, o.capacity_);
    }

private:
    // Room for at least n values, doubling so that appends stay amortised.
    void grow(size_t n);
    void reallocate(size_t capacity);
    // Removes the values from index n on, last first.
    void truncate(size_t n);

    SQObjectPtr* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};
