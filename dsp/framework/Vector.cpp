/*
 * Allocates and releases owned samples; construction and reallocation share one path that starts
 * from the empty state.
 */
#include "dsp/framework/Vector.h"

#include "dsp/framework/Allocator.h"

#include <algorithm>
#include <cstdint>

template <typename T>
Vector<T>::Vector (int count)
{
    allocate (count);
}

template <typename T>
void Vector<T>::clear() noexcept
{
    if (data != nullptr && ownsData)
        tulmar::tlmfFree (data);
    numElements = 0;
    data = nullptr;
    ownsData = false;
}

template <typename T>
void Vector<T>::allocate (int count)
{
    // Releasing the old samples first means that an allocation that throws leaves an empty vector,
    // not a dangling pointer.
    clear();
    if (count <= 0)
        return;
    auto* samples = static_cast<T*> (tulmar::tlmfMalloc (static_cast<std::uint64_t> (count) * sizeof (T), 16));
    std::fill (samples, samples + count, T {});
    data = samples;
    numElements = count;
    ownsData = true;
}

template class Vector<float>;
