// Toolbars and their pictures, drawn here stroke by stroke.

#include "resources/ToolBars.h"

#include "resources/CommandIds.h"
#include "resources/EditorToolPictures.h"
#include "resources/Raster.h"

namespace
{
// The toolbars' commands, a 0 between groups.
// clang-format off
const ToolBarTemplate kStandard{16, 15, {
    cmd::kFileNew, cmd::kFileOpen, cmd::kFileSave, 0,
    cmd::kOpenMainImage, cmd::kExportOutputImage, 0,
    cmd::kEditCopy, cmd::kEditPaste, 0,
    cmd::kEditUndo, cmd::kEditRedo, 0,
    cmd::kFindObjectBox, cmd::kFindNext, cmd::kClearSearch, 0,
    cmd::kZoomIn, cmd::kActualPixels, cmd::kZoomFit, cmd::kZoomOut, 0,
    cmd::kPause, cmd::kForceStop, 0,
    cmd::kSplitOutputView, cmd::kLargePreview, 0,
    cmd::kOpenManual}};
// The 16 and 15 are the width and height of each picture. MakeToolBarBitmap uses them for the cell
// width and the strip height.
const ToolBarTemplate kTools{16, 15, {cmd::kNormalMode, cmd::kTearMode, cmd::kHandTool}};
// kFindSelectedObject gets the same magnifier picture as kFindNext, unless DrawEditorToolPicture
// draws it first.
const ToolBarTemplate kMenuIcons{16, 15, {cmd::kFindFirstError, cmd::kFindSelectedObject}};
// A 0 separates groups and gets no picture, so these 13 items give 11 pictures and a strip 176
// pixels wide.
const ToolBarTemplate kMask{16, 15, {
    cmd::kMaskPaint, cmd::kMaskErase, cmd::kMaskLive, cmd::kMaskMagicWand, cmd::kMaskFromColor, cmd::kMaskMoveImage, 0,
    cmd::kMaskMarkBackground, cmd::kMaskMarkObject, cmd::kMaskRecognize, 0,
    cmd::kMaskInvert, cmd::kMaskClear}};
const ToolBarTemplate kCrop{16, 15, {
    cmd::kCropMode, cmd::kCropRotateMode, cmd::kCropResetRotation, cmd::kCropResetAll, 0,
    cmd::kCropGolden}};
// clang-format on

constexpr uint32_t kTbClear = 0xFF00FF;
// A uint32_t 0xRRGGBB is stored little-endian as blue, green, red bytes, which is the layout a
// 32-bit DIB expects, so these colours are copied unchanged.
constexpr uint32_t kTbInk = 0x202020;
constexpr uint32_t kTbBlue = 0x2A66C9;
constexpr uint32_t kTbRed = 0xC02020;
constexpr uint32_t kTbGreen = 0x209040;
constexpr uint32_t kTbPaper = 0xF4F4F4;
constexpr uint32_t kTbGold = 0xE0B030;

// With x=0 and left true, the tip is at (3,5) and the head strokes run to (6,2) and (6,8). The
// vertical tail is at column 11, the end away from the tip.
void Arrow(gf::res::Raster& r, int x, bool left, uint32_t c)
{
    // A curved arrow for undo (pointing left) and redo (pointing right).
    const int tip = left ? x + 3 : x + 12;
    r.Line(x + 4, 5, x + 11, 5, c);
    r.Line(left ? x + 11 : x + 4, 5, left ? x + 11 : x + 4, 11, c);
    r.Line(tip, 5, tip + (left ? 3 : -3), 2, c);
    r.Line(tip, 5, tip + (left ? 3 : -3), 8, c);
}

// The lens ring of radius 4 reaches column x+10. The two parallel diagonals form a two-pixel-wide
// handle starting at the lens's lower right edge.
void Magnifier(gf::res::Raster& r, int x, uint32_t c)
{
    r.Ring(x + 6, 6, 4, c);
    r.Line(x + 9, 9, x + 13, 13, c);
    r.Line(x + 10, 9, x + 14, 13, c);
}

// One picture at x for command id.
void Picture(gf::res::Raster& r, int x, UINT id)
{
    // Any id that the editor-tool drawer reports as drawn skips every case below, including the
    // ones listed here.
    if (gf::res::DrawEditorToolPicture(r, x, id))
        return;
    switch (id)
    {
    // Box excludes its right and bottom edges, so the fill covers columns x+3..x+11 and rows
    // 1..13. The four inclusive Lines then trace exactly its border.
    case cmd::kFileNew: // a blank page
        r.Box(x + 3, 1, x + 12, 14, kTbPaper);
        r.Line(x + 3, 1, x + 11, 1, kTbInk);
        r.Line(x + 3, 1, x + 3, 13, kTbInk);
        r.Line(x + 3, 13, x + 11, 13, kTbInk);
        r.Line(x + 11, 1, x + 11, 13, kTbInk);
        break;
    case cmd::kFileOpen: // an open folder
        r.Box(x + 1, 4, x + 14, 13, kTbGold);
        r.Line(x + 1, 4, x + 6, 4, kTbInk);
        r.Line(x + 1, 12, x + 13, 12, kTbInk);
        r.Line(x + 1, 4, x + 1, 12, kTbInk);
        r.Line(x + 13, 6, x + 13, 12, kTbInk);
        break;
    case cmd::kFileSave: // a disk
        r.Box(x + 2, 1, x + 14, 14, kTbBlue);
        r.Box(x + 4, 1, x + 12, 6, kTbPaper);
        r.Box(x + 5, 9, x + 11, 14, kTbInk);
        break;
    case cmd::kOpenMainImage: // a picture
        r.Box(x + 1, 2, x + 15, 13, 0x70A0E0);
        r.Line(x + 2, 11, x + 6, 6, kTbGreen);
        r.Line(x + 6, 6, x + 9, 10, kTbGreen);
        r.Line(x + 9, 10, x + 13, 5, kTbGreen);
        break;
    case cmd::kExportOutputImage: // an arrow out of a box
        r.Box(x + 1, 7, x + 11, 14, kTbBlue);
        r.Line(x + 6, 9, x + 14, 1, kTbRed);
        r.Line(x + 10, 1, x + 14, 1, kTbRed);
        r.Line(x + 14, 1, x + 14, 5, kTbRed);
        break;
    case cmd::kEditCopy: // two pages
        r.Box(x + 1, 1, x + 9, 10, kTbPaper);
        r.Box(x + 6, 5, x + 15, 14, kTbPaper);
        r.Line(x + 6, 5, x + 14, 5, kTbInk);
        r.Line(x + 6, 13, x + 14, 13, kTbInk);
        r.Line(x + 1, 1, x + 8, 1, kTbInk);
        break;
    case cmd::kEditPaste: // a clipboard
        r.Box(x + 2, 2, x + 13, 14, kTbGold);
        r.Box(x + 5, 1, x + 10, 4, kTbInk);
        r.Box(x + 6, 6, x + 14, 14, kTbPaper);
        break;
    case cmd::kEditUndo:
        Arrow(r, x, true, kTbBlue);
        break;
    case cmd::kEditRedo:
        Arrow(r, x, false, kTbBlue);
        break;
    case cmd::kFindNext:
    case cmd::kFindSelectedObject:
        Magnifier(r, x, kTbInk);
        break;
    case cmd::kClearSearch: // a cross
        r.Line(x + 3, 3, x + 12, 12, kTbRed);
        r.Line(x + 4, 3, x + 13, 12, kTbRed);
        r.Line(x + 12, 3, x + 3, 12, kTbRed);
        r.Line(x + 13, 3, x + 4, 12, kTbRed);
        break;
    case cmd::kZoomIn: // zoom in
        Magnifier(r, x, kTbInk);
        r.Line(x + 4, 6, x + 8, 6, kTbGreen);
        r.Line(x + 6, 4, x + 6, 8, kTbGreen);
        break;
    case cmd::kZoomOut: // zoom out
        Magnifier(r, x, kTbInk);
        r.Line(x + 4, 6, x + 8, 6, kTbRed);
        break;
    case cmd::kActualPixels: // 1:1
        r.Line(x + 3, 3, x + 3, 12, kTbInk);
        r.Box(x + 7, 5, x + 9, 7, kTbInk);
        r.Box(x + 7, 9, x + 9, 11, kTbInk);
        r.Line(x + 12, 3, x + 12, 12, kTbInk);
        break;
    case cmd::kZoomFit: // four corners
        for (int d = 0; d < 4; ++d)
        {
            r.Line(x + 1, 1 + d, x + 1, 1 + d, kTbInk);
        }
        r.Line(x + 1, 1, x + 5, 1, kTbInk);
        r.Line(x + 1, 1, x + 1, 5, kTbInk);
        r.Line(x + 10, 1, x + 14, 1, kTbInk);
        r.Line(x + 14, 1, x + 14, 5, kTbInk);
        r.Line(x + 1, 13, x + 5, 13, kTbInk);
        r.Line(x + 1, 9, x + 1, 13, kTbInk);
        r.Line(x + 10, 13, x + 14, 13, kTbInk);
        r.Line(x + 14, 9, x + 14, 13, kTbInk);
        break;
    case cmd::kPause: // pause
        r.Box(x + 4, 2, x + 7, 13, kTbInk);
        r.Box(x + 9, 2, x + 12, 13, kTbInk);
        break;
    case cmd::kForceStop: // stop
        r.Box(x + 3, 3, x + 13, 13, kTbRed);
        break;
    case cmd::kOpenManual: // a closed book: the manual
        r.Box(x + 3, 1, x + 13, 14, kTbBlue);
        r.Line(x + 5, 1, x + 5, 13, kTbPaper);
        r.Line(x + 7, 4, x + 11, 4, kTbPaper);
        r.Line(x + 7, 6, x + 11, 6, kTbPaper);
        break;
    case cmd::kSplitOutputView: // a split view
        r.Box(x + 1, 2, x + 15, 13, kTbPaper);
        r.Line(x + 8, 2, x + 8, 12, kTbInk);
        r.Line(x + 1, 2, x + 14, 2, kTbInk);
        r.Line(x + 1, 12, x + 14, 12, kTbInk);
        break;
    case cmd::kLargePreview: // a large frame
        r.Box(x + 1, 1, x + 15, 14, kTbBlue);
        r.Box(x + 3, 3, x + 13, 12, kTbPaper);
        break;
    case cmd::kNormalMode: // an arrow pointer
        for (int i = 0; i < 10; ++i)
            r.Line(x + 4, 2 + i, x + 4 + i / 2, 2 + i, kTbInk);
        r.Line(x + 7, 10, x + 10, 14, kTbInk);
        break;
    case cmd::kTearMode: // scissors between two nodes
        r.Ring(x + 3, 7, 2, kTbInk);
        r.Ring(x + 12, 7, 2, kTbInk);
        r.Line(x + 5, 7, x + 10, 7, kTbRed);
        r.Line(x + 7, 4, x + 9, 10, kTbRed);
        break;
    case cmd::kHandTool: // a hand
        r.Box(x + 4, 6, x + 12, 14, 0xE8C0A0);
        for (int f = 0; f < 4; ++f)
            r.Box(x + 4 + 2 * f, 2 + (f == 0 || f == 3 ? 1 : 0), x + 5 + 2 * f, 7, 0xE8C0A0);
        break;
    case cmd::kFindFirstError: // an exclamation mark
        r.Box(x + 7, 1, x + 9, 10, kTbRed);
        r.Box(x + 7, 12, x + 9, 14, kTbRed);
        break;
    default:
    {
        // Editor tools: a coloured disc, and a letter-like stroke pattern that
        // differs from button to button.
        const uint32_t colours[] = {kTbRed, kTbBlue, kTbGreen, kTbGold, 0x8040C0, 0x20A0A0, kTbInk};
        // The colour and slant come from the id. For id 100, 100 % 7 = 2 gives kTbGreen, and 100 %
        // 3 = 1 gives a flat stroke on row 7. A remainder of 0 slopes the stroke down from row 6
        // to row 8, and 2 slopes it up.
        const uint32_t c = colours[id % 7];
        // Radius 5 around (x+8,7) covers columns x+3..x+13 and rows 2..12, so the disc stays
        // inside its own 16 x 15 cell.
        r.Disc(x + 8, 7, 5, c);
        r.Line(x + 5, 7 + static_cast<int>(id % 3) - 1, x + 11, 7 - static_cast<int>(id % 3) + 1, kTbPaper);
        break;
    }
    }
}
} // namespace

namespace gf::res
{
// These are toolbar resource ids, looked up separately from the string table, so 128 can also name
// the document template string there. Each result points to a static template.
const ToolBarTemplate* FindToolBar(UINT id)
{
    switch (id)
    {
    case 128: return &kStandard;
    case 264: return &kTools;
    case 243: return &kMenuIcons;
    case 305: return &kMask;
    case 306: return &kCrop;
    default: return nullptr;
    }
}

HBITMAP MakeToolBarBitmap(UINT id)
{
    const ToolBarTemplate* t = FindToolBar(id);
    // An unknown id returns null before anything is drawn.
    if (!t)
        return nullptr;
    // Only non-zero items get a picture. For kStandard that is 21 of its 29 items, giving a strip
    // 336 pixels wide.
    int count = 0;
    for (UINT item : t->items)
        count += item != 0;
    // Starts filled with kTbClear, so every pixel no picture touches stays the transparent
    // magenta.
    Raster r(t->width * count, t->height, kTbClear);
    int i = 0;
    for (UINT item : t->items)
        if (item)
            Picture(r, t->width * i++, item);
    BITMAPINFO bi{};
    // The negative height makes a top-down DIB, matching Raster's row 0 at the top.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), r.width, -r.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    // The function does not keep the handle, so whoever receives the bitmap has to delete it.
    HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    // If creation fails, null is returned and nothing is copied.
    if (b)
    {
        auto* out = static_cast<uint32_t*>(bits);
        // Rows of a 32-bit DIB need no padding, so the canvas and the DIB share one index layout.
        // Every pixel gets full alpha, including magenta ones, so transparency depends on the
        // colour key.
        for (size_t k = 0; k < r.px.size(); ++k)
            out[k] = 0xFF000000u | r.px[k];
    }
    return b;
}
} // namespace gf::res
