// Device contexts on several threads at once: each draws the same picture.

#include "GdiTestSupport.h"

#include <atomic>
#include <thread>

namespace
{
// Draws a fixed picture with a memory DC, a bold font, a thick dotted pen, an ellipse and text. It
// reads the pixels while the bitmap is still selected, then deselects the bitmap.
std::vector<uint8_t> Picture(int variant)
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&dc, 60, 30);
    CBitmap* old = dc.SelectObject(&bmp);
    dc.FillSolidRect(0, 0, 60, 30, RGB(255, 255, 255));
    CFont font;
    // Odd variants use a 13-pixel font and even ones a 12-pixel font, so there are exactly two
    // pictures to match.
    font.CreateFont(-12 - variant % 2, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, _T("Tahoma"));
    CFont* oldFont = dc.SelectObject(&font);
    CPen pen(PS_DOT, 3, RGB(0, 0, 200));
    CPen* oldPen = dc.SelectObject(&pen);
    dc.Ellipse(2, 2, 40, 28);
    CRect r(0, 0, 60, 30);
    dc.DrawText(CString(_T("Busy")), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.SelectObject(oldPen);
    dc.SelectObject(oldFont);
    std::vector<uint8_t> px = gf::ReadPixels(dc.m_hDC).bgra;
    dc.SelectObject(old);
    return px;
}

TEST(GdiThreads, ParallelDrawingGivesTheSamePixels)
{
    // The reference pictures are drawn on this thread before any worker starts.
    const std::vector<uint8_t> expect[2] = {Picture(0), Picture(1)};
    std::vector<std::thread> pool;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 4; ++t)
        pool.emplace_back(
            [&, t]
            {
                // Each thread alternates between the two variants, offset by its index, so both
                // fonts are in use at once.
                for (int i = 0; i < 20; ++i)
                    if (Picture(t + i) != expect[(t + i) % 2])
                        ++mismatches;
            });
    for (std::thread& th : pool)
        th.join();
    EXPECT_EQ(mismatches.load(), 0);
}
} // namespace

namespace
{
// Objects shared by every thread, each slot replaced (the old object deleted) while
// other threads may have it selected. All objects of one slot look the same.
struct SharedObjects
{
    static constexpr int kSlots = 3;
    std::atomic<HPEN> pens[kSlots];
    std::atomic<HBRUSH> brushes[kSlots];
    std::atomic<HFONT> fonts[kSlots];

    static HPEN Pen(int i)
    {
        // Every object a slot makes looks the same. Slot 1 is a dashed pen 3 wide, and slots 0 and
        // 2 are solid pens 1 wide, so replacing an object never changes a picture.
        return ::CreatePen(i == 1 ? PS_DASH : PS_SOLID, 1 + 2 * (i % 2), RGB(200, 40 * i, 0));
    }
    static HBRUSH Brush(int i) { return ::CreateSolidBrush(RGB(0, 60 * i, 200)); }
    static HFONT Font(int i)
    {
        return ::CreateFont(-10 - i, 0, 0, 0, i == 2 ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0,
                            0, _T("Arial"));
    }
    SharedObjects()
    {
        for (int i = 0; i < kSlots; ++i)
        {
            pens[i] = Pen(i);
            brushes[i] = Brush(i);
            fonts[i] = Font(i);
        }
    }
    // Replaces the objects of a slot; false when a delete was refused.
    bool Replace(int i)
    {
        // exchange stores the new object before the old one is deleted, so a thread that loads the
        // slot later gets a live handle. Each DeleteObject call runs before its "&& ok", so a
        // refusal skips no later delete.
        bool ok = ::DeleteObject(pens[i].exchange(Pen(i))) != FALSE;
        ok = ::DeleteObject(brushes[i].exchange(Brush(i))) != FALSE && ok;
        return ::DeleteObject(fonts[i].exchange(Font(i))) != FALSE && ok;
    }
    ~SharedObjects()
    {
        for (int i = 0; i < kSlots; ++i)
        {
            ::DeleteObject(pens[i]);
            ::DeleteObject(brushes[i]);
            ::DeleteObject(fonts[i]);
        }
    }
};

// Selects the object now in a slot; a handle deleted meanwhile is refused, so it
// tries the slot's next object.
template <typename H> HGDIOBJ SelectShared(HDC dc, const std::atomic<H>& slot)
{
    // This loops until the DC accepts the handle. It relies on Replace storing the replacement
    // before it deletes the old object.
    for (;;)
        if (HGDIOBJ old = ::SelectObject(dc, slot.load()))
            return old;
}

// A picture drawn with stock objects, objects of the thread's own (deleted while
// still selected) and the shared objects of one slot.
std::vector<uint8_t> MixedPicture(SharedObjects& shared, int slot)
{
    HDC dc = ::CreateCompatibleDC(nullptr);
    HBITMAP bmp = ::CreateCompatibleBitmap(dc, 48, 24);
    HGDIOBJ oldBmp = ::SelectObject(dc, bmp);
    const RECT all{0, 0, 48, 24};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    CDC* wrap = CDC::FromHandle(dc);
    // MFC wrappers made from handles are mixed with raw calls on the same DC. Each wrapper's
    // selection is undone through its own kind of call below.
    CGdiObject* oldBrush = wrap->SelectStockObject(NULL_BRUSH);
    CPen* black = CPen::FromHandle(static_cast<HPEN>(::GetStockObject(BLACK_PEN)));
    CPen* oldPen = wrap->SelectObject(black);
    ::Rectangle(dc, 1, 1, 47, 23);

    HGDIOBJ prevPen = SelectShared(dc, shared.pens[slot]);
    HGDIOBJ prevBrush = SelectShared(dc, shared.brushes[slot]);
    HGDIOBJ prevFont = SelectShared(dc, shared.fonts[slot]);
    ::Ellipse(dc, 3, 3, 30, 20);
    ::SetBkMode(dc, TRANSPARENT);
    ::TextOut(dc, 20, 6, _T("Ab"), 2);

    HPEN own = ::CreatePen(PS_DOT, 1, RGB(0, 120, 0));
    ::SelectObject(dc, own);
    ::DeleteObject(own); // goes when deselected below
    ::MoveToEx(dc, 2, 21, nullptr);
    ::LineTo(dc, 46, 12);

    ::SelectObject(dc, prevFont);
    ::SelectObject(dc, prevBrush);
    ::SelectObject(dc, prevPen);
    // Selections are undone in the reverse order of selection, so the DC ends with its original
    // pen and brush.
    wrap->SelectObject(oldPen);
    ::SelectObject(dc, oldBrush->GetSafeHandle());
    // The pixels are read before the bitmap is deselected and deleted.
    std::vector<uint8_t> px = gf::ReadPixels(dc).bgra;
    ::SelectObject(dc, oldBmp);
    ::DeleteObject(bmp);
    ::DeleteDC(dc);
    return px;
}

TEST(GdiThreads, DrawingWhileSharedObjectsAreReplacedAndDeleted)
{
    SharedObjects shared;
    std::vector<uint8_t> expect[SharedObjects::kSlots];
    for (int i = 0; i < SharedObjects::kSlots; ++i)
        expect[i] = MixedPicture(shared, i);
    // Counted after the reference pictures, so any object made later that outlives the test shows
    // as a difference.
    const size_t before = gf::CountGdiObjects();

    constexpr int kThreads = 4, kRounds = 25;
    std::atomic<int> mismatches{0}, refusedDeletes{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < kThreads; ++t)
        pool.emplace_back(
            [&, t]
            {
                for (int i = 0; i < kRounds; ++i)
                {
                    // Each thread draws with one slot and replaces the next, which other threads
                    // may have selected at that moment.
                    const int slot = (t + i) % SharedObjects::kSlots;
                    if (MixedPicture(shared, slot) != expect[slot])
                        ++mismatches;
                    if (!shared.Replace((slot + 1) % SharedObjects::kSlots))
                        ++refusedDeletes;
                }
            });
    for (std::thread& th : pool)
        th.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(refusedDeletes.load(), 0);
    // Every replaced object went, selected or not when it was deleted.
    EXPECT_EQ(gf::CountGdiObjects(), before);
}

TEST(GdiThreads, ThreadsAskingForAStockWrapperAtOnceGetTheSameOne)
{
    constexpr int kThreads = 6;
    std::atomic<int> waiting{kThreads};
    CGdiObject* got[kThreads] = {};
    std::vector<std::thread> pool;
    for (int t = 0; t < kThreads; ++t)
        pool.emplace_back(
            [&, t]
            {
                // Each thread counts down and then spins until all have arrived, so every
                // FromHandle call starts at nearly the same moment.
                --waiting;
                while (waiting.load() > 0)
                    std::this_thread::yield();
                got[t] = CGdiObject::FromHandle(::GetStockObject(DKGRAY_BRUSH));
            });
    for (std::thread& th : pool)
        th.join();
    for (CGdiObject* w : got)
    {
        ASSERT_NE(w, nullptr);
        // Concurrent lookups of one stock handle must all return the same wrapper object.
        EXPECT_EQ(w, got[0]);
        EXPECT_EQ(w->GetSafeHandle(), ::GetStockObject(DKGRAY_BRUSH));
    }
}
} // namespace
