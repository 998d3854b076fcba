// The pass-through plug-in of the real-time benchmark (jalv_cpu.sh): copies its stereo input to
// its output and ignores its events, so that hosting it costs what the host itself costs.

#include <lv2/core/lv2.h>

#include <cstdint>
#include <cstring>
#include <new>

namespace
{
struct PassThrough
{
    const float* inputs[2] {};
    float* outputs[2] {};
};

LV2_Handle instantiate (const LV2_Descriptor*, double, const char*, const LV2_Feature* const*)
{
    return new (std::nothrow) PassThrough();
}

void connectPort (LV2_Handle instance, std::uint32_t port, void* data)
{
    auto& self = *static_cast<PassThrough*> (instance);

    if (port < 2)
        self.inputs[port] = static_cast<const float*> (data);
    else if (port < 4)
        self.outputs[port - 2] = static_cast<float*> (data);
}

void run (LV2_Handle instance, std::uint32_t numSamples)
{
    auto& self = *static_cast<PassThrough*> (instance);

    for (int channel = 0; channel < 2; ++channel)
        if (self.inputs[channel] != nullptr && self.outputs[channel] != nullptr && self.inputs[channel] != self.outputs[channel])
            std::memmove (self.outputs[channel], self.inputs[channel], numSamples * sizeof (float));
}

void cleanup (LV2_Handle instance)
{
    delete static_cast<PassThrough*> (instance);
}

const LV2_Descriptor descriptor { "https://orvala.audio/bench/passthrough", instantiate, connectPort, nullptr, run, nullptr, cleanup, nullptr };
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (std::uint32_t index)
{
    return index == 0 ? &descriptor : nullptr;
}
