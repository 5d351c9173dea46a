// Cursors: white shapes with a black outline on a clear ground.

#include "resources/Cursors.h"

#include "resources/Raster.h"

namespace
{
using gf::res::Raster;

constexpr int kSize = 32;
constexpr uint32_t kClear = 0x80000000; // not a colour: the transparent ground
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;

// A stroke `width` pixels wide, drawn as parallel lines.
void Thick(Raster& r, int x0, int y0, int x1, int y1, int width, uint32_t c)
{
    for (int i = 0; i < width; ++i)
        for (int j = 0; j < width; ++j)
            r.Line(x0 + i, y0 + j, x1 + i, y1 + j, c);
}

void OpenHand(Raster& r)
{
    for (int f = 0; f < 4; ++f)
        r.Box(9 + 4 * f, 4 + (f == 0 || f == 3 ? 3 : 0), 12 + 4 * f, 16, kWhite); // fingers
    r.Box(9, 13, 24, 24, kWhite);                                                 // palm
    Thick(r, 5, 11, 9, 17, 3, kWhite);                                            // thumb
    r.Box(11, 24, 22, 27, kWhite);                                                // wrist
    for (int f = 1; f < 4; ++f)
        r.Line(8 + 4 * f, 8, 8 + 4 * f, 14, kClear); // gaps between the fingers
}

void Brush(Raster& r)
{
    Thick(r, 12, 12, 24, 0, 3, kWhite); // handle
    r.Box(10, 12, 15, 17, kWhite);      // ferrule
    Thick(r, 6, 17, 10, 14, 3, kWhite); // bristles
    r.Line(5, 19, 7, 17, kWhite);       // tip
}

void Eraser(Raster& r)
{
    // A block lying along x + y = const, its felt end's lower corner at the tip (9, 19).
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            const int across = x + y, along = x - y;
            if (across >= 28 && across <= 35 && along >= -10 && along <= 12)
                r.Set(x, y, along == -4 ? kBlack : kWhite); // a line parts felt and sleeve
        }
}

void Crosshair(Raster& r)
{
    r.Line(3, 12, 25, 12, kBlack);
    r.Line(14, 1, 14, 23, kBlack);
    r.Ring(14, 12, 5, kBlack);
}

void Eyedropper(Raster& r)
{
    Thick(r, 13, 16, 23, 6, 2, kWhite); // glass tube down to the tip
    r.Set(13, 17, kWhite);
    r.Disc(25, 5, 4, kWhite);           // bulb
    Thick(r, 20, 6, 24, 10, 2, kWhite); // collar
}

void MagicWand(Raster& r)
{
    Thick(r, 12, 13, 26, 27, 3, kWhite); // the stick
    r.Line(10, 5, 10, 17, kWhite);       // the sparkle around the tip
    r.Line(4, 11, 16, 11, kWhite);
    r.Line(6, 7, 14, 15, kWhite);
    r.Line(6, 15, 14, 7, kWhite);
}

void Arrow(Raster& r)
{
    for (int y = 1; y < 17; ++y)
        r.Line(1, y, 1 + (y - 1) * 10 / 16, y, kWhite);
    Thick(r, 6, 14, 10, 22, 3, kWhite);
}

// The arrow with a cut link beside it: two short wires with a gap.
void Tear(Raster& r)
{
    Arrow(r);
    Thick(r, 15, 19, 19, 15, 2, kWhite);
    Thick(r, 22, 12, 26, 8, 2, kWhite);
}

void TearCopy(Raster& r)
{
    Tear(r);
    r.Box(20, 24, 30, 27, kWhite); // a plus: the drop makes a copy
    r.Box(23, 21, 26, 30, kWhite);
}

struct Shape
{
    UINT id;
    POINT hotSpot;
    void (*draw)(Raster&);
};

constexpr Shape kShapes[] = {
    {147, {15, 9}, OpenHand},  {172, {5, 19}, Brush},     {307, {9, 19}, Eraser},
    {219, {14, 12}, Crosshair}, {175, {13, 17}, Eyedropper}, {158, {10, 11}, MagicWand},
    {224, {1, 1}, Tear},       {225, {1, 1}, TearCopy},
};
} // namespace

namespace gf::res
{
bool CursorPictureFor(UINT id, gf::ui::CursorImage* out)
{
    for (const Shape& s : kShapes)
    {
        if (s.id != id)
            continue;
        Raster r(kSize, kSize, kClear);
        s.draw(r);
        // The crosshair is black, so its outline is white; the others are white with a black one.
        const bool dark = id == 219;
        r.Halo(kClear, dark ? kWhite : kBlack);
        out->width = kSize;
        out->height = kSize;
        out->hotSpot = s.hotSpot;
        out->pixels.resize(r.px.size());
        for (size_t i = 0; i < r.px.size(); ++i)
            out->pixels[i] = r.px[i] == kClear ? 0u : 0xFF000000u | r.px[i];
        return true;
    }
    return false;
}

HCURSOR MakeCursor(UINT id)
{
    gf::ui::CursorImage picture;
    return CursorPictureFor(id, &picture) ? gf::ui::CreateCursorFromImage(picture) : nullptr;
}
} // namespace gf::res
