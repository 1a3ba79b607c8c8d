#pragma once

#include <atomic>

namespace grovik
{
// A value one thread writes and others only watch (a view polling the audio thread's state),
// where nothing else is ordered by it: every load and store is relaxed. It reads and assigns
// like the plain value it replaces.
template <typename T>
class RelaxedAtomic
{
public:
    constexpr RelaxedAtomic (T initial) noexcept : value (initial) {}

    operator T() const noexcept { return value.load (std::memory_order_relaxed); }
    RelaxedAtomic& operator= (T v) noexcept
    {
        value.store (v, std::memory_order_relaxed);
        return *this;
    }
    T load() const noexcept { return value.load (std::memory_order_relaxed); }

    RelaxedAtomic (const RelaxedAtomic&) = delete;
    RelaxedAtomic& operator= (const RelaxedAtomic&) = delete;

private:
    std::atomic<T> value;
};
} // namespace grovik
