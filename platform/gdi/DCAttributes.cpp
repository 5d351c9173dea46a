// Attributes of device contexts: colours, modes and text settings.

#include "platform/gdi/GdiInternal.h"

#include <utility>

using namespace gf::gdi;

// Defines a setter that stores any value, unchecked, and returns the previous one, plus a getter;
// for a handle that is no DC both return the fallback, so SetTextColor on a bad handle gives
// CLR_INVALID.
#define GF_DC_ATTR(Setter, Getter, Type, field, fallback)                                                    \
    Type Setter(HDC hdc, Type value)                                                                         \
    {                                                                                                        \
        auto dc = AsDC(hdc);                                                                                 \
        if (!dc)                                                                                             \
            return fallback;                                                                                 \
        Type old = dc->st.field;                                                                             \
        dc->st.field = value;                                                                                \
        return old;                                                                                          \
    }                                                                                                        \
    Type Getter(HDC hdc)                                                                                     \
    {                                                                                                        \
        auto dc = AsDC(hdc);                                                                                 \
        return dc ? dc->st.field : fallback;                                                                 \
    }

GF_DC_ATTR(SetTextColor, GetTextColor, COLORREF, textColor, CLR_INVALID)
GF_DC_ATTR(SetBkColor, GetBkColor, COLORREF, bkColor, CLR_INVALID)
GF_DC_ATTR(SetTextAlign, GetTextAlign, UINT, textAlign, 0)

int SetBkMode(HDC hdc, int mode)
{
    auto dc = AsDC(hdc);
    // 0 is neither mode, so it can mark failure; a refused mode leaves the state as it was.
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    // The swap stores the new mode and leaves the old one in mode, which is returned: TRANSPARENT
    // set over OPAQUE returns OPAQUE.
    std::swap(dc->st.bkMode, mode);
    return mode;
}
int GetBkMode(HDC hdc)
{
    auto dc = AsDC(hdc);
    return dc ? dc->st.bkMode : 0;
}
int SetROP2(HDC hdc, int rop)
{
    auto dc = AsDC(hdc);
    // Takes every code in the contiguous range from R2_BLACK to R2_WHITE.
    if (!dc || rop < R2_BLACK || rop > R2_WHITE)
        return 0;
    std::swap(dc->st.rop2, rop);
    return rop;
}
int GetROP2(HDC hdc)
{
    auto dc = AsDC(hdc);
    return dc ? dc->st.rop2 : 0;
}
int SetPolyFillMode(HDC hdc, int mode)
{
    auto dc = AsDC(hdc);
    // Only the two fill modes are accepted; anything else returns 0 with the mode unchanged.
    if (!dc || (mode != ALTERNATE && mode != WINDING))
        return 0;
    std::swap(dc->st.polyFillMode, mode);
    return mode;
}
int GetPolyFillMode(HDC hdc)
{
    auto dc = AsDC(hdc);
    return dc ? dc->st.polyFillMode : 0;
}
int SetStretchBltMode(HDC hdc, int mode)
{
    auto dc = AsDC(hdc);
    // Accepts every code from BLACKONWHITE to HALFTONE, the other non-halftone modes included.
    if (!dc || mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    std::swap(dc->st.stretchMode, mode);
    return mode;
}
int GetStretchBltMode(HDC hdc)
{
    auto dc = AsDC(hdc);
    return dc ? dc->st.stretchMode : 0;
}
int SetTextCharacterExtra(HDC hdc, int extra)
{
    auto dc = AsDC(hdc);
    // Any spacing, negative included, is stored; only a bad handle fails.
    if (!dc)
        return 0x80000000;
    std::swap(dc->st.charExtra, extra);
    return extra;
}
