// Colour comparison and nearest-palette-entry matching.
//
// The matcher divides the colour cube into 32 x 32 x 32 cells and, the first time a
// cell is asked for, keeps only the palette entries that can be nearest to some colour
// in it (those whose distance to the cell is at most the smallest farthest-corner
// distance of any entry). Searches then look at a few entries instead of 256, and the
// answer is still the exact nearest entry.

#include "platform/imagelib/ImageLibOps.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

struct ISColorMatcher__
{
    RGBQUAD palette[256];
    UINT colors = 0;
    std::vector<std::vector<BYTE>> cells; // candidate indexes per cell
    std::vector<BYTE> ready;

    int Nearest(int r, int g, int b)
    {
        const int cell = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        if (!ready[cell])
            Build(cell);
        int best = 0;
        long bestD = LONG_MAX;
        for (BYTE i : cells[cell])
        {
            const RGBQUAD& p = palette[i];
            long dr = r - p.rgbRed, dg = g - p.rgbGreen, db = b - p.rgbBlue;
            long d = dr * dr + dg * dg + db * db;
            if (d < bestD || (d == bestD && i < best))
            {
                bestD = d;
                best = i;
            }
        }
        return best;
    }

    void Build(int cell)
    {
        const int lo[3] = {(cell >> 10) << 3, ((cell >> 5) & 31) << 3, (cell & 31) << 3};
        std::vector<long> minD(colors);
        long minMax = LONG_MAX;
        for (UINT i = 0; i < colors; ++i)
        {
            const int c[3] = {palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue};
            long dmin = 0, dmax = 0;
            for (int k = 0; k < 3; ++k)
            {
                int a = lo[k], z = lo[k] + 7;
                int near = c[k] < a ? a - c[k] : (c[k] > z ? c[k] - z : 0);
                int far = std::max(std::abs(c[k] - a), std::abs(c[k] - z));
                dmin += long(near) * near;
                dmax += long(far) * far;
            }
            minD[i] = dmin;
            minMax = std::min(minMax, dmax);
        }
        std::vector<BYTE>& list = cells[cell];
        for (UINT i = 0; i < colors; ++i)
            if (minD[i] <= minMax)
                list.push_back(BYTE(i));
        ready[cell] = 1;
    }
};

BOOL _is5_ColorCompare(COLORREF a, COLORREF b, UINT tolerance)
{
    _is5_SetLastError(IS_ERR_OK);
    long dr = long(GetRValue(a)) - GetRValue(b);
    long dg = long(GetGValue(a)) - GetGValue(b);
    long db = long(GetBValue(a)) - GetBValue(b);
    return (unsigned long)(dr * dr + dg * dg + db * db) <= tolerance ? TRUE : FALSE;
}

HISCOLORMATCHER _is5_CreateColorMatcher(const RGBQUAD* palette, UINT colors)
{
    if (!palette || colors == 0 || colors > 256)
    {
        _is5_SetLastError(IS_ERR_BADPARAM);
        return nullptr;
    }
    ISColorMatcher__* m = new (std::nothrow) ISColorMatcher__;
    if (!m)
    {
        _is5_SetLastError(IS_ERR_MEM);
        return nullptr;
    }
    try
    {
        m->cells.resize(32 * 32 * 32);
        m->ready.assign(32 * 32 * 32, 0);
    }
    catch (const std::bad_alloc&)
    {
        delete m;
        _is5_SetLastError(IS_ERR_MEM);
        return nullptr;
    }
    std::memset(m->palette, 0, sizeof m->palette);
    std::memcpy(m->palette, palette, colors * sizeof(RGBQUAD));
    m->colors = colors;
    _is5_SetLastError(IS_ERR_OK);
    return m;
}

int _is5_FindClosestColor(HISCOLORMATCHER matcher, BYTE r, BYTE g, BYTE b)
{
    if (!matcher)
    {
        _is5_SetLastError(IS_ERR_BADPARAM);
        return -1;
    }
    _is5_SetLastError(IS_ERR_OK);
    return matcher->Nearest(r, g, b);
}

void _is5_DestroyColorMatcher(HISCOLORMATCHER matcher)
{
    delete matcher;
    _is5_SetLastError(IS_ERR_OK);
}
