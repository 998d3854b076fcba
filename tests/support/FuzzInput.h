#pragma once

// How the fuzz targets read their input (standard C++ only).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvala::test
{

/** The bytes a fuzz input stands for. With bit 0 of its first byte clear: the rest of the input
    as it is. Set: `wellFormed`, with the rest of the input read as (place, byte) written over it,
    each place `placeBytes` bytes (big-endian) taken modulo the size; so the fuzzer reaches odd
    values at every place of an otherwise well-formed input. */
inline std::vector<std::uint8_t> fuzzedBytes (const std::uint8_t* data, std::size_t size, const std::vector<std::uint8_t>& wellFormed,
                                              int placeBytes)
{
    if (size == 0 || (data[0] & 1) == 0)
        return std::vector<std::uint8_t> (data + (size > 0 ? 1 : 0), data + size);

    auto bytes = wellFormed;
    if (bytes.empty())
        return bytes;
    for (std::size_t i = 1; i + (std::size_t) placeBytes < size; i += (std::size_t) placeBytes + 1)
    {
        std::size_t place = 0;
        for (int b = 0; b < placeBytes; ++b)
            place = place << 8 | data[i + (std::size_t) b];
        bytes[place % bytes.size()] = data[i + (std::size_t) placeBytes];
    }
    return bytes;
}

} // namespace orvala::test
