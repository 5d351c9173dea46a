// Bitmaps, drawn pixel by pixel.

#include "resources/Bitmaps.h"

#include "platform/gdi/Win32Gdi.h"
#include "resources/Raster.h"
#include "resources/ToolBars.h"

#include <vector>

namespace
{
constexpr uint32_t kMagenta = 0xFF00FF; // transparent in the image lists that use these
constexpr uint32_t kInk = 0x202020;

HBITMAP FromPixels(int w, int h, const std::vector<uint32_t>& px)
{
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (b)
    {
        auto* out = static_cast<uint32_t*>(bits);
        for (size_t i = 0; i < px.size(); ++i)
            out[i] = 0xFF000000u | px[i];
    }
    return b;
}

// The folder browser's close button: a cross two pixels wide on the transparent colour.
HBITMAP CloseCross()
{
    constexpr int n = 16;
    std::vector<uint32_t> px(n * n, kMagenta);
    for (int i = 4; i < 12; ++i)
        for (int d = 0; d < 2; ++d)
        {
            px[i * n + i + d] = kInk;         // the falling stroke
            px[i * n + (n - 1 - i) - d] = kInk; // the rising stroke
        }
    return FromPixels(n, n, px);
}
// The object frame's ten toggles, 16 x 12 each, side by side: bypass, update
// immediately, long process, force recalc, pause, force stop, find first error,
// find this object, go to input link, go to output link.
HBITMAP ToggleStrip()
{
    constexpr int w = 16, h = 12;
    gf::res::Raster r(10 * w, h, kMagenta);
    constexpr uint32_t kRed = 0xC02020, kBlue = 0x2050C0, kGreen = 0x209040;
    auto at = [&](int cell, auto&& draw) { draw(cell * w); };
    at(0, [&](int x) { // a wire jumping over a box
        r.Box(x + 5, 5, x + 11, 11, kInk);
        r.Line(x + 1, 8, x + 3, 8, kBlue);
        r.Line(x + 3, 8, x + 5, 2, kBlue);
        r.Line(x + 5, 2, x + 10, 2, kBlue);
        r.Line(x + 10, 2, x + 12, 8, kBlue);
        r.Line(x + 12, 8, x + 14, 8, kBlue);
    });
    at(1, [&](int x) { // lightning
        r.Line(x + 10, 0, x + 5, 6, kInk);
        r.Line(x + 5, 6, x + 10, 6, kInk);
        r.Line(x + 10, 6, x + 5, 11, kInk);
    });
    at(2, [&](int x) { // hourglass
        r.Line(x + 4, 1, x + 11, 1, kInk);
        r.Line(x + 4, 10, x + 11, 10, kInk);
        r.Line(x + 4, 1, x + 11, 10, kInk);
        r.Line(x + 11, 1, x + 4, 10, kInk);
    });
    at(3, [&](int x) { // a turning arrow
        r.Ring(x + 7, 6, 4, kGreen);
        r.Box(x + 9, 1, x + 13, 4, kMagenta);
        r.Line(x + 9, 1, x + 12, 1, kGreen);
        r.Line(x + 12, 1, x + 12, 4, kGreen);
    });
    at(4, [&](int x) { // pause bars
        r.Box(x + 4, 2, x + 7, 10, kInk);
        r.Box(x + 9, 2, x + 12, 10, kInk);
    });
    at(5, [&](int x) { r.Box(x + 4, 2, x + 12, 10, kRed); }); // stop square
    at(6, [&](int x) { // exclamation mark
        r.Box(x + 7, 1, x + 9, 8, kRed);
        r.Box(x + 7, 9, x + 9, 11, kRed);
    });
    at(7, [&](int x) { // magnifier
        r.Ring(x + 6, 5, 4, kInk);
        r.Line(x + 9, 8, x + 13, 11, kInk);
        r.Line(x + 10, 8, x + 14, 11, kInk);
    });
    at(8, [&](int x) { // arrow to the left
        r.Line(x + 2, 6, x + 13, 6, kInk);
        r.Line(x + 2, 6, x + 6, 2, kInk);
        r.Line(x + 2, 6, x + 6, 10, kInk);
    });
    at(9, [&](int x) { // arrow to the right
        r.Line(x + 2, 6, x + 13, 6, kInk);
        r.Line(x + 13, 6, x + 9, 2, kInk);
        r.Line(x + 13, 6, x + 9, 10, kInk);
    });
    return FromPixels(r.width, r.height, r.px);
}
// The missing-images list's marks, 16 x 16 each, side by side: found (a green
// tick), missing (a red cross), and the browse button (an open folder).
HBITMAP GridMarks()
{
    constexpr int n = 16;
    gf::res::Raster r(3 * n, n, kMagenta);
    constexpr uint32_t kGreen = 0x20A040, kRed = 0xD02828, kFolder = 0xE0B040, kFolderEdge = 0x806018;
    for (int d = 0; d < 2; ++d)
    {
        r.Line(3, 8 + d, 6, 11 + d, kGreen); // the tick's short stroke
        r.Line(6, 11 + d, 12, 4 + d, kGreen);
    }
    for (int d = 0; d < 2; ++d)
    {
        r.Line(n + 4 + d, 4, n + 11 + d, 11, kRed);
        r.Line(n + 11 + d, 4, n + 4 + d, 11, kRed);
    }
    const int x = 2 * n;
    r.Box(x + 2, 4, x + 7, 6, kFolder); // the tab
    r.Box(x + 2, 5, x + 14, 13, kFolder);
    r.Line(x + 2, 5, x + 13, 5, kFolderEdge);
    r.Line(x + 2, 12, x + 13, 12, kFolderEdge);
    r.Line(x + 2, 4, x + 2, 12, kFolderEdge);
    r.Line(x + 13, 5, x + 13, 12, kFolderEdge);
    r.Box(x + 5, 10, x + 7, 12, kInk); // "..." on the folder
    r.Box(x + 8, 10, x + 10, 12, kInk);
    return FromPixels(r.width, r.height, r.px);
}

// The batch list's row picture, 16 x 16: a framed landscape, an image file.
HBITMAP ImageFileRow()
{
    constexpr int n = 16;
    gf::res::Raster r(n, n, kMagenta);
    constexpr uint32_t kSky = 0x80B8E8, kHill = 0x409040, kSun = 0xF0D040, kEdge = 0x303848;
    r.Box(1, 2, 15, 14, kSky);
    for (int x = 2; x < 14; ++x)
        for (int y = 9 - (x < 8 ? x - 2 : 13 - x) / 2; y < 13; ++y)
            r.Set(x, y, kHill);
    r.Disc(11, 5, 1, kSun);
    r.Line(1, 2, 14, 2, kEdge);
    r.Line(1, 13, 14, 13, kEdge);
    r.Line(1, 2, 1, 13, kEdge);
    r.Line(14, 2, 14, 13, kEdge);
    return FromPixels(r.width, r.height, r.px);
}
// The thumbnail browsers' busy picture, 32 x 29: a ring of eight dots on black,
// brighter towards the top, as a spinner frame.
HBITMAP BusyRing()
{
    constexpr int w = 32, h = 29;
    gf::res::Raster r(w, h, 0);
    constexpr int dx[8] = {0, 7, 10, 7, 0, -7, -10, -7};
    constexpr int dy[8] = {-10, -7, 0, 7, 10, 7, 0, -7};
    constexpr uint32_t shade[8] = {0xF0F0F0, 0xD0D0D0, 0xB0B0B0, 0x909090, 0x707070, 0x606060, 0x505050, 0xE0E0E0};
    for (int i = 0; i < 8; ++i)
        r.Disc(w / 2 + dx[i], h / 2 + dy[i], 2, shade[i]);
    return FromPixels(r.width, r.height, r.px);
}

// The splash picture, 518 x 350: a dark panel with the glow of a furnace mouth.
HBITMAP Splash()
{
    constexpr int w = 518, h = 350;
    gf::res::Raster r(w, h, 0);
    auto mix = [](uint32_t a, uint32_t b, int num, int den)
    {
        uint32_t out = 0;
        for (int shift : {16, 8, 0})
        {
            const int ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
            out |= static_cast<uint32_t>(ca + (cb - ca) * num / den) << shift;
        }
        return out;
    };
    for (int y = 0; y < h; ++y)
        r.Line(0, y, w - 1, y, mix(0x3C4250, 0x1E2028, y, h - 1));
    constexpr int rings = 12;
    for (int i = 0; i < rings; ++i)
        r.Disc(w / 2, h / 2, 110 - i * 9, mix(0x50382C, 0xF8B048, i, rings - 1));
    return FromPixels(r.width, r.height, r.px);
}

// The folder pane's row icons, 20 x 11 each on the transparent colour: a drive,
// a folder, a favourite folder (a folder with a gold mark) and a special folder.
HBITMAP PathRowIcons()
{
    constexpr int w = 20, h = 11;
    gf::res::Raster r(4 * w, h, kMagenta);
    constexpr uint32_t kDrive = 0x9098A8, kFolder = 0xE0B040, kGold = 0xF8D020, kSpecial = 0x5090E0;
    // Drive: a flat box with a light.
    r.Box(3, 2, 3 + 16, 2 + 8, kDrive);
    r.Box(14, 7, 14 + 2, 7 + 1, 0x40E040);
    // Folder: a tab and a body; the favourite one carries a mark; the special one is blue.
    for (int cell = 1; cell < 4; ++cell)
    {
        const uint32_t body = cell == 3 ? kSpecial : kFolder;
        r.Box(cell * w + 3, 1, cell * w + 3 + 6, 1 + 2, body);
        r.Box(cell * w + 3, 3, cell * w + 3 + 14, 3 + 7, body);
    }
    r.Box(2 * w + 12, 4, 2 * w + 12 + 4, 4 + 4, kGold);
    return FromPixels(r.width, r.height, r.px);
}

// The effect player's thumbnail for effects that bring none: a dark box with a
// small flow inside (an input, an effect, an output joined by wires).
HBITMAP DefaultEffectThumb()
{
    constexpr uint32_t kBack = 0x383D48, kEdge = 0x646E82, kWire = 0xC8C8C8, kGlow = 0xE07020;
    gf::res::Raster r(64, 48, kBack);
    r.Line(0, 0, 63, 0, kEdge);
    r.Line(0, 47, 63, 47, kEdge);
    r.Line(0, 0, 0, 47, kEdge);
    r.Line(63, 0, 63, 47, kEdge);
    r.Box(6, 18, 16, 30, kWire);  // input
    r.Box(26, 12, 40, 36, kGlow); // the effect
    r.Box(50, 18, 60, 30, kWire); // output
    r.Line(16, 24, 26, 24, kWire);
    r.Line(40, 24, 50, 24, kWire);
    r.Disc(33, 24, 4, 0xFFD040); // its glow
    return FromPixels(r.width, r.height, r.px);
}
} // namespace

namespace gf::res
{
HBITMAP MakeBitmap(UINT id)
{
    switch (id)
    {
    case 124:
        return CloseCross();
    case 132:
        return Splash();
    case 318:
        return ToggleStrip();
    case 286:
        return ImageFileRow();
    case 283:
        return PathRowIcons();
    case 287:
        return BusyRing();
    case 330:
        return GridMarks();
    case 325:
        return DefaultEffectThumb();
    default:
        return MakeToolBarBitmap(id);
    }
}
} // namespace gf::res
