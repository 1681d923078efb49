#pragma once
// A value that the audio thread reads (or writes) while the GUI thread writes
// (or reads) it, with no other data depending on the order: relaxed atomic
// loads and stores are enough. Unlike std::atomic it copies, so the classes
// that hold such values keep their member-by-member copy operations.
#include <atomic>

template <typename T>
class OrgRelaxed {
public:
    OrgRelaxed(T value = T()) : value_(value) {}
    OrgRelaxed(const OrgRelaxed& other) : value_(other.Load()) {}
    OrgRelaxed& operator=(const OrgRelaxed& other)
    {
        Store(other.Load());
        return *this;
    }
    OrgRelaxed& operator=(T value)
    {
        Store(value);
        return *this;
    }
    operator T() const { return Load(); }
    // Read-modify-write for the one thread that writes the value (the GUI);
    // readers see the old or the new value, never a torn one.
    OrgRelaxed& operator|=(T bits) { return *this = static_cast<T>(Load() | bits); }
    OrgRelaxed& operator&=(T bits) { return *this = static_cast<T>(Load() & bits); }
    OrgRelaxed& operator^=(T bits) { return *this = static_cast<T>(Load() ^ bits); }
    OrgRelaxed& operator+=(T step) { return *this = static_cast<T>(Load() + step); }
    OrgRelaxed& operator-=(T step) { return *this = static_cast<T>(Load() - step); }

    T Load() const { return value_.load(std::memory_order_relaxed); }
    void Store(T value) { value_.store(value, std::memory_order_relaxed); }

private:
    std::atomic<T> value_;
};
