// Lines: the current position, LineTo and polylines.

#include "platform/gdi/ShapeRaster.h"

using namespace gf::gdi;

// Keeps each DC's current position and turns it into lines. With a path open, points go into path
// figures shifted by OffX and OffY. Otherwise LineTo and Polyline build a figure and pass it to
// DrawLines through a Ctx. While g_recordings is nonzero, LineTo and Polyline first offer the call
// to KeepCall, with its bounds and a replay lambda. PolylineTo reuses Polyline by putting the
// current position in front of the points.
BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old)
{
    auto dc = AsDC(hdc);
    if (!dc)
        return FALSE;
    if (old)
        *old = dc->st.curPos;
    dc->st.curPos = POINT{x, y};
    if (dc->inPath)
    {
        dc->path.emplace_back();
        AddPoint(dc->path.back(), x + OffX(dc), y + OffY(dc));
    }
    return TRUE;
}

BOOL GetCurrentPositionEx(HDC hdc, LPPOINT out)
{
    auto dc = AsDC(hdc);
    if (!dc || !out)
        return FALSE;
    *out = dc->st.curPos;
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y)
{
    if (g_recordings.load(std::memory_order_relaxed))
    {
        Ref<DC> dc = AsDC(hdc);
        if (dc)
        {
            const POINT from = dc->st.curPos;
            const RECT reach{from.x, from.y, x, y};
            // When KeepCall takes the call, nothing is drawn now; only the current position moves,
            // as a drawn LineTo would leave it.
            if (KeepCall(dc.get(), &reach, [x, y](HDC d) { LineTo(d, x, y); }))
            {
                dc->st.curPos = POINT{x, y};
                return TRUE;
            }
        }
    }
    Ctx c;
    if (!c.Begin(hdc))
        return FALSE;
    DC* dc = c.dc;
    if (dc->inPath)
    {
        // Extends the open figure instead of starting a new one, so only MoveToEx breaks a path
        // into figures.
        AddPoint(CurrentFigure(dc), x + OffX(dc), y + OffY(dc));
        dc->st.curPos = POINT{x, y};
        return TRUE;
    }
    PathFigure f;
    AddPoint(f, dc->st.curPos.x + OffX(dc), dc->st.curPos.y + OffY(dc));
    AddPoint(f, x + OffX(dc), y + OffY(dc));
    dc->st.curPos = POINT{x, y};
    DrawLines(c, {f});
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* pts, int count)
{
    if (pts && count >= 2 && g_recordings.load(std::memory_order_relaxed))
    {
        // The points are copied because the replay lambda may run after the caller's array is
        // gone.
        std::vector<POINT> kept(pts, pts + count);
        const RECT reach = PointBounds(pts, count);
        if (KeepCall(hdc, &reach,
                     [kept = std::move(kept)](HDC d) { Polyline(d, kept.data(), int(kept.size())); }))
            return TRUE;
    }
    Ctx c;
    if (!c.Begin(hdc) || !pts || count < 2)
        return FALSE;
    DC* dc = c.dc;
    PathFigure f;
    for (int i = 0; i < count; ++i)
        AddPoint(f, pts[i].x + OffX(dc), pts[i].y + OffY(dc));
    if (dc->inPath)
    {
        dc->path.push_back(f);
        return TRUE;
    }
    DrawLines(c, {f});
    return TRUE;
}

BOOL PolylineTo(HDC hdc, const POINT* pts, DWORD count)
{
    auto dc = AsDC(hdc);
    if (!dc || !pts || count == 0)
        return FALSE;
    std::vector<POINT> all;
    // Prepending the current position makes the chain start where the last line ended; three
    // points become a four-point Polyline.
    all.push_back(dc->st.curPos);
    all.insert(all.end(), pts, pts + count);
    if (dc->inPath)
    {
        for (DWORD i = 0; i < count; ++i)
            AddPoint(CurrentFigure(dc), pts[i].x + OffX(dc), pts[i].y + OffY(dc));
    }
    else
        Polyline(hdc, all.data(), int(all.size()));
    dc->st.curPos = pts[count - 1];
    return TRUE;
}
