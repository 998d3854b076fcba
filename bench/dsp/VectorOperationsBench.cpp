// Portable set against fast set for the vector operations on the meters' hot paths, at 64, 512
// and 4096 elements. Each set is called through its own table, as the installed entries are, on
// arrays from its own tlmfVecAlloc and, under ".../Misaligned", on arrays that start 4 bytes
// past malloc's alignment (every wide vector load then straddles).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dsp/framework/VectorOperationSets.h"
#include "support/Signals.h"

using namespace tulmar;

namespace
{
using Operation = std::function<void (const VecOperationSet&, float* dst, const float* a, const float* b, std::int32_t n)>;

/** Noise in an array from `allocate`, released by the library allocator. */
std::unique_ptr<float, void (*) (float*)> noiseArray (std::int32_t n, std::uint32_t seed, const std::function<float* (std::int32_t)>& allocate)
{
    std::unique_ptr<float, void (*) (float*)> array (allocate (n), [] (float* p) { tlmfFree (p); });
    const auto noise = orvala::test::whiteNoise ((std::size_t) n, -6.0, seed);
    std::copy (noise.begin(), noise.end(), array.get());
    return array;
}

/** The arrays come from the set's own tlmfVecAlloc, or (misaligned) from plain malloc alignment
    plus 4 bytes, as arrays of other origin may be. */
void run (benchmark::State& state, const VecOperationSet& set, const Operation& operation, bool ownArrays)
{
    const auto n = (std::int32_t) state.range (0);
    const auto allocate = [&] (std::int32_t count) -> float* {
        if (ownArrays)
            return set.tlmfVecAlloc (count);
        return static_cast<float*> (tlmfMalloc ((std::uint64_t) count * sizeof (float) + 16, 16));
    };
    const int offset = ownArrays ? 0 : 1;
    auto a = noiseArray (n + offset, 1, allocate);
    auto b = noiseArray (n + offset, 2, allocate);
    auto dst = noiseArray (n + offset, 3, allocate);
    for (auto _ : state)
    {
        operation (set, dst.get() + offset, a.get() + offset, b.get() + offset, n);
        benchmark::DoNotOptimize (dst.get());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * n);
}

const std::vector<std::pair<std::string, Operation>> operations {
    { "DotProduct", [] (auto& s, float* d, const float* a, const float* b, std::int32_t n) { s.tlmfVecDotProduct (a, b, d, n); } },
    { "MulAdd", [] (auto& s, float* d, const float* a, const float* b, std::int32_t n) { s.tlmfVecMulAdd (d, a, b, n); } },
    { "Mul", [] (auto& s, float* d, const float* a, const float*, std::int32_t n) { s.tlmfVecMul (d, a, n); } },
    { "Add", [] (auto& s, float* d, const float* a, const float*, std::int32_t n) { s.tlmfVecAdd (d, a, n); } },
    { "Scale", [] (auto& s, float* d, const float*, const float*, std::int32_t n) { s.tlmfVecScale (d, n, 0.999f); } },
    { "Abs", [] (auto& s, float* d, const float*, const float*, std::int32_t n) { s.tlmfVecAbs (d, n); } },
    { "Max", [] (auto& s, float* d, const float* a, const float*, std::int32_t n) { s.tlmfVecMax (d, a, n); } },
    { "Rms", [] (auto& s, float* d, const float* a, const float*, std::int32_t n) { s.tlmfVecRms (a, d, n); } },
};

const char* fastVariant()
{
    if (&tlmfVecFastSet() == tlmfVecFastSetAvx512())
        return "AVX-512 (16 floats)";
    if (&tlmfVecFastSet() == tlmfVecFastSetAvx())
        return "AVX (8 floats)";
    return "SSE2 (4 floats)";
}

const bool registered = [] {
    benchmark::AddCustomContext ("fast set", fastVariant());
    for (const auto& [name, operation] : operations)
        for (const auto& [setName, set] : { std::pair { "Portable", &tlmfVecPortableSet() },
                                            std::pair { "Fast", &tlmfVecFastSet() } })
            for (const bool ownArrays : { true, false })
                benchmark::RegisterBenchmark ((name + "/" + setName + (ownArrays ? "" : "/Misaligned")).c_str(),
                                              [set = set, operation = operation, ownArrays] (benchmark::State& state) {
                                                  run (state, *set, operation, ownArrays);
                                              })
                    ->Arg (64)
                    ->Arg (512)
                    ->Arg (4096);
    return true;
}();
} // namespace
