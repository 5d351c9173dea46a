// Handles of drawing objects: a deleted handle is refused and never names a later
// object; a deleted object that is still selected goes with its last selection.

#include "GdiTestSupport.h"

#include <functional>
#include <set>

namespace
{
struct Maker
{
    const char* name;
    std::function<HGDIOBJ()> make;
    UINT current; // GetCurrentObject type, 0 for regions
};

const Maker kMakers[] = {
    {"pen", [] { return HGDIOBJ(::CreatePen(PS_SOLID, 1, kRed)); }, OBJ_PEN},
    {"brush", [] { return HGDIOBJ(::CreateSolidBrush(kRed)); }, OBJ_BRUSH},
    {"font",
     [] { return HGDIOBJ(::CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, _T("Arial"))); },
     OBJ_FONT},
    {"bitmap", [] { return HGDIOBJ(::CreateCompatibleBitmap(nullptr, 4, 4)); }, OBJ_BITMAP},
    {"region", [] { return HGDIOBJ(::CreateRectRgn(0, 0, 2, 2)); }, 0},
};

TEST(GdiHandles, ADeletedObjectHandleIsRefusedEverywhere)
{
    Canvas c(4, 4);
    for (const Maker& m : kMakers)
    {
        SCOPED_TRACE(m.name);
        const HGDIOBJ h = m.make();
        ASSERT_NE(::GetObjectType(h), 0u);
        ASSERT_TRUE(::DeleteObject(h));
        const HGDIOBJ current = m.current ? ::GetCurrentObject(c.dc(), m.current) : nullptr;
        EXPECT_EQ(::GetObjectType(h), 0u);
        EXPECT_EQ(::GetObject(h, 0, nullptr), 0);
        EXPECT_FALSE(::DeleteObject(h));
        EXPECT_EQ(::SelectObject(c.dc(), h), nullptr);
        EXPECT_EQ(CGdiObject::FromHandle(h), nullptr);
        if (m.current)
        {
            EXPECT_EQ(::GetCurrentObject(c.dc(), m.current), current);
        }
    }
    HRGN gone = ::CreateRectRgn(0, 0, 2, 2);
    ::DeleteObject(gone);
    EXPECT_FALSE(::PtInRegion(gone, 1, 1));
    EXPECT_EQ(::CombineRgn(gone, gone, nullptr, RGN_COPY), ERROR);
    EXPECT_FALSE(::FillRgn(c.dc(), gone, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH))));
}

TEST(GdiHandles, ADeletedDeviceContextIsRefused)
{
    HDC dc = ::CreateCompatibleDC(nullptr);
    ASSERT_TRUE(::DeleteDC(dc));
    EXPECT_FALSE(::DeleteDC(dc));
    EXPECT_EQ(::GetObjectType(dc), 0u);
    EXPECT_EQ(::SetTextColor(dc, kRed), CLR_INVALID);
    EXPECT_FALSE(::LineTo(dc, 3, 3));
    EXPECT_EQ(::SaveDC(dc), 0);
    EXPECT_EQ(::SelectObject(dc, ::GetStockObject(BLACK_PEN)), nullptr);
    EXPECT_EQ(CDC::FromHandle(dc), nullptr);
    // Device contexts and other objects are deleted by their own calls only.
    HPEN pen = ::CreatePen(PS_SOLID, 1, kRed);
    EXPECT_FALSE(::DeleteDC(reinterpret_cast<HDC>(pen)));
    EXPECT_FALSE(::DeleteDC(reinterpret_cast<HDC>(::GetStockObject(BLACK_PEN))));
    HDC live = ::CreateCompatibleDC(nullptr);
    EXPECT_FALSE(::DeleteObject(live));
    EXPECT_EQ(::GetObjectType(live), DWORD(OBJ_MEMDC));
    EXPECT_TRUE(::DeleteObject(pen));
    EXPECT_TRUE(::DeleteDC(live));
}

TEST(GdiHandles, NewObjectsNeverGetTheHandleOfAnEarlierOne)
{
    std::set<HGDIOBJ> seen;
    for (int i = 0; i < 200; ++i)
        for (const Maker& m : kMakers)
        {
            const HGDIOBJ h = m.make();
            EXPECT_TRUE(seen.insert(h).second) << m.name << " got a handle used before";
            ::DeleteObject(h);
        }
    for (int i = 0; i < 50; ++i)
    {
        HDC dc = ::CreateCompatibleDC(nullptr);
        EXPECT_TRUE(seen.insert(dc).second) << "device context got a handle used before";
        ::DeleteDC(dc);
    }
}

TEST(GdiHandles, AStaleHandleDoesNotReachTheObjectMadeAfterIt)
{
    Canvas c(6, 2);
    HPEN stale = ::CreatePen(PS_SOLID, 1, kRed);
    ::DeleteObject(stale);
    // Made right after the delete: it may well reuse the memory of the stale pen.
    HPEN fresh = ::CreatePen(PS_SOLID, 1, kBlue);
    EXPECT_EQ(::SelectObject(c.dc(), stale), nullptr);
    c.dc().MoveTo(0, 0);
    c.dc().LineTo(6, 0);
    EXPECT_EQ(c.At(2, 0), kBlack); // still the default pen
    EXPECT_TRUE(::DeleteObject(fresh));
}

TEST(GdiHandles, ADeletedObjectGoesWithItsLastSelection)
{
    Canvas a(4, 1), b(4, 1);
    const size_t withCanvases = gf::CountGdiObjects();
    HPEN pen = ::CreatePen(PS_SOLID, 1, kRed);
    HGDIOBJ oldA = ::SelectObject(a.dc(), pen);
    const int saved = a.dc().SaveDC(); // the saved state holds it too
    HGDIOBJ oldB = ::SelectObject(b.dc(), pen);
    EXPECT_TRUE(::DeleteObject(pen));
    EXPECT_TRUE(::DeleteObject(pen)); // asked again while pending

    ::SelectObject(b.dc(), oldB);
    b.dc().MoveTo(0, 0);
    b.dc().LineTo(4, 0);
    EXPECT_EQ(b.At(1, 0), kBlack);
    EXPECT_EQ(::GetObjectType(pen), DWORD(OBJ_PEN)); // still selected in a

    ::SelectObject(a.dc(), oldA);
    EXPECT_EQ(::GetObjectType(pen), DWORD(OBJ_PEN)); // the saved state of a
    EXPECT_TRUE(a.dc().RestoreDC(saved));
    a.dc().MoveTo(0, 0);
    a.dc().LineTo(4, 0);
    EXPECT_EQ(a.At(1, 0), kRed);
    ::SelectObject(a.dc(), oldA);
    EXPECT_EQ(::GetObjectType(pen), 0u);
    EXPECT_EQ(::SelectObject(a.dc(), pen), nullptr);
    EXPECT_EQ(gf::CountGdiObjects(), withCanvases);

    // A device context deleted with a deleted object in it lets the object go too.
    HDC dc = ::CreateCompatibleDC(nullptr);
    HBRUSH brush = ::CreateSolidBrush(kRed);
    ::SelectObject(dc, brush);
    ::DeleteObject(brush);
    EXPECT_EQ(::GetObjectType(brush), DWORD(OBJ_BRUSH));
    ::DeleteDC(dc);
    EXPECT_EQ(::GetObjectType(brush), 0u);
    EXPECT_EQ(gf::CountGdiObjects(), withCanvases);
}
} // namespace
