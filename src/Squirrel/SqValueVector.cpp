#include "SqValueVector.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {
// The most values one block may hold: its byte size must fit a size_t, as
// std::vector's limit would have it.
constexpr size_t kMaxValues = SIZE_MAX / sizeof(SQObjectPtr) / 2;
} // namespace

void SQValueVector::grow(size_t n)
{
    size_t capacity = capacity_ < 4 ? 4 : capacity_ * 2;
    if (capacity < n) capacity = n;
    reallocate(capacity);
}

void SQValueVector::reallocate(size_t capacity)
{
    if (capacity > kMaxValues) throw std::length_error("too many values");
    // Values move bit for bit: the old block's copies are not released.
    void* block = std::realloc(static_cast<void*>(data_), capacity * sizeof(SQObjectPtr));
    if (!block) throw std::bad_alloc();
    data_ = static_cast<SQObjectPtr*>(block);
    capacity_ = capacity;
}

void SQValueVector::truncate(size_t n)
{
    while (size_ > n) pop_back();
    if (size_ == 0 && data_) {
        std::free(static_cast<void*>(data_));
        data_ = nullptr;
        capacity_ = 0;
    }
}

void SQValueVector::resize(size_t n, const SQObjectPtr& fill)
{
    if (n <= size_) {
        truncate(n);
        return;
    }
    SQObjectPtr copy(fill);
    reserve(n);
    for (; size_ < n; ++size_) new (&data_[size_]) SQObjectPtr(copy);
}

void SQValueVector::assign(const SQObjectPtr* first, const SQObjectPtr* last)
{
    // Built aside and swapped in, so a range of this vector's own values stays
    // valid while it is copied.
    SQValueVector copy;
    copy.reserve(static_cast<size_t>(last - first));
    for (; first != last; ++first) new (&copy.data_[copy.size_++]) SQObjectPtr(*first);
    swap(copy);
}

SQValueVector::iterator SQValueVector::insert(iterator pos, const SQObjectPtr& v)
{
    const size_t at = static_cast<size_t>(pos - data_);
    SQObjectPtr copy(v);
    if (size_ == capacity_) grow(size_ + 1);
    std::memmove(static_cast<void*>(data_ + at + 1), static_cast<const void*>(data_ + at),
                 (size_ - at) * sizeof(SQObjectPtr));
    new (&data_[at]) SQObjectPtr(std::move(copy));
    ++size_;
    return data_ + at;
}

SQValueVector::iterator SQValueVector::erase(iterator pos)
{
    const size_t at = static_cast<size_t>(pos - data_);
    SQObjectPtr removed(std::move(data_[at]));
    data_[at].~SQObjectPtr();
    std::memmove(static_cast<void*>(data_ + at), static_cast<const void*>(data_ + at + 1),
                 (size_ - at - 1) * sizeof(SQObjectPtr));
    --size_;
    return data_ + at;
}
