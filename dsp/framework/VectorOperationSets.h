#pragma once

// The two implementations behind the vector-operation table, as plain tables of function
// pointers. Library code calls the table entries of VectorOperations.h; these sets are for
// tlmfVecInit, tests and benchmarks that need one set regardless of what is installed.

#include "dsp/framework/VectorOperations.h"

namespace tulmar
{

/** One complete implementation of the vector-operation table. */
struct VecOperationSet
{
#define TULMAR_VEC_SET_MEMBER(name, signature) VecEntry<signature>::Function name = nullptr;
    TULMAR_VEC_OPERATION_ENTRIES (TULMAR_VEC_SET_MEMBER)
#undef TULMAR_VEC_SET_MEMBER
};

/** The portable set: plain loops in index order. */
const VecOperationSet& tlmfVecPortableSet();

/** The fast set for this machine: the widest of the variants below that the processor has. */
const VecOperationSet& tlmfVecFastSet();

/** The fast set's 4-wide variant (always available on x86-64). */
const VecOperationSet& tlmfVecFastSetSse2();

/** The fast set's 8-wide variant, or null when this processor (or its OS) lacks AVX. */
const VecOperationSet* tlmfVecFastSetAvx();

/** The fast set's 16-wide variant, or null when this processor (or its OS) lacks AVX-512F. */
const VecOperationSet* tlmfVecFastSetAvx512();

/** Empties the table and marks it uninitialised, so that the next tlmfVecInit starts afresh.
    For tests of the start-up only: never while any other thread may call an entry. */
void tlmfVecUninstallForTesting();

} // namespace tulmar
