/*
 * Tests that each control asks its parent through a WM_CTLCOLOR* message for how to paint, and
 * then fills with the brush it is given. GreenParent records the last such message and its control
 * in g_asked, sets white text and answers with g_brush, a solid kGreen brush. The CtlColor fixture
 * registers that window class once and creates the brush and a popup parent in SetUp; TearDown
 * destroys both. Each test creates controls under that parent, pumps and paints, then checks
 * g_asked and reads the control's pixels.
 */
#include "ProbeWindow.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Dialog.h"

namespace
{
constexpr COLORREF kGreen = RGB(0, 160, 0);

// Reset to {} before each case, so a value left over from an earlier control cannot satisfy the
// check.
struct Asked
{
    UINT message = 0;
    HWND control = nullptr;
};
Asked g_asked;
HBRUSH g_brush = nullptr;

// A parent that answers every WM_CTLCOLOR* with a green brush.
LRESULT GreenParent(HWND h, UINT m, WPARAM w, LPARAM l)
{
    // Relies on the WM_CTLCOLOR* messages being numbered in one run from WM_CTLCOLOREDIT to
    // WM_CTLCOLORSTATIC. The control handle comes in lParam and the DC in wParam.
    if (m >= WM_CTLCOLOREDIT && m <= WM_CTLCOLORSTATIC)
    {
        g_asked = {m, reinterpret_cast<HWND>(l)};
        SetTextColor(reinterpret_cast<HDC>(w), RGB(255, 255, 255));
        // The brush belongs to the fixture, which deletes it in TearDown after the parent is
        // destroyed.
        return reinterpret_cast<LRESULT>(g_brush);
    }
    return DefWindowProc(h, m, w, l);
}

class CtlColor : public probe::Fixture
{
protected:
    void SetUp() override
    {
        probe::Fixture::SetUp();
        gf::ui::RegisterControlClasses();
        WNDCLASS wc{};
        // A registered class lasts past a single test, so only the first SetUp registers it.
        if (!GetClassInfo(nullptr, u"GreenParent", &wc))
        {
            wc.lpfnWndProc = GreenParent;
            wc.lpszClassName = u"GreenParent";
            RegisterClass(&wc);
        }
        g_brush = CreateSolidBrush(kGreen);
        m_parent = CreateWindowEx(0, u"GreenParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                                  nullptr, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(m_parent);
        DeleteObject(g_brush);
        probe::Fixture::TearDown();
    }
    HWND m_parent = nullptr;
};

// The default point (119, 39) is the bottom-right pixel of the 120 x 40 control. The group box is
// probed at (100, 2), in the band above its frame. The combo box is probed at (2, 2) because its
// height shrinks to its field. For the push button and scroll bar only the question is checked,
// not the fill.
TEST_F(CtlColor, EachControlAsksItsParentAndFillsWithTheAnswer)
{
    struct Case
    {
        const char16_t* cls;
        DWORD style;
        UINT asked;
        bool filled; // the answer's brush shows at (x, y)
        int x = 119;
        int y = 39;
    };
    const Case cases[] = {
        {u"Static", SS_LEFT, WM_CTLCOLORSTATIC, true},
        {u"Button", BS_AUTOCHECKBOX, WM_CTLCOLORSTATIC, true},
        {u"Button", BS_GROUPBOX, WM_CTLCOLORSTATIC, true, 100, 2},
        {u"Button", BS_PUSHBUTTON, WM_CTLCOLORBTN, false},
        {u"Edit", ES_LEFT, WM_CTLCOLOREDIT, true},
        {u"Edit", ES_READONLY, WM_CTLCOLORSTATIC, true},
        {u"ListBox", 0, WM_CTLCOLORLISTBOX, true},
        {u"ScrollBar", SBS_HORZ, WM_CTLCOLORSCROLLBAR, false},
        {u"ComboBox", CBS_DROPDOWNLIST, WM_CTLCOLOREDIT, true, 2, 2}, // sized to its field
        {TRACKBAR_CLASS, 0, WM_CTLCOLORSTATIC, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.asked) + " " + std::to_string(c.style));
        HWND ctl = CreateWindowEx(0, c.cls, u"Text", WS_CHILD | WS_VISIBLE | c.style, 10, 10, 120, 40, m_parent,
                                  reinterpret_cast<HMENU>(3), nullptr, nullptr);
        ASSERT_NE(ctl, nullptr);
        g_asked = {};
        // Pumps first, then UpdateWindow forces any pending paint, so the parent has been asked
        // before g_asked is read.
        gf::testing::RunUntilIdle();
        UpdateWindow(ctl);
        EXPECT_EQ(g_asked.message, c.asked);
        EXPECT_EQ(g_asked.control, ctl);
        if (c.filled)
        {
            const gf::Pixels px = gf::testing::WindowPixels(ctl);
            // Guards the pixel read for controls that come out smaller than 120 x 40.
            ASSERT_LT(c.x, px.width);
            ASSERT_LT(c.y, px.height);
            EXPECT_EQ(px.At(c.x, c.y), kGreen);
        }
        DestroyWindow(ctl);
    }
}

// The dialog procedure answers WM_CTLCOLORDLG with the green brush, returns TRUE to WM_INITDIALOG
// and returns FALSE otherwise. The dialog's background erase must use that brush, so pixel (5, 5)
// is green.
TEST_F(CtlColor, ADialogErasesWithItsOwnAnswer)
{
    struct Local
    {
        static INT_PTR Proc(HWND, UINT m, WPARAM, LPARAM)
        {
            if (m == WM_CTLCOLORDLG)
                return reinterpret_cast<INT_PTR>(g_brush);
            return m == WM_INITDIALOG;
        }
    };
    const DialogTemplate t{WS_POPUP | WS_VISIBLE, 0, 0, 0, 50, 30, u"", u"MS Sans Serif", 8, {}};
    HWND dlg = CreateDialogIndirectParam(nullptr, &t, nullptr, Local::Proc, 0);
    ASSERT_NE(dlg, nullptr);
    gf::testing::RunUntilIdle();
    EXPECT_EQ(gf::testing::WindowPixels(dlg).At(5, 5), kGreen);
    DestroyWindow(dlg);
}

// An icon static draws the icon its text names ("#<id>") at its top left, over the
// ground its parent gives; clear pixels, and a text naming no icon, leave the ground.
TEST_F(CtlColor, AnIconStaticDrawsTheIconItsTextNames)
{
    // The lookup knows only id 7. The cases cover a known id, an unknown id, a missing '#',
    // trailing characters and empty text.
    constexpr COLORREF kRed = RGB(200, 0, 0), kBlue = RGB(0, 0, 200);
    // Icon 7: 3 x 2, red top left, clear beside it, blue elsewhere.
    gf::ui::SetIconLookup([](UINT id, gf::ui::CursorImage* out) {
        if (id != 7)
            return false;
        out->width = 3;
        out->height = 2;
        out->pixels = {0xFFC80000u, 0u, 0xFF0000C8u, 0xFF0000C8u, 0xFF0000C8u, 0xFF0000C8u};
        return true;
    });
    struct Case
    {
        const char16_t* text;
        bool drawn;
    };
    for (const Case& c : {Case{u"#7", true}, Case{u"#8", false}, Case{u"7", false}, Case{u"#7x", false},
                          Case{u"", false}})
    {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        HWND ctl = CreateWindowEx(0, u"Static", c.text, WS_CHILD | WS_VISIBLE | SS_ICON, 10, 10, 20, 20, m_parent,
                                  reinterpret_cast<HMENU>(3), nullptr, nullptr);
        ASSERT_NE(ctl, nullptr);
        gf::testing::RunUntilIdle();
        UpdateWindow(ctl);
        const gf::Pixels px = gf::testing::WindowPixels(ctl);
        // (0, 0) and (2, 1) are icon pixels, (1, 0) is the clear pixel, and (3, 0) and (0, 2) lie
        // outside the 3 x 2 icon. Every pixel that is not drawn must show the parent's green.
        EXPECT_EQ(px.At(0, 0), c.drawn ? kRed : kGreen);
        EXPECT_EQ(px.At(1, 0), kGreen);
        EXPECT_EQ(px.At(2, 1), c.drawn ? kBlue : kGreen);
        EXPECT_EQ(px.At(3, 0), kGreen);
        EXPECT_EQ(px.At(0, 2), kGreen);
        DestroyWindow(ctl);
    }
    // Removes the lookup so that later tests do not see icon 7.
    gf::ui::SetIconLookup(nullptr);
}
} // namespace
