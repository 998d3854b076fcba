#pragma once

#include <exception>
#include <utility>

namespace tulmar
{

/** Thrown when an unset tulmar::optional is read. */
class bad_optional_access : public std::exception
{
public:
    const char* what() const noexcept override { return "bad optional access"; }
};

/** A value plus a set flag. Unlike std::optional the value always exists (default-constructed
    while unset), so X must be default-constructible. Two optionals are equal when both are unset
    or both are set with equal values. */
template <typename X>
class optional
{
public:
    optional() = default;
    optional (const X& v) : value_ (v), set (true) {}
    optional (X&& v) : value_ (std::move (v)), set (true) {}

    bool hasValue() const noexcept { return set; }
    bool has_value() const noexcept { return set; }
    explicit operator bool() const noexcept { return set; }

    /** The value; throws bad_optional_access when unset. */
    const X& value() const
    {
        if (! set)
            throw bad_optional_access();
        return value_;
    }

    X& value()
    {
        if (! set)
            throw bad_optional_access();
        return value_;
    }

    /** The value when set, otherwise `fallback`. */
    X valueOr (const X& fallback) const { return set ? value_ : fallback; }

    const X& operator*() const { return value(); }
    X& operator*() { return value(); }
    const X* operator->() const { return &value(); }
    X* operator->() { return &value(); }

    optional& operator= (const X& v)
    {
        value_ = v;
        set = true;
        return *this;
    }

    void reset()
    {
        value_ = X();
        set = false;
    }

    bool operator== (const optional& other) const
    {
        return set == other.set && (! set || value_ == other.value_);
    }

    bool operator!= (const optional& other) const { return ! (*this == other); }

private:
    X value_ {};
    bool set = false;
};

/** An optional reference to a long-lived object (not owned). */
template <typename X>
class optional<X&>
{
public:
    optional() = default;
    optional (X& v) noexcept : pointer (&v) {}

    bool hasValue() const noexcept { return pointer != nullptr; }
    bool has_value() const noexcept { return pointer != nullptr; }
    explicit operator bool() const noexcept { return pointer != nullptr; }

    /** The referenced object; throws bad_optional_access when unset. */
    X& value() const
    {
        if (pointer == nullptr)
            throw bad_optional_access();
        return *pointer;
    }

    X& operator*() const { return value(); }
    X* operator->() const { return &value(); }

    optional& operator= (X& v) noexcept
    {
        pointer = &v;
        return *this;
    }

    void reset() noexcept { pointer = nullptr; }

    /** Equal when both are unset or both refer to the same object. */
    bool operator== (const optional& other) const noexcept { return pointer == other.pointer; }
    bool operator!= (const optional& other) const noexcept { return pointer != other.pointer; }

private:
    X* pointer = nullptr;
};

} // namespace tulmar
