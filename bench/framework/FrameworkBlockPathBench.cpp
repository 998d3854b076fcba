// What the framework itself costs per host block, apart from the meters' arithmetic: pointing a
// reused buffer at the host's channels, checking it against a specification, running a multi-mono
// wrapper over trivial mono algorithms, and the ring buffer's write and read of a hop.

#include <benchmark/benchmark.h>

#include "dsp/framework/MultiChannelRingBuffer.h"
#include "dsp/framework/MultiMonoAlgorithmWrapper.h"
#include "dsp/framework/SurroundChannelLayout.h"

#include <vector>

using namespace tulmar;

namespace
{
// Reads one sample whatever the block length, so the arithmetic adds next to nothing to the
// wrapper's own time; an empty input gives 0.
class FirstSample : public Algorithm<Vector<float>, float>
{
public:
    FirstSample() : Algorithm ("FirstSample", "") {}

protected:
    void doProcess (const Vector<float>& input, float& output) override { output = input.size() > 0 ? input[0] : 0.0f; }
};

// The pointers in `channels` lead into this object's own vectors: resizing a vector, or copying
// the struct, would leave them pointing at the wrong storage. `left` and `right` must stay
// declared before `channels`, as members are initialised in that order.
struct HostBlock
{
    explicit HostBlock (int numSamples) : left ((std::size_t) numSamples, 0.25f), right ((std::size_t) numSamples, -0.25f) {}
    std::vector<float> left, right;
    float* channels[2] = { left.data(), right.data() };
};

void referToAndCheck (benchmark::State& state)
{
    const int n = (int) state.range (0);
    HostBlock host (n);
    // Built once, outside the loop, so that only pointing the buffer and checking it are timed.
    const Specification<MultiChannel<Vector<float>>> specification (Specification<Vector<float>> (n), SurroundChannelLayout::Stereo);
    MultiChannel<Vector<float>> buffer;
    for (auto _ : state)
    {
        buffer.referTo (SurroundChannelLayout::Stereo, n, host.channels, false);
        benchmark::DoNotOptimize (specification.check (buffer).isOk());
    }
}

void wrapperProcessOrThrow (benchmark::State& state)
{
    const int n = (int) state.range (0);
    HostBlock host (n);
    MultiMonoAlgorithmWrapper<Vector<float>, float> wrapper ("bench");
    // One algorithm for each of the two stereo channels; the layout in the parameters, the buffer
    // and the output below all have to agree with that number.
    wrapper.setAlgorithms ({ new FirstSample(), new FirstSample() }, true);
    ParameterMap parameters;
    parameters[Keys::channelLayout] = ReferenceWrapper<MultiChannelLayout const> (SurroundChannelLayout::Stereo);
    wrapper.prepare (parameters, true);

    MultiChannel<Vector<float>> buffer;
    MultiChannel<float> output;
    output.setChannelLayout (SurroundChannelLayout::Stereo, 0.0f);
    for (auto _ : state)
    {
        buffer.referTo (SurroundChannelLayout::Stereo, n, host.channels, false);
        wrapper.processOrThrow (buffer, output);
        benchmark::DoNotOptimize (output[1]);
    }
}

void ringBufferHop (benchmark::State& state)
{
    const int n = (int) state.range (0);
    HostBlock host (n);
    MultiChannelRingBuffer ring;
    ring.init (4 * n, 2, 0);
    MultiChannel<Vector<float>> block;
    block.referTo (MultiChannelLayout::getGenericLayout (2), n, host.channels, false);
    MultiChannel<Vector<float>> hop (MultiChannelLayout::getGenericLayout (2), n);
    for (auto _ : state)
    {
        // The write comes first so that the read has a hop of the same n samples to take.
        ring.write (block);
        ring.read (hop);
        benchmark::DoNotOptimize (hop[0].data);
    }
    // Two channels of n floats, counted once for the write and once for the read: at n = 64 that
    // is 2 * 64 * 4 * 2 = 1024 bytes per iteration.
    state.SetBytesProcessed ((std::int64_t) state.iterations() * 2 * n * (std::int64_t) sizeof (float) * 2);
}
} // namespace

// Each Arg arrives as `state.range (0)`, the samples per channel.
BENCHMARK (referToAndCheck)->Arg (64)->Arg (512)->Arg (4096);
BENCHMARK (wrapperProcessOrThrow)->Arg (64)->Arg (512)->Arg (4096);
BENCHMARK (ringBufferHop)->Arg (64)->Arg (512)->Arg (4096);
