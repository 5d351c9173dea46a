// Logical and device coordinates: window and viewport origins.

#include "platform/gdi/GdiInternal.h"

using namespace gf::gdi;

namespace
{
// Changes whichever origin the member pointer names, in the current state only; the old value is
// written out first, and relative calls add to it, so offset (3, -2) on (10, 10) gives (13, 8).
BOOL SetOrg(HDC hdc, POINT DCState::*which, int x, int y, bool relative, LPPOINT old)
{
    auto dc = AsDC(hdc);
    if (!dc)
        return FALSE;
    POINT& p = dc->st.*which;
    if (old)
        *old = p;
    if (relative)
    {
        p.x += x;
        p.y += y;
    }
    else
        p = POINT{x, y};
    return TRUE;
}
} // namespace

BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT old)
{
    return SetOrg(dc, &DCState::windowOrg, x, y, false, old);
}
BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT old)
{
    return SetOrg(dc, &DCState::viewportOrg, x, y, false, old);
}
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, LPPOINT old)
{
    return SetOrg(dc, &DCState::viewportOrg, dx, dy, true, old);
}
BOOL GetViewportOrgEx(HDC hdc, LPPOINT out)
{
    auto dc = AsDC(hdc);
    if (!dc || !out)
        return FALSE;
    *out = dc->st.viewportOrg;
    return TRUE;
}
BOOL LPtoDP(HDC hdc, LPPOINT pts, int count)
{
    auto dc = AsDC(hdc);
    if (!dc || !pts)
        return FALSE;
    // Translation only: points move by the DC offsets with no scaling, and a count of zero or less
    // changes nothing.
    for (int i = 0; i < count; ++i)
    {
        pts[i].x += OffX(dc);
        pts[i].y += OffY(dc);
    }
    return TRUE;
}
BOOL DPtoLP(HDC hdc, LPPOINT pts, int count)
{
    auto dc = AsDC(hdc);
    if (!dc || !pts)
        return FALSE;
    for (int i = 0; i < count; ++i)
    {
        // The exact inverse of LPtoDP, so a round trip gives back the same points.
        pts[i].x -= OffX(dc);
        pts[i].y -= OffY(dc);
    }
    return TRUE;
}
