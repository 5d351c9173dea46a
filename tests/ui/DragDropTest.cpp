/*
 * Tests gf::ui::DropFiles, which queues WM_DROPFILES for the nearest window under a point that
 * accepts files, and how DragQueryFile cuts names to a buffer. DropProc copies each drop's window,
 * names and point into g_drops. SetUp builds three nested windows sharing that procedure, so tests
 * can see which one received a drop and at what point.
 */
#include "platform/ui/DragDrop.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct Drop
{
    HWND hwnd;
    std::vector<std::u16string> files;
    POINT pt;
};
std::vector<Drop> g_drops;

LRESULT DropProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_DROPFILES)
    {
        auto drop = reinterpret_cast<HDROP>(wp);
        Drop d{hwnd, {}, {}};
        // 0xFFFFFFFF asks for the number of files. Each name is then sized, read into a buffer one
        // unit longer for the terminator, and cut to the length actually copied.
        const UINT n = DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0);
        for (UINT i = 0; i < n; ++i)
        {
            std::u16string name(DragQueryFile(drop, i, nullptr, 0) + 1, u'\0');
            name.resize(DragQueryFile(drop, i, name.data(), static_cast<UINT>(name.size())));
            d.files.push_back(name);
        }
        DragQueryPoint(drop, &d.pt);
        // Releases the drop handle once everything has been read from it.
        DragFinish(drop);
        g_drops.push_back(d);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

class DragDropTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_drops.clear();
        WNDCLASS wc{};
        wc.lpfnWndProc = DropProc;
        wc.lpszClassName = u"GfDropTest";
        RegisterClass(&wc);
        top = CreateWindowEx(0, u"GfDropTest", u"", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr,
                             nullptr, nullptr);
        child = CreateWindowEx(0, u"GfDropTest", u"", WS_CHILD | WS_VISIBLE, 50, 40, 100, 80, top,
                               reinterpret_cast<HMENU>(1), nullptr, nullptr);
        // child sits at 50,40 in top, and inner at 10,10 in child, 30 by 30.
        inner = CreateWindowEx(0, u"GfDropTest", u"", WS_CHILD | WS_VISIBLE, 10, 10, 30, 30, child,
                               reinterpret_cast<HMENU>(2), nullptr, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(top);
        gf::testing::RunUntilIdle();
    }
    HWND top = nullptr, child = nullptr, inner = nullptr;
};
} // namespace

TEST_F(DragDropTest, ReachesTheNearestAcceptingWindowInItsCoordinates)
{
    const std::vector<std::u16string> files{u"/tmp/a.png", u"/tmp/b c.jpg"};
    // Nobody accepts files yet.
    EXPECT_FALSE(gf::ui::DropFiles(top, POINT{65, 55}, files));
    DragAcceptFiles(child, TRUE);
    // Over the inner window, which does not accept: its accepting parent gets the drop.
    EXPECT_TRUE(gf::ui::DropFiles(top, POINT{65, 55}, files));
    // Over the top-level window only: it does not accept.
    EXPECT_FALSE(gf::ui::DropFiles(top, POINT{5, 5}, files));
    gf::testing::RunUntilIdle();
    ASSERT_EQ(g_drops.size(), 1u);
    EXPECT_EQ(g_drops[0].hwnd, child);
    EXPECT_EQ(g_drops[0].files, files);
    // The point 65,55 in top is 15,15 in child (65-50, 55-40). That falls inside inner's 10..40,
    // so child, inner's accepting parent, receives the drop in its own coordinates.
    EXPECT_EQ(g_drops[0].pt.x, 15);
    EXPECT_EQ(g_drops[0].pt.y, 15);
    DragAcceptFiles(child, FALSE);
    EXPECT_FALSE(gf::ui::DropFiles(top, POINT{65, 55}, files));
}

TEST(DragQueryFileTest, CutsNamesToTheBuffer)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = u"GfDropCut";
    RegisterClass(&wc);
    HWND w = CreateWindowEx(WS_EX_ACCEPTFILES, u"GfDropCut", u"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                            nullptr, nullptr, nullptr);
    ASSERT_TRUE(gf::ui::DropFiles(w, POINT{1, 1}, {u"abcdef"}));
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, w, WM_DROPFILES, WM_DROPFILES, PM_REMOVE));
    auto drop = reinterpret_cast<HDROP>(msg.wParam);
    // Prefilled with x so the terminator written at buf[3] shows: the four-unit buffer takes three
    // characters of abcdef and a null.
    TCHAR buf[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_EQ(DragQueryFile(drop, 0, buf, 4), 3u);
    EXPECT_EQ(std::u16string(buf), u"abc");
    // Index 1 is past the only file, so no characters are copied.
    EXPECT_EQ(DragQueryFile(drop, 1, buf, 4), 0u);
    DragFinish(drop);
    DestroyWindow(w);
}
