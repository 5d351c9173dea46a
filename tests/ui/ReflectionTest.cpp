/*
 * Tests reflection of a parent's notifications back to the object that subclasses its child. A
 * plain CWnd popup parent holds an owner-drawn button that CountingButton subclasses. Its message
 * map receives the reflected BN_CLICKED and colour requests, while DrawItem receives the parent's
 * WM_DRAWITEM. The handlers only count, record the last state or kind, and return the consume flag
 * or brush, so tests can steer what the parent does next.
 */
#include "ProbeWindow.h"
#include "platform/ui/ControlObjects.h"

namespace
{
// An owner-drawn button object that counts its draws and its reflected clicks.
class CountingButton : public CButton
{
public:
    // Counts draws and records itemState without drawing anything.
    void DrawItem(LPDRAWITEMSTRUCT dis) override
    {
        ++draws;
        lastState = dis->itemState;
    }
    // A reflected BN_CLICKED arrives here; the returned consume flag decides whether the parent
    // also handles the click.
    BOOL OnClicked()
    {
        ++clicks;
        return consume;
    }
    // Reflected WM_CTLCOLOR* requests arrive here; a null brush hands the answer back to the
    // parent.
    HBRUSH CtlColor(HDC, UINT kind)
    {
        lastKind = kind;
        return brush;
    }
    int draws = 0;
    int clicks = 0;
    UINT lastState = 0;
    UINT lastKind = 0;
    BOOL consume = FALSE;
    HBRUSH brush = nullptr;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CountingButton, CButton)
ON_CONTROL_REFLECT_EX(BN_CLICKED, OnClicked)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

class Reflection : public probe::Fixture
{
protected:
    void SetUp() override
    {
        probe::Fixture::SetUp();
        gf::ui::RegisterControlClasses();
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 100}, nullptr, 0));
        // BS_OWNERDRAW makes the button's drawing arrive at the parent as WM_DRAWITEM; id 5.
        HWND b = CreateWindowEx(0, u"Button", u"B", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 10, 10, 50, 20, m_parent,
                                reinterpret_cast<HMENU>(5), nullptr, nullptr);
        // From here the button's messages go through m_button's message map.
        ASSERT_TRUE(m_button.SubclassWindow(b));
        // The first paint is processed here, which is why draws is above 0 in the first test.
        gf::testing::RunUntilIdle();
    }
    CWnd m_parent;
    CountingButton m_button;
};

TEST_F(Reflection, TheParentsDrawItemReachesTheButtonObject)
{
    const int before = m_button.draws;
    EXPECT_GT(before, 0);
    // Pressing redraws the button in its selected state, and the release then counts exactly one
    // click.
    gf::testing::MouseDown(m_button, {5, 5});
    gf::testing::RunUntilIdle();
    EXPECT_GT(m_button.draws, before);
    EXPECT_TRUE(m_button.lastState & ODS_SELECTED);
    gf::testing::MouseUp(m_button, {5, 5});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(m_button.clicks, 1);
}

TEST_F(Reflection, AClickHandlerDecidesWhetherTheParentHearsIt)
{
    // The parent is a plain CWnd: what it does not take goes to its default procedure.
    m_button.consume = TRUE;
    LRESULT result = 1;
    // With consume TRUE, ReflectToChild reports the notification handled.
    EXPECT_TRUE(gf::ui::ReflectToChild(m_parent, WM_COMMAND, MAKEWPARAM(5, BN_CLICKED),
                                       reinterpret_cast<LPARAM>(m_button.m_hWnd), &result));
    m_button.consume = FALSE;
    // With consume FALSE the handler still runs, but the parent is told to go on with the
    // notification itself; this makes the second click.
    EXPECT_FALSE(gf::ui::ReflectToChild(m_parent, WM_COMMAND, MAKEWPARAM(5, BN_CLICKED),
                                        reinterpret_cast<LPARAM>(m_button.m_hWnd), &result));
    EXPECT_EQ(m_button.clicks, 2);
    // lParam 0 names no control, so nothing is reflected and clicks stays at 2.
    EXPECT_FALSE(gf::ui::ReflectToChild(m_parent, WM_COMMAND, MAKEWPARAM(5, BN_CLICKED), 0, &result))
        << "a command without a control is no notification";
}

TEST_F(Reflection, ColourRequestsAskTheControlFirst)
{
    HDC dc = GetDC(m_button);
    // With the default null brush the parent's answer is 0, and the kind recorded is 3.
    EXPECT_EQ(SendMessage(m_parent, WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc),
                          reinterpret_cast<LPARAM>(m_button.m_hWnd)),
              0)
        << "a null brush leaves the answer to the parent";
    EXPECT_EQ(m_button.lastKind, 3u) << "CTLCOLOR_BTN";
    m_button.brush = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    // A non-null brush is returned to the sender as is, and a static request records kind 6.
    EXPECT_EQ(SendMessage(m_parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                          reinterpret_cast<LPARAM>(m_button.m_hWnd)),
              reinterpret_cast<LRESULT>(m_button.brush));
    EXPECT_EQ(m_button.lastKind, 6u) << "CTLCOLOR_STATIC";
    ReleaseDC(m_button, dc);
}
} // namespace
