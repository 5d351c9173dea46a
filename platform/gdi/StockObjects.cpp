// Stock objects: made once, shared by every thread, never deleted.

#include "platform/gdi/GdiInternal.h"

#include <array>

namespace gf::gdi
{
namespace
{
// Builds the object for one stock index and hands it, with that index, to RegisterStock. An index
// with no case returns null and registers nothing. Indices that share a font description still
// each get their own Font object.
Object* MakeStock(int index)
{
    Object* o = nullptr;
    // Each helper allocates a fresh object. Style defaults to solid, so only the null brush and
    // the null pen pass a style, and they use colour 0.
    auto brush = [](COLORREF c, int style = BS_SOLID)
    {
        auto* b = new Brush;
        b->color = c;
        b->style = style;
        return b;
    };
    auto pen = [](COLORREF c, int style = PS_SOLID)
    {
        auto* p = new Pen;
        p->color = c;
        p->style = style;
        return p;
    };
    auto font = [](const char16_t* face, int height, int weight)
    {
        auto* f = new Font;
        f->lf.lfHeight = height;
        f->lf.lfWeight = weight;
        f->lf.lfCharSet = DEFAULT_CHARSET;
        // Copies at most LF_FACESIZE - 1 units and stops at the face's terminator, so a long name
        // is cut short rather than running past lfFaceName.
        for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i)
            f->lf.lfFaceName[i] = face[i];
        return f;
    };
    switch (index)
    {
    case WHITE_BRUSH:
        o = brush(RGB(255, 255, 255));
        break;
    case LTGRAY_BRUSH:
        o = brush(RGB(192, 192, 192));
        break;
    case GRAY_BRUSH:
        o = brush(RGB(128, 128, 128));
        break;
    case DKGRAY_BRUSH:
        o = brush(RGB(64, 64, 64));
        break;
    case BLACK_BRUSH:
        o = brush(RGB(0, 0, 0));
        break;
    case NULL_BRUSH:
        o = brush(0, BS_NULL);
        break;
    case WHITE_PEN:
        o = pen(RGB(255, 255, 255));
        break;
    case BLACK_PEN:
        o = pen(RGB(0, 0, 0));
        break;
    case NULL_PEN:
        o = pen(0, PS_NULL);
        break;
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT:
        o = font(u"Courier New", 16, FW_NORMAL);
        break;
    case ANSI_VAR_FONT:
        o = font(u"MS Sans Serif", 13, FW_NORMAL);
        break;
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
        o = font(u"System", 16, FW_BOLD);
        break;
    case DEFAULT_GUI_FONT:
        o = font(u"MS Shell Dlg", -11, FW_NORMAL);
        break;
    case DC_BRUSH:
        o = brush(RGB(255, 255, 255));
        break;
    case DC_PEN:
        o = pen(RGB(0, 0, 0));
        break;
    default:
        return nullptr;
    }
    RegisterStock(o, index);
    return o;
}
// The table covers indices 0 to kStockCount - 1. The default bitmap takes the first index after
// it, and that index must still fall below kStockIndexCount.
constexpr int kStockCount = 20;
constexpr int kDefaultBitmapIndex = kStockCount;
static_assert(kDefaultBitmapIndex < kStockIndexCount);
} // namespace

Object* Stock(int index)
{
    // Made together on first use; read without a lock afterwards.
    static const std::array<Object*, kStockCount> table = []
    {
        // Every slot is made in one pass on the first call, whatever index was asked for. A slot
        // MakeStock leaves null stays null.
        std::array<Object*, kStockCount> t{};
        for (int i = 0; i < kStockCount; ++i)
            t[size_t(i)] = MakeStock(i);
        return t;
    }();
    // Out-of-range indices such as -1 or 20 give null. Index 20 is the default bitmap, which is
    // reached only through StockAt.
    return index >= 0 && index < kStockCount ? table[size_t(index)] : nullptr;
}

Bitmap* DefaultBitmap()
{
    // A 1 x 1 bitmap with 1 bit per pixel, made once by the static initialiser and kept for the
    // life of the process.
    static Bitmap* b = []
    {
        Bitmap* bm = NewBitmap(1, 1);
        bm->bitsPixel = 1;
        RegisterStock(bm, kDefaultBitmapIndex);
        return bm;
    }();
    return b;
}

Object* StockAt(int index)
{
    // Sends the default-bitmap index to DefaultBitmap and every other index to the table.
    return index == kDefaultBitmapIndex ? DefaultBitmap() : Stock(index);
}
} // namespace gf::gdi

using namespace gf::gdi;

HGDIOBJ GetStockObject(int index)
{
    // Goes through Stock alone, so the default-bitmap index yields a null handle here.
    return HandleOf<HGDIOBJ>(Stock(index));
}
