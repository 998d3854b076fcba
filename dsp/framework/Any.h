#pragma once

#include "dsp/framework/Optional.h"
#include "dsp/framework/Range.h"

#include <exception>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace tulmar
{

/** Thrown by any_cast when an any is empty or holds another type than the one asked for. */
class bad_any_cast : public std::exception
{
};

namespace AnyDetail
{
template <typename T, typename = void>
struct HasEqualityOperator : std::false_type {};

template <typename T>
struct HasEqualityOperator<T, std::void_t<decltype (std::declval<const T&>() == std::declval<const T&>())>> : std::true_type {};

/** Whether two values of T can be compared. Containers declare == whether or not their elements
    have one, so for them the elements decide. */
template <typename T>
struct IsEqualityComparable : HasEqualityOperator<T> {};

template <typename X, typename A>
struct IsEqualityComparable<std::vector<X, A>> : IsEqualityComparable<X> {};

template <typename X>
struct IsEqualityComparable<optional<X>> : IsEqualityComparable<X> {};

template <typename X>
struct IsEqualityComparable<Range<X>> : IsEqualityComparable<X> {};
} // namespace AnyDetail

/** An owning, copyable, type-erased value: the values of parameter maps, runtime parameters and
    aux outputs travel in it.

    A cast succeeds only for exactly the held type: an any made from an int is not an unsigned int,
    a long long is not an int64_t on platforms where that is `long`. Callers therefore build values
    with the exact type that the descriptor declares (e.g. `any (512u)` for an unsigned int). */
class any
{
public:
    /** The held value: its type identity plus the operations an any needs. Owned by one any. */
    class Value
    {
    public:
        explicit Value (const std::type_info& type) noexcept : type (&type) {}
        virtual ~Value() = default;

        /** A new heap copy of the same dynamic type. */
        virtual Value* clone() const = 0;

        /** True when `other` is not null, is a TypedValue of the same type and holds an equal value. */
        virtual bool equals (const Value* other) const = 0;

        const std::type_info& getType() const noexcept { return *type; }

    private:
        const std::type_info* type;
    };

    template <typename T>
    class TypedValue final : public Value
    {
    public:
        explicit TypedValue (const T& v) : Value (typeid (T)), value (v) {}
        explicit TypedValue (T&& v) : Value (typeid (T)), value (std::move (v)) {}

        Value* clone() const override { return new TypedValue (value); }

        bool equals (const Value* other) const override
        {
            const auto* typed = dynamic_cast<const TypedValue*> (other);
            if (typed == nullptr)
                return false;
            if constexpr (AnyDetail::IsEqualityComparable<T>::value)
                return static_cast<bool> (value == typed->value);
            else
                return typed == this;
        }

        T value;
    };

    any() noexcept = default;

    template <typename T, typename = std::enable_if_t<! std::is_same_v<std::decay_t<T>, any>>>
    any (T&& v) : held (new TypedValue<std::decay_t<T>> (std::forward<T> (v)))
    {
    }

    any (const any& other) : held (other.held != nullptr ? other.held->clone() : nullptr) {}
    any (any&& other) noexcept = default;

    any& operator= (const any& other)
    {
        if (this != &other)
            held.reset (other.held != nullptr ? other.held->clone() : nullptr);
        return *this;
    }

    any& operator= (any&& other) noexcept = default;

    template <typename T, typename = std::enable_if_t<! std::is_same_v<std::decay_t<T>, any>>>
    any& operator= (T&& v)
    {
        held.reset (new TypedValue<std::decay_t<T>> (std::forward<T> (v)));
        return *this;
    }

    /** Destroys the held value. */
    void reset() noexcept { held.reset(); }

    /** Destroys the held value and takes ownership of `value` (may be null). */
    void assign (Value* value) noexcept { held.reset (value); }

    bool hasValue() const noexcept { return held != nullptr; }

    /** The identity of the held type; that of void when empty. */
    const std::type_info& type() const noexcept { return held != nullptr ? held->getType() : typeid (void); }

    /** True when both are empty or both hold equal values of the same type. */
    bool equals (const any& other) const
    {
        if (held == nullptr || other.held == nullptr)
            return held == other.held;
        return held->equals (other.held.get());
    }

    /** The held value, or null when empty. */
    const Value* getValue() const noexcept { return held.get(); }

private:
    std::unique_ptr<Value> held;
};

/** A pointer to the held value when the any holds exactly T, otherwise null. */
template <typename T>
const T* any_cast (const any* a) noexcept
{
    static_assert (std::is_same_v<T, std::decay_t<T>>, "any_cast takes the held type itself");
    // A value of a type is the final TypedValue of exactly that type: no dynamic cast is needed.
    if (a == nullptr || a->getValue() == nullptr || a->type() != typeid (T))
        return nullptr;
    return &static_cast<const any::TypedValue<T>*> (a->getValue())->value;
}

/** A copy of the held value when the any holds exactly T; otherwise (also when empty) throws
    bad_any_cast. */
template <typename T>
T any_cast (const any& a)
{
    if (const auto* value = any_cast<T> (&a))
        return *value;
    throw bad_any_cast();
}

} // namespace tulmar
