// The mask and crop editors' tools, drawn stroke by stroke on the toolbar strip
// (magenta is the transparent colour there).

#include "resources/EditorToolPictures.h"

#include "resources/CommandIds.h"

namespace
{
// Draws each mask and crop editor tool picture onto a shared toolbar raster, one small function
// per picture, and DrawEditorToolPicture picks the function for a command id. Every function adds
// its x argument to each horizontal coordinate but uses vertical coordinates as given, so the same
// strokes land in whichever slot the caller names. Later strokes paint over earlier ones, so the
// order of calls in a function decides what shows on top.
constexpr uint32_t kEdInk = 0x202020;
constexpr uint32_t kEdWhite = 0xF8F8F8;
constexpr uint32_t kEdRed = 0xC83030;
constexpr uint32_t kEdGreen = 0x28A048;
constexpr uint32_t kEdBlue = 0x2A66C9;
constexpr uint32_t kEdGold = 0xE0B030;
constexpr uint32_t kEdSkin = 0xE8C0A0;
constexpr uint32_t kEdWood = 0x9A6A38;
constexpr uint32_t kEdPink = 0xF0A0B0;
constexpr uint32_t kEdGrey = 0x909090;

using gf::res::Raster;

// The handle is drawn twice, one column apart, to make it two pixels thick.
void Brush(Raster& r, int x)
{
    r.Line(x + 13, 1, x + 7, 7, kEdWood); // handle
    r.Line(x + 14, 1, x + 8, 7, kEdWood);
    r.Box(x + 5, 7, x + 9, 10, kEdGrey); // ferrule
    r.Box(x + 2, 10, x + 6, 13, kEdRed);  // bristles with paint
    r.Line(x + 1, 13, x + 3, 13, kEdRed);
}

void Eraser(Raster& r, int x)
{
    // Each pass i moves a two-line diagonal one pixel right and one down, so the seven passes
    // sweep out a slanted block. Passes 0 to 2 are pink and 3 to 6 are blue; for example, i = 3
    // runs from (x+9, 5) to (x+4, 10) in blue.
    for (int i = 0; i < 7; ++i)
    {
        r.Line(x + 6 + i, 2 + i, x + 1 + i, 7 + i, i < 3 ? kEdPink : kEdBlue);
        r.Line(x + 7 + i, 2 + i, x + 2 + i, 7 + i, i < 3 ? kEdPink : kEdBlue);
    }
    r.Line(x + 1, 14, x + 14, 14, kEdInk);
}

void Wand(Raster& r, int x)
{
    // The shaft is two parallel lines one column apart. The four gold strokes (vertical,
    // horizontal and both diagonals) all cross at (x+12, 3) to form the star.
    r.Line(x + 2, 13, x + 10, 5, kEdInk);
    r.Line(x + 3, 13, x + 11, 5, kEdInk);
    r.Line(x + 12, 0, x + 12, 6, kEdGold); // sparkle at the tip
    r.Line(x + 9, 3, x + 15, 3, kEdGold);
    r.Line(x + 10, 1, x + 14, 5, kEdGold);
    r.Line(x + 14, 1, x + 10, 5, kEdGold);
}

void Dropper(Raster& r, int x)
{
    r.Line(x + 2, 13, x + 9, 6, kEdInk);
    r.Line(x + 3, 13, x + 10, 6, kEdInk);
    r.Disc(x + 12, 3, 2, kEdInk); // bulb
    r.Line(x + 8, 4, x + 11, 7, kEdInk);
    r.Box(x + 1, 13, x + 4, 15, kEdBlue); // the colour taken
}

void Hand(Raster& r, int x)
{
    r.Box(x + 4, 7, x + 12, 14, kEdSkin);
    // Fingers f = 0 to 3 sit two columns apart starting at x+4. The outer two (f = 0 and 3) start
    // at row 3 instead of 2, so they stand one pixel shorter.
    for (int f = 0; f < 4; ++f)
        r.Box(x + 4 + 2 * f, 2 + (f == 0 || f == 3 ? 1 : 0), x + 5 + 2 * f, 8, kEdSkin);
    r.Line(x + 1, 7, x + 4, 10, kEdSkin);
    r.Line(x + 4, 14, x + 11, 14, kEdInk);
}

// Strokes of a marker in colour c over a small figure: the marking tools.
void Marker(Raster& r, int x, uint32_t c, bool object)
{
    // Object marks cross inside the grey ring, and background marks are two doubled strokes at the
    // slot's left and right edges.
    r.Ring(x + 8, 7, 5, kEdGrey);
    if (object)
    {
        r.Line(x + 6, 5, x + 10, 9, c);
        r.Line(x + 6, 6, x + 10, 10, c);
        r.Line(x + 6, 9, x + 10, 5, c);
    }
    else
    {
        r.Line(x + 1, 1, x + 3, 13, c);
        r.Line(x + 2, 1, x + 4, 13, c);
        r.Line(x + 13, 1, x + 15, 13, c);
        r.Line(x + 12, 1, x + 14, 13, c);
    }
}

// A gear: the object recognition run.
void Gear(Raster& r, int x)
{
    r.Disc(x + 8, 7, 5, kEdGrey);
    for (int i = 0; i < 4; ++i)
    {
        // Tooth i is the hub box offset by (dx[i], dy[i]): i = 0 moves it 6 rows up, and i = 1
        // moves it 6 columns right. The white disc drawn after it opens the centre.
        const int dx[4] = {0, 6, 0, -6}, dy[4] = {-6, 0, 6, 0};
        r.Box(x + 7 + dx[i], 6 + dy[i], x + 10 + dx[i], 9 + dy[i], kEdGrey);
    }
    r.Disc(x + 8, 7, 2, kEdWhite);
    r.Line(x + 12, 10, x + 15, 13, kEdGreen); // the result's tick
    r.Line(x + 15, 13, x + 15, 10, kEdGreen);
}

// A live mask: a brush with a lightning mark.
void LiveMask(Raster& r, int x)
{
    r.Ring(x + 6, 8, 5, kEdInk);
    r.Disc(x + 6, 8, 3, kEdWhite);
    r.Line(x + 13, 0, x + 10, 6, kEdGold);
    r.Line(x + 10, 6, x + 14, 6, kEdGold);
    r.Line(x + 14, 6, x + 11, 13, kEdGold);
}

void InvertMask(Raster& r, int x)
{
    // The left box already fills the left edge, so only the top, bottom and right edges get an
    // outline.
    r.Box(x + 2, 2, x + 8, 13, kEdInk);
    r.Box(x + 8, 2, x + 14, 13, kEdWhite);
    r.Line(x + 2, 2, x + 13, 2, kEdInk);
    r.Line(x + 2, 12, x + 13, 12, kEdInk);
    r.Line(x + 13, 2, x + 13, 12, kEdInk);
}

void Clear(Raster& r, int x)
{
    r.Box(x + 2, 2, x + 14, 13, kEdWhite);
    r.Line(x + 2, 2, x + 13, 2, kEdInk);
    r.Line(x + 2, 12, x + 13, 12, kEdInk);
    r.Line(x + 2, 2, x + 2, 12, kEdInk);
    r.Line(x + 13, 2, x + 13, 12, kEdInk);
    r.Line(x + 5, 5, x + 10, 10, kEdRed);
    r.Line(x + 10, 5, x + 5, 10, kEdRed);
}

void CropMarks(Raster& r, int x)
{
    // Two L-shaped corner marks, one from the top left and one toward the bottom right, cross each
    // other, and the blue box fills the area they frame.
    r.Line(x + 4, 0, x + 4, 11, kEdInk);
    r.Line(x + 1, 3, x + 12, 3, kEdInk);
    r.Line(x + 11, 3, x + 11, 14, kEdInk);
    r.Line(x + 4, 11, x + 15, 11, kEdInk);
    r.Box(x + 5, 4, x + 11, 11, kEdBlue);
}

void Horizon(Raster& r, int x)
{
    r.Line(x + 1, 11, x + 14, 5, kEdBlue);
    r.Line(x + 1, 12, x + 14, 6, kEdBlue);
    r.Line(x + 1, 13, x + 14, 13, kEdGrey);
    r.Ring(x + 4, 4, 3, kEdGold); // the sun over it
}

// A turning arrow; with a cross for "reset all".
void Turn(Raster& r, int x, bool all)
{
    r.Ring(x + 7, 8, 5, kEdGreen);
    // Painting magenta, the strip's transparent colour, erases the ring's upper right and leaves
    // the gap that the arrowhead at (x+8, 3) points into.
    r.Box(x + 8, 2, x + 13, 6, 0xFF00FF);
    r.Line(x + 8, 3, x + 12, 3, kEdGreen);
    r.Line(x + 8, 3, x + 10, 1, kEdGreen);
    r.Line(x + 8, 3, x + 10, 5, kEdGreen);
    if (all)
    {
        r.Line(x + 11, 10, x + 15, 14, kEdRed);
        r.Line(x + 15, 10, x + 11, 14, kEdRed);
    }
}

// The golden spiral in its rectangle.
void Golden(Raster& r, int x)
{
    // The frame is split at column x+9 and its right part again at row 8. The gold path then steps
    // from the bottom-left corner through (x+3, 6), (x+9, 3) and (x+13, 6) to (x+11, 9).
    r.Line(x + 1, 2, x + 14, 2, kEdInk);
    r.Line(x + 1, 12, x + 14, 12, kEdInk);
    r.Line(x + 1, 2, x + 1, 12, kEdInk);
    r.Line(x + 14, 2, x + 14, 12, kEdInk);
    r.Line(x + 9, 2, x + 9, 12, kEdGrey);
    r.Line(x + 9, 8, x + 14, 8, kEdGrey);
    // The spiral as four quarter steps.
    r.Line(x + 1, 12, x + 3, 6, kEdGold);
    r.Line(x + 3, 6, x + 9, 3, kEdGold);
    r.Line(x + 9, 3, x + 13, 6, kEdGold);
    r.Line(x + 13, 6, x + 11, 9, kEdGold);
}
} // namespace

namespace gf::res
{
// The two marker ids share Marker with a different colour and layout, and the two reset ids share
// Turn, with only the second adding the cross. Any other id draws nothing and returns false.
bool DrawEditorToolPicture(Raster& r, int x, UINT id)
{
    switch (id)
    {
    case cmd::kMaskPaint: Brush(r, x); return true;
    case cmd::kMaskErase: Eraser(r, x); return true;
    case cmd::kMaskLive: LiveMask(r, x); return true;
    case cmd::kMaskMagicWand: Wand(r, x); return true;
    case cmd::kMaskFromColor: Dropper(r, x); return true;
    case cmd::kMaskMoveImage: Hand(r, x); return true;
    case cmd::kMaskMarkBackground: Marker(r, x, kEdGreen, false); return true;
    case cmd::kMaskMarkObject: Marker(r, x, kEdRed, true); return true;
    case cmd::kMaskRecognize: Gear(r, x); return true;
    case cmd::kMaskInvert: InvertMask(r, x); return true;
    case cmd::kMaskClear: Clear(r, x); return true;
    case cmd::kCropMode: CropMarks(r, x); return true;
    case cmd::kCropRotateMode: Horizon(r, x); return true;
    case cmd::kCropResetRotation: Turn(r, x, false); return true;
    case cmd::kCropResetAll: Turn(r, x, true); return true;
    case cmd::kCropGolden: Golden(r, x); return true;
    default: return false;
    }
}
} // namespace gf::res
