// Every Tab stop of the program's dialogs shows that it has the focus: its pixels
// with the focus differ from its pixels without it.
#include "ThemedDialog.h"

#include "platform/gdi/Testing.h"

#include <string>

namespace
{
// The pixels of the dialog around one control (a frame drawn just outside counts).
std::vector<COLORREF> Around(HWND dlg, HWND control)
{
    gf::testing::RunUntilIdle();
    const gf::Pixels px = gf::testing::WindowPixels(dlg);
    RECT r{};
    ::GetWindowRect(control, &r);
    ::MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
    std::vector<COLORREF> out;
    for (int y = std::max(0, static_cast<int>(r.top) - 2); y < std::min(px.height, static_cast<int>(r.bottom) + 2); ++y)
        for (int x = std::max(0, static_cast<int>(r.left) - 2); x < std::min(px.width, static_cast<int>(r.right) + 2); ++x)
            out.push_back(px.At(x, y));
    return out;
}
} // namespace

TEST(TabStopFocus, EveryTabStopOfTheProgramsDialogsShowsTheFocus)
{
    gf::testing::ResetInput();
    int tried = 0;
    for (UINT id : themed::kProgramDialogs)
    {
        SCOPED_TRACE(id);
        const DialogTemplate* t = gf::res::FindDialogTemplate(id);
        ASSERT_NE(t, nullptr);
        themed::PressRecorder dlg(*t);
        ASSERT_TRUE(dlg.Create());
        gf::testing::RunUntilIdle();
        for (HWND h : themed::ShownTabStops(dlg))
        {
            SCOPED_TRACE(GetDlgCtrlID(h));
            ++tried;
            ::SetFocus(dlg);
            const std::vector<COLORREF> without = Around(dlg, h);
            // Tab onto it, as the user comes.
            HWND before = ::GetNextDlgTabItem(dlg, h, TRUE);
            ::SetFocus(before);
            gf::testing::PressKey(VK_TAB);
            MSG msg;
            while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
                if (!::IsDialogMessage(dlg, &msg))
                {
                    ::TranslateMessage(&msg);
                    ::DispatchMessage(&msg);
                }
            ASSERT_EQ(::GetFocus(), h);
            const std::vector<COLORREF> with = Around(dlg, h);
            EXPECT_NE(with, without) << "the control shows nothing of the focus";
        }
        dlg.DestroyWindow();
        gf::testing::RunUntilIdle();
    }
    EXPECT_GT(tried, 15);
}
