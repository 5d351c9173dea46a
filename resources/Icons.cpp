// Icons: the program's own, 128, a furnace mouth glowing over a flow of three
// wired boxes on a dark tile, as the desktop icon shows it.

#include "resources/Icons.h"

#include "resources/Raster.h"

namespace
{
constexpr uint32_t kIconClear = 0x80000000; // not a colour: the transparent ground

gf::res::Raster ProgramIcon()
{
    constexpr int n = 32;
    gf::res::Raster r(n, n, kIconClear);
    r.Box(1, 1, n - 1, n - 1, 0x2A2E38);
    for (int c : {1, n - 2}) // round the tile's corners off
        for (int d : {1, n - 2})
            r.Set(c, d, kIconClear);
    constexpr uint32_t glow[] = {0x6A3A20, 0xA85A28, 0xE08A38, 0xF8B850, 0xFFE0A0};
    for (int i = 0; i < 5; ++i)
        r.Disc(16, 14, 10 - 2 * i, glow[i]);
    for (int b = 0; b < 3; ++b)
    {
        r.Box(4 + b * 9, 24, 10 + b * 9, 29, b == 1 ? 0xF0C060 : 0xA0B0C8);
        if (b < 2)
            r.Line(10 + b * 9, 26, 12 + b * 9, 26, 0xF0F0F0);
    }
    return r;
}
} // namespace

namespace gf::res
{
bool IconPictureFor(UINT id, gf::ui::CursorImage* out)
{
    if (id != 128 || !out)
        return false;
    const Raster r = ProgramIcon();
    out->width = r.width;
    out->height = r.height;
    out->hotSpot = POINT{0, 0};
    out->pixels.resize(r.px.size());
    for (size_t i = 0; i < r.px.size(); ++i)
        out->pixels[i] = r.px[i] == kIconClear ? 0u : 0xFF000000u | r.px[i];
    return true;
}
} // namespace gf::res
