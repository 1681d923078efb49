#pragma once
// The program's replaceable globals: an interface whose real implementation the
// program (or a test) installs, a function the program calls out through, a
// struct of hooks. Each is one OrgReplaceable object in the source file that
// owns it; that file keeps its own small Get/Set functions for callers, and the
// object puts its start value back before every test.
#include "platform/OrgGlobals.h"

#include <type_traits>
#include <utility>

// Holds a value of `T` (a pointer, a std::function, a struct of hooks). The
// start value (T() unless given) is what a test finds at its start.
template <typename T> class OrgReplaceable {
public:
    OrgReplaceable() : OrgReplaceable(T()) {}
    explicit OrgReplaceable(T start)
        : start_(start), value_(std::move(start)), reset_([this] { value_ = start_; })
    {
    }
    OrgReplaceable(const OrgReplaceable&) = delete;
    OrgReplaceable& operator=(const OrgReplaceable&) = delete;

    T& Get() { return value_; }
    const T& Get() const { return value_; }

    // Installs `value` and answers the value installed before, to put back.
    T Set(T value) { return std::exchange(value_, std::move(value)); }

private:
    const T start_;
    T value_;
    const OrgResetHook reset_;
};

// An interface with an optional real implementation: Find() answers the
// installed object, else the default the program set (SetDefault), else the
// real one (null without either). `real` makes the real object on first use,
// so that one that opens devices costs nothing while tests keep their doubles
// installed. The reset before every test removes the installed object only;
// a default the program set at its start stays.
template <typename Interface> class OrgReplaceable<Interface*> {
public:
    using RealObject = Interface& (*)();

    explicit OrgReplaceable(RealObject real = nullptr) : real_(real), reset_([this] { installed_ = nullptr; })
    {
    }
    OrgReplaceable(const OrgReplaceable&) = delete;
    OrgReplaceable& operator=(const OrgReplaceable&) = delete;

    Interface* Find() const
    {
        if (installed_ != nullptr)
            return installed_;
        if (default_ != nullptr)
            return default_;
        return real_ != nullptr ? &real_() : nullptr;
    }
    // Only for a global that has a real implementation.
    Interface& Get() const { return *Find(); }
    // The installed object alone; null when the real one serves.
    Interface* Installed() const { return installed_; }

    // Installs `object` (not owned; null puts the real one back) and answers
    // the object installed before.
    Interface* Set(Interface* object) { return std::exchange(installed_, object); }
    // The object that serves when none is installed (not owned; null: none).
    void SetDefault(Interface* object) { default_ = object; }

private:
    Interface* installed_ = nullptr;
    Interface* default_ = nullptr;
    const RealObject real_;
    const OrgResetHook reset_;
};

namespace org_replaceable_detail {
template <typename T> struct Same {
    using Type = T;
};
} // namespace org_replaceable_detail

// Installs a value through a global's setter (one that answers the value
// installed before) for the lifetime of the object, then puts the earlier
// value back. For tests and for owners whose lifetime bounds the link:
//     OrgScopedSet<OrgFrameLink*> link(SetOrgFrameLink, &frame);
// A pointer that something else replaced meanwhile stays: the scope gives
// back only what it still holds.
template <typename T> class OrgScopedSet {
public:
    using Setter = T (*)(T);

    OrgScopedSet(Setter set, typename org_replaceable_detail::Same<T>::Type value)
        : set_(set), mine_(Mine(value)), previous_(set(std::move(value)))
    {
    }
    ~OrgScopedSet()
    {
        T replaced = set_(std::move(previous_));
        if constexpr (std::is_pointer_v<T>) {
            if (replaced != mine_)
                set_(replaced);
        }
    }
    OrgScopedSet(const OrgScopedSet&) = delete;
    OrgScopedSet& operator=(const OrgScopedSet&) = delete;

private:
    struct Nothing {};
    static auto Mine(const T& value)
    {
        if constexpr (std::is_pointer_v<T>)
            return value;
        else
            return Nothing{};
    }

    const Setter set_;
    // What this scope installed, to tell whether it is still in place.
    const std::conditional_t<std::is_pointer_v<T>, T, Nothing> mine_;
    T previous_;
};
