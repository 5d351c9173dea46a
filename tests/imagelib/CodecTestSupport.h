#pragma once
// Helpers of the codec tests: encoding into memory, decoding from memory, small
// patterned images.

#include "platform/imagelib/ImageLibFiles.h"
#include "tests/support/GlobalBlocks.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace codectest
{
using Bytes = std::vector<BYTE>;

// Runs a writer on a growing memory destination and returns the bytes it produced;
// empty when the writer reported 0 bytes.
inline Bytes Encode(const std::function<UINT32(HISDEST)>& write)
{
    HISDEST d = _is5_OpenMemoryDest(nullptr, 0, 0);
    const UINT32 n = write(d);
    UINT32 len = 0;
    const BYTE* p = _is5_GetMemoryDestBuffer(d, &len);
    Bytes out = n ? Bytes(p, p + len) : Bytes();
    EXPECT_EQ(n ? len : 0u, n) << "a writer's result is the number of bytes it wrote";
    _is5_CloseDest(d);
    return out;
}

// A block handed out by a reader; released with GlobalFree.
struct Block
{
    BYTE* bits = nullptr;
    UINT32 width = 0, height = 0;
    UINT32 error = 0;
    Block() = default;
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    Block(Block&& o) noexcept : bits(o.bits), width(o.width), height(o.height), error(o.error)
    {
        o.bits = nullptr;
    }
    ~Block()
    {
        if (bits)
            GlobalFree(bits);
    }
    explicit operator bool() const { return bits != nullptr; }
};

// Runs a reader on a memory source over the bytes.
inline Block Decode(const Bytes& bytes, const std::function<BYTE*(HISSRC, UINT32*, UINT32*)>& read)
{
    Block b;
    HISSRC s = _is5_OpenMemorySource(bytes.data(), UINT32(bytes.size()));
    b.bits = read(s, &b.width, &b.height);
    b.error = _is5_GetLastError();
    _is5_CloseSource(s);
    return b;
}

// A w x h image of `channels` bytes per pixel where every byte differs from its
// neighbours, so that swapped channels, flipped rows or shifted columns show.
inline Bytes Pattern(UINT32 w, UINT32 h, UINT32 channels, unsigned seed = 7)
{
    Bytes b(size_t(w) * h * channels);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = BYTE((i * 37 + seed * 11 + (i / channels) * 5) & 0xFF);
    return b;
}

// Indexes below `colors`.
inline Bytes IndexPattern(UINT32 w, UINT32 h, UINT32 colors)
{
    Bytes b(size_t(w) * h);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = BYTE((i * 7 + i / w) % colors);
    return b;
}

inline std::vector<RGBQUAD> Palette(UINT32 colors)
{
    std::vector<RGBQUAD> p(256, RGBQUAD{0, 0, 0, 0});
    for (UINT32 i = 0; i < colors; ++i)
        p[i] = RGBQUAD{BYTE(i * 3), BYTE(255 - i), BYTE(i * 7 + 1), 0};
    return p;
}

inline bool SameRgb(const RGBQUAD& a, const RGBQUAD& b)
{
    return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
}
} // namespace codectest
