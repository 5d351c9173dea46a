// The main menu on a private Xvfb screen, opened with Alt+F and walked with the
// arrow keys while a photo is loaded: the document's items show enabled, greyed
// and checked as their rules say, in the menu's state and in the pixels drawn.
#include "tests/app/AppFixture.h"

#include "document/DocCommandIds.h"
#include "imaging/ISImageEx.h"
#include "platform/gdi/Testing.h"
#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/MenuBar.h"
#include "platform/ui/Menu.h"
#include "tests/support/Xvfb.h"
#include "tests/support/ProgramLoop.h"

#include <gtest/gtest.h>

// After gtest: X defines macros (None) that gtest uses as names.
#include "tests/support/ScreenSession.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/support/XScreenGrab.h"
#include "tests/support/PumpUntil.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace
{
// What one item of a pop-up must show: enabled or greyed, checked or not (-1: either).
struct ItemLook
{
    UINT id;
    bool enabled;
    int checked;
};

// Layout of the program's pop-up menus: rows from 3 pixels down, 21 high (7 for
// a separator), text after the 24-pixel check column; a check mark's first
// stroke runs down-right from (11, middle of the row).
constexpr int kMenuEdge = 3, kMenuRow = 21, kMenuSeparator = 7, kMenuGutter = 24;

bool Near(COLORREF a, COLORREF b, int tolerance)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance &&
           std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// Checks one pop-up, drawn at `at` on the screen shot, against the expected
// looks; the failures as text ("" when all are right).
std::string CheckPopup(const gf::Pixels& shot, const RECT& at, HMENU menu, const std::vector<ItemLook>& looks)
{
    const gf::ui::MenuLook look = gf::ui::GetMenuLook();
    std::string failures;
    for (const ItemLook& want : looks)
    {
        int top = kMenuEdge, row = -1;
        for (int i = 0; i < GetMenuItemCount(menu); ++i)
        {
            const bool separator = (GetMenuState(menu, i, MF_BYPOSITION) & MF_SEPARATOR) != 0;
            if (!separator && !GetSubMenu(menu, i) && GetMenuItemID(menu, i) == want.id)
            {
                row = top;
                break;
            }
            top += separator ? kMenuSeparator : kMenuRow;
        }
        if (row < 0)
        {
            failures += " " + std::to_string(want.id) + " not in the pop-up;";
            continue;
        }
        // The text: bright ink only where an item is enabled.
        int ink = 0, grey = 0;
        for (int y = at.top + row + 3; y < at.top + row + kMenuRow - 3; ++y)
            for (int x = at.left + kMenuGutter + kMenuEdge; x < at.right - 20; ++x)
            {
                if (x < 0 || y < 0 || x >= shot.width || y >= shot.height)
                    continue;
                const COLORREF c = shot.At(x, y);
                ink += Near(c, look.text, 24);
                grey += Near(c, look.disabledText, 8);
            }
        const bool shownEnabled = ink > 0;
        if (shownEnabled != want.enabled || (!want.enabled && grey == 0))
            failures += " " + std::to_string(want.id) + (want.enabled ? " drawn greyed;" : " drawn enabled;");
        if (want.checked >= 0)
        {
            const COLORREF mark = want.enabled ? look.text : look.disabledText;
            const int cx = at.left + kMenuEdge + kMenuGutter / 2 - 4, cy = at.top + row + kMenuRow / 2;
            bool checked = true;
            for (int k = 0; k < 3; ++k)
                checked = checked && shot.At(cx + k, cy + k) == mark;
            if (checked != (want.checked == 1))
                failures +=
                    " " + std::to_string(want.id) + (want.checked ? " without its check mark;" : " checked;");
        }
    }
    return failures;
}

// A window whose timer runs a callback: it ticks inside the menu's own loop.
class Ticker
{
public:
    explicit Ticker(std::function<void()> tick) : m_tick(std::move(tick))
    {
        static const bool registered = []
        {
            WNDCLASS wc{};
            wc.lpfnWndProc = Proc;
            wc.lpszClassName = u"GfMenuScreenTicker";
            return RegisterClass(&wc) != 0;
        }();
        EXPECT_TRUE(registered);
        m_hwnd =
            CreateWindowEx(0, u"GfMenuScreenTicker", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        SetWindowLongPtr(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetTimer(m_hwnd, 1, 20, nullptr);
    }
    ~Ticker()
    {
        KillTimer(m_hwnd, 1);
        DestroyWindow(m_hwnd);
    }

private:
    static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l)
    {
        auto* self = reinterpret_cast<Ticker*>(GetWindowLongPtr(h, GWLP_USERDATA));
        if (self && m == WM_TIMER)
        {
            self->m_tick();
            return 0;
        }
        return DefWindowProc(h, m, w, l);
    }
    std::function<void()> m_tick;
    HWND m_hwnd = nullptr;
};

// The program's loop: keys go through the frame's pre-translation (the menu bar's Alt keys).
void PumpWithPreTranslation()
{
    gf::testing::PumpProgramLoop();
}
} // namespace

TEST(DocumentMenuOnScreen, TheMainMenuShowsTheDocumentsRulesForALoadedPhoto)
{
    GF_OPEN_SCREEN("1280x800x24");
    TempDir dir;
    EnvVar data{"XDG_DATA_HOME", dir.Path() + "/data"};
    gf::res::InstallResources();
    CSplashWnd::EnableSplashScreen(FALSE);
    WriteProfileInt(u"Settings", u"WelcomeStart", 0);
    {
        RecordingApp app;
        ASSERT_TRUE(StartAsTheProgram(app));
        CMainFrame* frame = app.GetMainFrame();
        CGlowFurnaceDoc* doc = app.GetDocument();
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(doc, nullptr);

        const std::string photo = dir.Path() + "/photo.png";
        {
            CISImageEx image;
            ASSERT_EQ(image.Create(64, 48, 24), 0);
            image.FillColor(RGB(90, 140, 200));
            ASSERT_EQ(image.Save(CString::FromUtf8(photo), IMAGEFILE_PNG), 0);
        }
        ASSERT_TRUE(doc->LoadMainImage(CString::FromUtf8(photo), 0));
        doc->m_Flow.Stop();
        PumpWithPreTranslation();

        using namespace doccmd;
        // File, Edit and View in turn, as the Right key walks the bar.
        const std::vector<std::vector<ItemLook>> popups = {
            {{kExportOutputImage, true, -1},
             {kBatchProcess, true, -1},
             {kFileSave, true, -1},
             {kFileSaveAs, true, -1},
             {kImportLayeredPsd, true, -1},
             {kSaveFlowSnapshot, true, -1},
             {cmd::kFileMruFirst, false, -1}},
            {{kEditUndo, false, -1},
             {kEditRedo, false, -1},
             {kEditPaste, false, -1},
             {kSelectAll, true, -1},
             {kCheckExternalImages, true, -1},
             {kRemindToSave, true, 1},
             {kFindFirstError, true, -1}},
            {{kShowTransparency, true, 1},
             {kShowObjectIDs, true, 0},
             {kLargePreview, true, 0},
             {kSplitOutputView, true, 0}},
        };
        HMENU bar = frame->GetCommandBars()->GetMenuBar()->GetMenu();
        size_t stage = 0;
        int ticks = 0;
        HWND inspected = nullptr;
        std::vector<std::string> results(popups.size());
        gf::Pixels lastShot;
        Ticker ticker(
            [&]
            {
                ++ticks;
                HWND popup = gf::ui::TrackedMenuWindow(0);
                if (stage >= popups.size() || !popup || popup == inspected)
                {
                    if (ticks > 3000)
                        EndMenu();
                    return;
                }
                HMENU menu = GetSubMenu(bar, static_cast<int>(stage));
                // The menu's own state, as the frame's update left it.
                std::string failures;
                for (const ItemLook& want : popups[stage])
                {
                    const UINT state = GetMenuState(menu, want.id, MF_BYCOMMAND);
                    if (((state & MF_GRAYED) == 0) != want.enabled)
                        failures += " state of " + std::to_string(want.id) +
                                    (want.enabled ? " greyed;" : " enabled;");
                    if (want.checked >= 0 && ((state & MF_CHECKED) != 0) != (want.checked == 1))
                        failures += " check state of " + std::to_string(want.id) + ";";
                }
                RECT at{};
                GetWindowRect(popup, &at);
                // The screen catches up with what was drawn.
                std::string drawn = "not grabbed";
                gf::testing::PumpUntil(x, nullptr, [] {}, [&] {
                    if (GrabScreen(x, lastShot))
                        drawn = CheckPopup(lastShot, at, menu, popups[stage]);
                    return drawn.empty();
                });
                results[stage] = failures + drawn;
                if (!results[stage].empty())
                    results[stage] +=
                        " (screen kept in " +
                        gf::SaveFailureImage(lastShot, "DocumentMenuOnScreen." + std::to_string(stage)) + ")";
                inspected = popup;
                ++stage;
                PostMessage(frame->GetSafeHwnd(), WM_KEYDOWN, stage < popups.size() ? VK_RIGHT : VK_ESCAPE,
                            0);
            });
        frame->SetFocus();
        gf::testing::KeyDown(VK_MENU);
        gf::testing::PressKey('F');
        gf::testing::KeyUp(VK_MENU);
        gf::testing::PumpUntil(x, nullptr, PumpWithPreTranslation, [&] { return stage >= popups.size(); });
        ASSERT_EQ(stage, popups.size()) << "the menu did not open by keyboard, or not every pop-up was shown";
        for (size_t i = 0; i < results.size(); ++i)
            EXPECT_EQ(results[i], "") << "pop-up " << i;
        frame->DestroyWindow();
        PumpWithPreTranslation();
        gf::testing::RunUntilIdle();
    }
    MSG msg;
    while (PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
    {
    }
}
