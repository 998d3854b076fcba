/*
 * Creates and destroys sample vectors in memory from the library allocator, so the two functions
 * must be used as a pair.
 */
#include "dsp/framework/Specification.h"

#include "dsp/framework/Allocator.h"

#include <algorithm>
#include <new>

namespace tulmar
{

Vector<float>* Specification<Vector<float>>::createInstance() const
{
    if (! numElements.maximum.hasValue())
        throw AlgorithmExceptions::InvalidState (nullptr, "cannot create an instance with an unbounded number of elements");

    auto* instance = new (tlmfMalloc (sizeof (Vector<float>), 8)) Vector<float>();
    try
    {
        instance->allocate (*numElements.maximum);
    }
    catch (...)
    {
        releaseInstance (instance);
        throw;
    }
    return instance;
}

void Specification<Vector<float>>::releaseInstance (Vector<float>* instance) noexcept
{
    if (instance == nullptr)
        return;
    // Placement new built the record, so delete would be wrong here: the destructor runs first,
    // then the memory goes back.
    instance->~Vector();
    tlmfFree (instance);
}

} // namespace tulmar
