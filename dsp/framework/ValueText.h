#pragma once

#include "dsp/framework/Optional.h"
#include "dsp/framework/Range.h"
#include "dsp/framework/ReferenceWrapper.h"

#include <limits>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace tulmar
{

/** Writes a value with a text stream in its default formatting (numbers with at most six
    significant digits, trailing zeros dropped, scientific notation for small and large exponents;
    pointers as the stream writes them). */
template <typename T>
std::string formatWithStream (const T& value)
{
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

/** The text that stands for a value in validation messages. Specialise for further types; types
    without a specialisation read "<unknown>". */
template <typename T, typename = void>
struct ValueText
{
    static std::string of (const T&) { return "<unknown>"; }
};

template <>
struct ValueText<bool>
{
    static std::string of (bool value) { return value ? "1" : "0"; }
};

template <typename T>
struct ValueText<T, std::enable_if_t<std::is_arithmetic_v<T> && ! std::is_same_v<T, bool>>>
{
    static std::string of (T value)
    {
        if constexpr (sizeof (T) == 1)
            return formatWithStream (static_cast<int> (value));
        else
            return formatWithStream (value);
    }
};

/** Function pointers (factories): "1" when set, "0" when null. */
template <typename T>
struct ValueText<T, std::enable_if_t<std::is_pointer_v<T> && std::is_function_v<std::remove_pointer_t<T>>>>
{
    static std::string of (T value) { return value != nullptr ? "1" : "0"; }
};

template <typename X>
struct ValueText<std::vector<X>>
{
    static std::string of (const std::vector<X>&) { return "<unknown>"; }
};

/** The referenced address as a text stream writes a pointer. */
template <typename X>
struct ValueText<ReferenceWrapper<X>>
{
    static std::string of (const ReferenceWrapper<X>& value)
    {
        return formatWithStream (static_cast<const void*> (value.getPointer()));
    }
};

/** "[start, end]"; an unset bound is written as std::numeric_limits<T>::min() (start) or max()
    (end), i.e. the smallest positive normalised value for floating types. */
template <typename T>
struct ValueText<Range<T>>
{
    static std::string of (const Range<T>& range)
    {
        const T start = range.start.hasValue() ? range.start.value() : std::numeric_limits<T>::min();
        const T end = range.end.hasValue() ? range.end.value() : std::numeric_limits<T>::max();
        return "[" + ValueText<T>::of (start) + ", " + ValueText<T>::of (end) + "]";
    }
};

template <typename X>
struct ValueText<optional<X>>
{
    static std::string of (const optional<X>& value)
    {
        return value.hasValue() ? ValueText<X>::of (value.value()) : std::string ("<not set>");
    }
};

template <typename T>
std::string valueText (const T& value)
{
    return ValueText<T>::of (value);
}

} // namespace tulmar
