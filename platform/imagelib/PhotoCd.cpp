// Kodak Photo CD image packs, read only. The three lower resolutions are stored
// uncompressed in PhotoYCC at fixed offsets: for every pair of rows, two rows of
// luma, then one row each of the two chroma channels at half width.

#include "platform/imagelib/ImageLibIo.h"

#include <algorithm>
#include <cmath>

using namespace gf::imagelib;

namespace
{
struct PcdLevel
{
    uint32_t width, height;
    uint64_t offset;
};
constexpr PcdLevel kLevels[3] = {{192, 128, 0x2000}, {384, 256, 0xB800}, {768, 512, 0x30000}};

BYTE Clamp(double v)
{
    return BYTE(std::clamp(std::lround(v), 0L, 255L));
}
} // namespace

namespace gf::imagelib
{
bool IsPhotoCd(IS5Source* src)
{
    BYTE sig[7];
    return src->Size() > 0x800 + 7 && src->SeekTo(0x800) && src->ReadExact(sig, 7) &&
           std::memcmp(sig, "PCD_IPI", 7) == 0;
}
} // namespace gf::imagelib

BYTE* _is5_ReadPCD(HISSRC source, UINT32* width, UINT32* height, UINT32 resolution, UINT32)
{
    if (!source || !width || !height)
        return FailBits(IS_ERR_BADPARAM);
    if (!IsPhotoCd(source))
        return FailBits(IS_ERR_BADFILE);
    const PcdLevel& lv = kLevels[std::clamp<UINT32>(resolution, 1, 3) - 1];
    const uint64_t pairBytes = uint64_t(lv.width) * 3; // two luma rows and two half rows
    if (!source->SeekTo(lv.offset) || source->Remaining() < pairBytes * (lv.height / 2))
        return FailBits(IS_ERR_FILEREAD);
    BYTE* out = AllocBlock(uint64_t(lv.width) * 3, lv.height);
    if (!out)
        return nullptr;
    std::vector<BYTE> pair(static_cast<size_t>(pairBytes));
    for (uint32_t y = 0; y < lv.height; y += 2)
    {
        if (!source->ReadExact(pair.data(), pair.size()))
        {
            GlobalFree(out);
            return FailBits(IS_ERR_FILEREAD);
        }
        const BYTE* c1 = pair.data() + 2 * lv.width;
        const BYTE* c2 = c1 + lv.width / 2;
        for (uint32_t r = 0; r < 2; ++r)
        {
            const BYTE* luma = pair.data() + r * lv.width;
            BYTE* o = out + uint64_t(lv.width) * 3 * (y + r);
            for (uint32_t x = 0; x < lv.width; ++x)
            {
                // PhotoYCC to RGB: luma spans 0..188 of the code range, chroma is offset.
                const double l = 1.3584 * luma[x];
                const double cb = c1[x / 2] - 156.0, cr = c2[x / 2] - 137.0;
                o[3 * x] = Clamp(l + 1.8215 * cr);
                o[3 * x + 1] = Clamp(l - 0.4303 * cb - 0.9271 * cr);
                o[3 * x + 2] = Clamp(l + 2.2179 * cb);
            }
        }
    }
    *width = lv.width;
    *height = lv.height;
    _is5_SetLastError(IS_ERR_OK);
    return out;
}
