/*
 * Checks that the processor's instruction sets and the vector tables agree: the AVX and AVX-512
 * tables exist exactly where those sets can run, and the installed table is the widest.
 */
#include "dsp/framework/InstructionSets.h"
#include "dsp/framework/VectorOperationSets.h"

#include <gtest/gtest.h>

using tulmar::InstructionSet;

TEST (InstructionSets, EveryVectorisedPathTakesTheSetsThisProcessorRuns)
{
    const auto widest = tulmar::widestInstructionSet();
    EXPECT_TRUE (tulmar::canRun (InstructionSet::portable));
    EXPECT_EQ (tulmar::canRun (InstructionSet::sse2), TULMAR_X86 == 1);
    EXPECT_TRUE (tulmar::canRun (widest));

    // The vector table offers exactly the sets the processor runs, and installs the widest.
    EXPECT_EQ (tulmar::tlmfVecFastSetAvx() != nullptr, tulmar::canRun (InstructionSet::avx));
    EXPECT_EQ (tulmar::tlmfVecFastSetAvx512() != nullptr, tulmar::canRun (InstructionSet::avx512));
    // SSE2 is the starting point, as its table is returned by reference and needs no null check; a
    // wider set replaces it.
    const tulmar::VecOperationSet* expected = &tulmar::tlmfVecFastSetSse2();
    if (widest == InstructionSet::avx)
        expected = tulmar::tlmfVecFastSetAvx();
    if (widest == InstructionSet::avx512)
        expected = tulmar::tlmfVecFastSetAvx512();
    EXPECT_EQ (&tulmar::tlmfVecFastSet(), expected);
}
