// The workspace view's drawing: what the engine draws, shifted by the scroll.

#include "WorkspaceViewTest.h"

#include "resources/CommandIds.h"

namespace workspace_view_test
{
namespace
{
// --- Drawing ---

class WorkspaceDrawing : public WorkspaceView
{
protected:
    // The flow drawn by the engine into a surface of the given size at scroll (sx, sy),
    // on a fresh surface shrunk whole.
    gf::Pixels Reference(int w, int h, int sx, int sy)
    {
        SetOffscreenSurfaceMaker(flowtest::PlainSurface::Make);
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap bitmap;
        bitmap.CreateCompatibleBitmap(&dc, w, h);
        CBitmap* old = dc.SelectObject(&bitmap);
        doc.m_Flow.Draw(&dc, -sx, -sy, CRect(0, 0, w, h), 3.0f, FALSE);
        gf::Pixels px = gf::ReadPixels(dc.m_hDC);
        dc.SelectObject(old);
        SetOffscreenSurfaceMaker(CWorkspaceSurface::Make);
        return px;
    }
    // The view's client pixels, painted now.
    gf::Pixels ViewPixels()
    {
        ::RedrawWindow(view.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
        Pump();
        return gf::testing::WindowPixels(view.m_hWnd);
    }
    // Differing pixels of the area (w x h) at (ax, ay) of a and (bx, by) of b.
    static int Differences(const gf::Pixels& a, int ax, int ay, const gf::Pixels& b, int bx, int by, int w,
                           int h)
    {
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (a.At(ax + x, ay + y) != b.At(bx + x, by + y))
                {
                    ++n;
                    ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << a.At(ax + x, ay + y) << " "
                                  << b.At(bx + x, by + y) << std::dec;
                }
        return n;
    }
};

TEST_F(WorkspaceDrawing, TheViewShowsWhatTheEngineDrawsAndScrollingShiftsIt)
{
    AddPlain(doc.m_Flow, u"One", u"", 120, 150);
    AddPlain(doc.m_Flow, u"Two", u"", 400, 260);
    doc.m_Flow.m_nSelectedID = 0;
    const int w = kWidth - 13, h = kHeight - 13;

    const gf::Pixels shown = ViewPixels();
    const gf::Pixels reference = Reference(kWidth, kHeight, 0, 0);
    EXPECT_EQ(Differences(shown, 0, 0, reference, 0, 0, w, h), 0);

    view.ScrollTo(100, 50, TRUE);
    const gf::Pixels scrolled = ViewPixels();
    const gf::Pixels wide = Reference(kWidth + 100, kHeight + 50, 0, 0);
    // The shrink's filter reads one row and column beyond a window's edge: the
    // outermost pixels see the neighbours only the wider picture has.
    EXPECT_EQ(Differences(scrolled, 1, 1, wide, 101, 51, w - 1, h - 1), 0);
    // The surface stays for the next paint.
    EXPECT_GE(CWorkspaceSurface::KeptBytes(), 3LL * (kWidth + 100) * 3 * (kHeight + 50) * 4);
}

TEST_F(WorkspaceDrawing, RepaintsAfterAMoveAndAScrollShowWhatAWholeShrinkShows)
{
    CGraphNode* one = AddPlain(doc.m_Flow, u"One", u"", 120, 150);
    CGraphNode* two = AddPlain(doc.m_Flow, u"Two", u"", 400, 260);
    two->m_nInput1 = one->m_nID;
    doc.m_Flow.m_nSelectedID = two->m_nID;
    const int w = kWidth - 13, h = kHeight - 13;
    ViewPixels();
    view.SetFocus();
    const struct
    {
        const char* step;
        int dx, wheel;
    } steps[] = {{"moved", 2, 0},
                 {"moved again", 10, 0},
                 {"scrolled down", 0, -120},
                 {"scrolled down again", 0, -120},
                 {"scrolled up", 0, 120},
                 {"unchanged", 0, 0}};
    for (const auto& s : steps)
    {
        two->m_nX += s.dx;
        if (s.wheel)
        {
            gf::testing::Wheel(view.m_hWnd, POINT{700, 500}, s.wheel);
            Pump();
        }
        const gf::Pixels shown = ViewPixels();
        const gf::Pixels reference = Reference(kWidth, kHeight, view.GetScrollX(), view.GetScrollY());
        EXPECT_EQ(Differences(shown, 0, 0, reference, 0, 0, w, h), 0) << s.step;
    }
    EXPECT_EQ(view.GetScrollY(), 50);
}

TEST_F(WorkspaceDrawing, OnlyTheViewsPaintsKeepTheirSurfaces)
{
    CWorkspaceSurface::ReleaseKept();
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, 300, 200);
    CBitmap* old = dc.SelectObject(&bitmap);
    // A snapshot-like picture drawn through the maker keeps nothing.
    doc.m_Flow.Draw(&dc, 0, 0, CRect(0, 0, 300, 200), 3.0f, FALSE);
    EXPECT_EQ(CWorkspaceSurface::KeptBytes(), 0);
    dc.SelectObject(old);
    ViewPixels();
    EXPECT_EQ(CWorkspaceSurface::KeptBytes(), (3LL * kWidth * 3 * kHeight + 1LL * kWidth * kHeight) * 4);
}

TEST_F(WorkspaceDrawing, TheWhiteBackgroundCommandPaintsTheWorkspaceWhite)
{
    EXPECT_EQ(ViewPixels().At(700, 500), RGB(0x66, 0x6B, 0x79));
    view.SendMessage(WM_COMMAND, cmd::kWhiteBackground, 0);
    EXPECT_EQ(ViewPixels().At(700, 500), RGB(255, 255, 255));
}
} // namespace
} // namespace workspace_view_test
