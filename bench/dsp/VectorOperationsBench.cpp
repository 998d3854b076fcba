// Portable set against fast set for the vector operations on the meters' hot paths, at 64, 512
// and 4096 elements. Each set is called through its own table, as the installed entries are.

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

#include "dsp/framework/VectorOperationSets.h"
#include "support/Signals.h"

using namespace tulmar;

namespace
{
using Operation = std::function<void (const VecOperationSet&, float* dst, const float* a, const float* b, std::int32_t n)>;

void run (benchmark::State& state, const VecOperationSet& set, const Operation& operation)
{
    const auto n = (std::int32_t) state.range (0);
    const auto a = orvala::test::whiteNoise ((std::size_t) n, -6.0, 1);
    const auto b = orvala::test::whiteNoise ((std::size_t) n, -6.0, 2);
    auto dst = orvala::test::whiteNoise ((std::size_t) n, -6.0, 3);
    for (auto _ : state)
    {
        operation (set, dst.data(), a.data(), b.data(), n);
        benchmark::DoNotOptimize (dst.data());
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
            benchmark::RegisterBenchmark ((name + "/" + setName).c_str(),
                                          [set = set, operation = operation] (benchmark::State& state) { run (state, *set, operation); })
                ->Arg (64)
                ->Arg (512)
                ->Arg (4096);
    return true;
}();
} // namespace
