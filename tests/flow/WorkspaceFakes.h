#pragma once
// Plain stand-ins for the services the workspace drawing takes from above, and a
// canvas to draw on: an off-screen surface shrunk with halftone stretching, a
// histogram renderer that records what it was given, a pixel disc.

#include "PlainSurface.h"
#include "flow/WorkspaceServices.h"
#include "imaging/QuickBitmap.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Testing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace flowtest
{
// A memory DC over a w x h bitmap filled with one colour.
class Canvas
{
public:
    Canvas(int w, int h, COLORREF background = 0xFFFFFF)
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, w, h);
        old = dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, w, h, background);
    }
    ~Canvas() { dc.SelectObject(old); }
    gf::Pixels Read() { return gf::ReadPixels(dc.m_hDC); }

    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
};

// Pixels of exactly one colour inside a rectangle (the whole picture when empty).
inline int CountColor(const gf::Pixels& px, COLORREF color, CRect area = CRect())
{
    if (area.IsRectEmpty())
        area = CRect(0, 0, px.width, px.height);
    int n = 0;
    for (int y = std::max(0, int(area.top)); y < std::min(px.height, int(area.bottom)); ++y)
        for (int x = std::max(0, int(area.left)); x < std::min(px.width, int(area.right)); ++x)
            n += px.At(x, y) == color ? 1 : 0;
    return n;
}

// The bounding box of the pixels of one colour (empty when there are none).
inline CRect ColorBounds(const gf::Pixels& px, COLORREF color)
{
    CRect r(px.width, px.height, -1, -1);
    for (int y = 0; y < px.height; ++y)
        for (int x = 0; x < px.width; ++x)
            if (px.At(x, y) == color)
            {
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
    return r.right < 0 ? CRect() : r;
}

// Keeps a picture of a failed check where a person can look at it.
inline void KeepOnFailure(const gf::Pixels& px, const char* name)
{
    if (::testing::Test::HasFailure())
        ADD_FAILURE() << "picture kept in " << gf::SaveFailureImage(px, name);
}

// What the histogram recorder was given last.
struct HistogramRecord
{
    std::vector<int> levels;
    int mode = -1;
    std::vector<int> red, green, blue, brightness;
    int bins = 0;
};

// Records the histograms it is given; its picture is one grey of its size.
class HistogramRecorder : public IHistogramRenderer
{
public:
    void SetSize(int w, int h) override { m_picture.Create(w, h); }
    void SetLevels(int low, int high, int mid) override { last.levels = {low, high, mid}; }
    void SetChannelMode(int mode) override { last.mode = mode; }
    void SetHistogram(int* r, int* g, int* b, int* l, int bins) override
    {
        last.red.assign(r, r + 256);
        last.green.assign(g, g + 256);
        last.blue.assign(b, b + 256);
        last.brightness.assign(l, l + 256);
        last.bins = bins;
        m_picture.Fill(RGB(90, 90, 90), 255);
    }
    const CQuickBitmap* GetPicture() const override { return &m_picture; }

    static inline HistogramRecord last;
    static IHistogramRenderer* Make() { return new HistogramRecorder; }

private:
    CQuickBitmap m_picture;
};

// A disc of whole pixels whose centres lie within the diameter.
inline void PixelDisc(CDC* dc, int diameter, int cx, int cy, COLORREF color)
{
    const double r = diameter / 2.0;
    for (int y = cy - diameter; y <= cy + diameter; ++y)
        for (int x = cx - diameter; x <= cx + diameter; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                dc->SetPixelV(x, y, color);
}

// Registers the plain services for one test.
struct ScopedWorkspaceServices
{
    ScopedWorkspaceServices()
    {
        SetOffscreenSurfaceMaker(PlainSurface::Make);
        SetHistogramRendererMaker(HistogramRecorder::Make);
        SetDiscPainter(PixelDisc);
    }
    ~ScopedWorkspaceServices()
    {
        SetOffscreenSurfaceMaker(nullptr);
        SetHistogramRendererMaker(nullptr);
        SetDiscPainter(nullptr);
    }
};
} // namespace flowtest
