/*
 * Tests the themed message box: which buttons each type shows and where, how keys end it, how its
 * text splits into title and body, when it beeps, its caption and owner, and how it sizes and
 * places itself for long texts and paths. Boxes run modally through DrivenBox, whose during
 * callback runs inside the modal loop. Each check therefore happens while the box is up, and a key
 * press then ends it; Run wraps this and returns the DoModal result. Other tests go through
 * AfxMessageBox with the box installed as the message-box hook, and reach into its loop with a
 * thread timer. The fixture installs resources and the application name and clears beeps and
 * input, so each box starts from the same state.
 */
#include "platform/ui/MessageBox.h"
#include "platform/ui/Testing.h"
#include "resources/DialogItems.h"
#include "resources/Menus.h"
#include "ui/controls/BlackMessageBox.h"
#include "tests/support/DrivenDialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
// A box that, once shown, runs `during` from inside its own modal loop.
using DrivenBox = gf::testing::DrivenDialog<CBlackMessageBox>;

// Reads at most 127 characters. The zeroed buffer makes an empty or failed read give an empty
// string.
std::u16string TextOf(HWND h)
{
    char16_t text[128] = {};
    GetWindowText(h, text, 128);
    return text;
}

class BlackMessageBox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gf::res::InstallResources();
        AfxSetAppName(u"GlowFurnace");
        gf::testing::ResetInput();
        gf::testing::ClearBeeps();
    }
    void TearDown() override
    {
        gf::testing::RunUntilIdle();
        gf::testing::ResetInput();
    }
    // Runs a box and presses a key inside it; returns the result.
    INT_PTR Run(const CString& text, UINT type, std::function<void(DrivenBox&)> look, UINT key = VK_ESCAPE)
    {
        DrivenBox box(nullptr, text, u"Caption", type, 0);
        // The lambda captures look and key by reference. That holds because it runs inside
        // DoModal, before Run returns.
        box.during = [&](DrivenBox& b) {
            look(b);
            gf::testing::PressKey(key);
        };
        return box.DoModal();
    }
};

// What one button slot should show: whether it is visible and, if so, its id and caption.
struct Place
{
    bool shown;
    int id;
    const char16_t* text;
};

// The three slots, template controls 138, 2 and 1 from left to right, get new ids and captions per
// type, and unused slots are hidden. Type 7 matches none of the other cases and falls back to a
// lone OK.
TEST_F(BlackMessageBox, ButtonsByType)
{
    struct Case
    {
        UINT type;
        Place left, middle, right; // the places of 138, 2 and 1
    };
    const Place hidden{false, 0, u""};
    const Case cases[] = {
        {MB_OK, hidden, hidden, {true, IDOK, u"OK"}},
        {MB_OKCANCEL, hidden, {true, IDCANCEL, u"&Cancel"}, {true, IDOK, u"&Ok"}},
        {MB_ABORTRETRYIGNORE, {true, IDRETRY, u"&Retry"}, {true, IDABORT, u"&Abort"}, {true, IDIGNORE, u"&Ignore"}},
        {MB_YESNOCANCEL, {true, IDCANCEL, u"&Cancel"}, {true, IDNO, u"&No"}, {true, IDYES, u"&Yes"}},
        {MB_YESNO, hidden, {true, IDNO, u"&No"}, {true, IDYES, u"&Yes"}},
        {MB_RETRYCANCEL, hidden, {true, IDCANCEL, u"&Cancel"}, {true, IDRETRY, u"&Retry"}},
        {7, hidden, hidden, {true, IDOK, u"OK"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        const INT_PTR result = Run(u"Title\nBody", c.type | MB_NOBEEP, [&](DrivenBox& box) {
            // The buttons in their row order: wrappers are kept in template order 2, 1, 138.
            ASSERT_EQ(box.m_wrappers.size(), 3u);
            // m_wrappers[2] is the 138 slot, so row reads left, middle, right.
            const HWND row[] = {box.m_wrappers[2]->m_hWnd, box.m_wrappers[0]->m_hWnd, box.m_wrappers[1]->m_hWnd};
            const Place want[] = {c.left, c.middle, c.right};
            for (int i = 0; i < 3; ++i)
            {
                EXPECT_EQ(IsWindowVisible(row[i]) != FALSE, want[i].shown) << i;
                if (!want[i].shown)
                    continue;
                EXPECT_EQ(GetDlgCtrlID(row[i]), want[i].id) << i;
                EXPECT_EQ(TextOf(row[i]), want[i].text) << i;
            }
        });
        EXPECT_EQ(result, IDCANCEL) << "Esc gives IDCANCEL whatever the buttons";
    }
}

TEST_F(BlackMessageBox, AButtonEndsTheBoxWithItsId)
{
    const INT_PTR result = Run(u"Delete?", MB_YESNOCANCEL | MB_NOBEEP, [](DrivenBox& box) {
        // Space presses the focused Yes button, which must end the box with IDYES.
        HWND yes = GetDlgItem(box, IDYES);
        ASSERT_NE(yes, nullptr);
        SetFocus(yes);
        // The body, moved into the bottom row by the layout, does not paint over the buttons.
        gf::testing::RunUntilIdle();
        RECT r;
        GetWindowRect(yes, &r);
        MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
        const gf::Pixels px = gf::testing::WindowPixels(box);
        // A pixel three in from Yes's left edge, at mid-height, must differ from the colour
        // tested, showing that the body has not painted across the button.
        EXPECT_NE(px.At(r.left + 3, (r.top + r.bottom) / 2), RGB(132, 137, 150));
    }, VK_SPACE);
    EXPECT_EQ(result, IDYES);
}

TEST_F(BlackMessageBox, AButtonsUnderlinedLetterAnswersWithOrWithoutAlt)
{
    struct Case
    {
        UINT type;
        bool alt;
        UINT key;
        INT_PTR result;
    };
    const Case cases[] = {
        {MB_YESNOCANCEL, false, 'N', IDNO},   {MB_YESNOCANCEL, true, 'N', IDNO},
        {MB_YESNOCANCEL, false, 'Y', IDYES},  {MB_YESNOCANCEL, true, 'C', IDCANCEL},
        {MB_YESNO, false, 'N', IDNO},         {MB_OKCANCEL, false, 'O', IDOK},
        {MB_ABORTRETRYIGNORE, false, 'R', IDRETRY}, {MB_ABORTRETRYIGNORE, true, 'I', IDIGNORE},
        {MB_RETRYCANCEL, false, 'C', IDCANCEL},
        // No button of a yes/no box has Q: the box stays until Esc.
        {MB_YESNO, false, 'Q', IDCANCEL},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.type << (c.alt ? " Alt+" : " ") << char(c.key));
        DrivenBox box(nullptr, u"Save?\nThe flow has changed.", u"Caption", c.type | MB_NOBEEP, 0);
        bool stillOpen = false;
        // If the letter matches a button's underlined letter, with or without Alt, the box ends at
        // once with that id.
        box.during = [&](DrivenBox&) {
            if (c.alt)
                gf::testing::KeyDown(VK_MENU);
            gf::testing::PressKey(c.key);
            if (c.alt)
                gf::testing::KeyUp(VK_MENU);
        };
        // The queued step records whether the box is still visible and presses Esc. Only for Q is
        // it expected to be open, which is why Q ends as IDCANCEL.
        box.steps = {[&](DrivenBox& b) {
            stillOpen = ::IsWindowVisible(b.m_hWnd) != FALSE;
            gf::testing::PressKey(VK_ESCAPE);
        }};
        EXPECT_EQ(box.DoModal(), c.result);
        EXPECT_EQ(stillOpen, c.key == 'Q');
        gf::testing::RunUntilIdle();
        // Input is reset each round so a held Alt or key state does not reach the next case.
        gf::testing::ResetInput();
    }
}

TEST_F(BlackMessageBox, TheFirstLineBreakSplitsTitleAndBody)
{
    struct Case
    {
        const char16_t* text;
        const char16_t* title;
        const char16_t* body;
    };
    // Only a first line break with text before it splits the text: the title takes what precedes
    // it and the body the rest, further breaks included. A leading break, or none, leaves the
    // title as the caption and puts the whole text in the body.
    const Case cases[] = {
        {u"T\nB", u"T", u"B"},
        {u"A\nB\nC", u"A", u"B\nC"},
        {u"\nLead", u"Caption", u"\nLead"},
        {u"Plain", u"Caption", u"Plain"},
    };
    for (const Case& c : cases)
    {
        // The trace is the case's index in cases.
        SCOPED_TRACE(&c - cases);
        Run(c.text, MB_OK | MB_NOBEEP,
            [&](DrivenBox& box)
            {
                EXPECT_EQ(TextOf(GetDlgItem(box, IDC_MSGBOX_TITLE)), c.title);
                EXPECT_EQ(TextOf(GetDlgItem(box, IDC_MSGBOX_TEXT)), c.body);
                EXPECT_EQ(TextOf(box), u"Caption");
            });
    }
}

TEST_F(BlackMessageBox, BeepsByTheIconBitsUnlessSilenced)
{
    // Type 0x30 must beep exactly once, with the record for MB_ICONEXCLAMATION. With the extra
    // high bit in the second type, no beep may be recorded.
    Run(u"x", 0x30, [](DrivenBox&) {});
    EXPECT_EQ(gf::testing::Beeps(), std::vector<gf::sound::BeepRecord>{gf::sound::Message(MB_ICONEXCLAMATION)});
    gf::testing::ClearBeeps();
    Run(u"x", 0x20000030, [](DrivenBox&) {});
    EXPECT_TRUE(gf::testing::Beeps().empty());
}

TEST_F(BlackMessageBox, AnEmptyCaptionWithAParentIsTheApplicationsName)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 50, 50}, nullptr, 0));
    // With a parent, an empty caption becomes the application name set in SetUp; without one it
    // stays empty.
    CBlackMessageBox owned(&parent, u"x", u"", MB_OK, 0);
    EXPECT_EQ(owned.m_strCaption, u"GlowFurnace");
    CBlackMessageBox alone(nullptr, u"x", u"", MB_OK, 0);
    EXPECT_EQ(alone.m_strCaption, u"");
}

TEST_F(BlackMessageBox, InstalledAsTheMessageBoxHook)
{
    gf::theme::InstallMessageBox();
    // The hook's box runs modally: a thread message ends it from inside its loop.
    PostMessage(nullptr, WM_NULL, 0, 0);
    struct Local
    {
        static void Press(HWND, UINT, UINT_PTR id, DWORD)
        {
            KillTimer(nullptr, id);
            gf::testing::PressKey(VK_ESCAPE);
        }
    };
    // A thread timer with no window fires only when a message loop dispatches it, here the box's
    // modal loop. The callback kills the timer so it fires once, then presses Esc.
    SetTimer(nullptr, 0, 10, &Local::Press);
    EXPECT_EQ(AfxMessageBox(u"Sure?\nReally", MB_YESNO), IDCANCEL);
    // Uninstalling keeps the hook from reaching later tests.
    SetMessageBoxHook(nullptr);
}
} // namespace

namespace
{
// Returned by MainWindow, the lookup the owner test installs; setting it changes which window
// counts as main.
HWND g_main = nullptr;
HWND MainWindow()
{
    return g_main;
}

// What the installed box looked like while it was shown.
struct Seen
{
    HWND owner = nullptr;
    DWORD helpId = 0;
    std::u16string caption;
};

// Asks through AfxMessageBox; a timer inside the box's loop records it and presses Esc.
Seen AskInstalled(UINT helpId)
{
    // Static so the capture-less timer callback can write to it; it is reset on each call.
    static Seen seen;
    seen = Seen{};
    struct Local
    {
        static void Look(HWND, UINT, UINT_PTR id, DWORD)
        {
            KillTimer(nullptr, id);
            // While its loop runs the box is the active window, so its owner, help id and caption
            // are read from there.
            HWND box = GetActiveWindow();
            seen.owner = GetWindow(box, GW_OWNER);
            seen.helpId = GetWindowContextHelpId(box);
            seen.caption = TextOf(box);
            gf::testing::PressKey(VK_ESCAPE);
        }
    };
    // The timer fires inside the modal loop AfxMessageBox runs, records what it sees and ends the
    // box with Esc.
    SetTimer(nullptr, 0, 10, &Local::Look);
    EXPECT_EQ(AfxMessageBox(u"Sure?\nReally", MB_YESNO | MB_NOBEEP, helpId), IDCANCEL);
    return seen;
}

TEST_F(BlackMessageBox, OwnerIsTheActiveWindowElseTheMainWindowsLastActivePopup)
{
    gf::theme::InstallMessageBox();
    gf::theme::SetMainWindowLookup(&MainWindow);
    CWnd main, tool;
    ASSERT_TRUE(main.CreateEx(0, nullptr, u"main", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200}, nullptr, 0));
    // A pop-up owned by the main window, not made through CWnd.
    HWND popup = CreateWindowEx(0, u"Static", u"tool", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50, main.m_hWnd, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(popup, nullptr);
    g_main = main.m_hWnd;

    SetActiveWindow(main.m_hWnd);
    // With main active, the box is owned by main and carries the passed help id and the
    // application name as its caption.
    Seen s = AskInstalled(4711);
    EXPECT_EQ(s.owner, main.m_hWnd);
    EXPECT_EQ(s.helpId, 4711u);
    EXPECT_EQ(s.caption, u"GlowFurnace");

    // Nothing active: the main window's last active pop-up owns the box.
    SetActiveWindow(popup);
    SetActiveWindow(nullptr);
    // The owner lookup is checked on its own first, then through a real box.
    EXPECT_EQ(gf::theme::MessageBoxOwner(), popup);
    s = AskInstalled(0);
    EXPECT_EQ(s.owner, popup);
    EXPECT_EQ(CWnd::FromHandlePermanent(popup), nullptr); // the lent wrapper is gone
    EXPECT_TRUE(IsWindow(popup));

    // The pop-up gone: the main window itself.
    DestroyWindow(popup);
    SetActiveWindow(nullptr);
    EXPECT_EQ(gf::theme::MessageBoxOwner(), main.m_hWnd);

    // No main window: no owner, and the caption is still the application's name.
    g_main = nullptr;
    SetActiveWindow(nullptr);
    EXPECT_EQ(gf::theme::MessageBoxOwner(), nullptr);
    s = AskInstalled(12);
    EXPECT_EQ(s.owner, nullptr);
    EXPECT_EQ(s.helpId, 12u);
    EXPECT_EQ(s.caption, u"GlowFurnace");

    gf::theme::SetMainWindowLookup(nullptr);
    SetMessageBoxHook(nullptr);
    main.DestroyWindow();
}

// The body's text, wrapped at the body's width, fits inside it, and the body stays clear of
// the buttons: a long question is shown whole.
TEST_F(BlackMessageBox, TheBoxGrowsToShowALongTextWhole)
{
    // A sentence repeated 12 times forces the body to wrap over many lines.
    CString longText = u"Load a plug-in?\n";
    for (int i = 0; i < 12; ++i)
        longText += u"A plug-in runs with all the rights of this program and can read or change your files. ";
    for (const CString& text : {CString(u"Short title\nShort body."), longText})
    {
        SCOPED_TRACE(text.ToUtf8().substr(0, 20));
        RECT body{}, button{}, client{};
        int needed = 0;
        Run(text, MB_YESNO,
            [&](DrivenBox& b)
            {
                HWND h = b.GetItem(IDC_MSGBOX_TEXT);
                ::GetWindowRect(h, &body);
                ::GetWindowRect(b.GetItem(IDYES), &button);
                ::GetClientRect(b.m_hWnd, &client);
                HDC dc = ::GetDC(h);
                HGDIOBJ old =
                    ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessage(h, WM_GETFONT, 0, 0)));
                // DT_CALCRECT with a zero-height rectangle of the body's width makes DrawText grow
                // calc.bottom to the wrapped height without drawing. DT_NOPREFIX keeps & from
                // being read as an underline marker.
                RECT calc{0, 0, body.right - body.left, 0};
                // Sized one past the length for the terminator, then trimmed to the count
                // GetWindowText returns.
                std::u16string shown(static_cast<size_t>(::GetWindowTextLength(h)) + 1, u'\0');
                shown.resize(
                    static_cast<size_t>(::GetWindowText(h, shown.data(), static_cast<int>(shown.size()))));
                ::DrawText(dc, shown.c_str(), -1, &calc, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
                ::SelectObject(dc, old);
                ::ReleaseDC(h, dc);
                needed = calc.bottom - calc.top;
            });
        // The body must be at least as tall as its wrapped text, end above the Yes button, and the
        // button must fit within the client height.
        EXPECT_GE(body.bottom - body.top, needed);
        EXPECT_LE(body.bottom, button.top);
        EXPECT_LE(button.bottom - button.top, client.bottom);
    }
}

// A path too long for the body's line widens the box, up to three quarters of the screen, and is
// shortened in its middle only where even that is too narrow; the buttons keep to the right edge.
TEST_F(BlackMessageBox, ALongPathWidensTheBoxAndIsShortenedInItsMiddleOnlyBeyondThat)
{
    struct Seen
    {
        std::u16string body;
        int bodyWidth = 0, boxWidth = 0, yesFromRight = 0, pathWidth = 0, shownWidth = 0;
    };
    // The box for "Load the plug-in library\n<path>?", and the widths of the path and
    // of what the body shows of it, in the body's font.
    auto look = [this](const std::u16string& path)
    {
        Seen seen;
        Run(CString(u"Load the plug-in library\n") + CString(path.c_str()) + u"?", MB_YESNO,
            [&](DrivenBox& b)
            {
                HWND h = b.GetItem(IDC_MSGBOX_TEXT);
                RECT body{}, box{}, yes{};
                ::GetWindowRect(h, &body);
                ::GetWindowRect(b.m_hWnd, &box);
                ::GetWindowRect(b.GetItem(IDYES), &yes);
                seen.bodyWidth = body.right - body.left;
                seen.boxWidth = box.right - box.left;
                seen.yesFromRight = box.right - yes.right;
                std::u16string shown(static_cast<size_t>(::GetWindowTextLength(h)) + 1, u'\0');
                shown.resize(
                    static_cast<size_t>(::GetWindowText(h, shown.data(), static_cast<int>(shown.size()))));
                seen.body = shown;
                HDC dc = ::GetDC(h);
                HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessage(h, WM_GETFONT, 0, 0)));
                auto width = [dc](const std::u16string& s)
                {
                    SIZE size{};
                    ::GetTextExtentPoint32(dc, s.c_str(), static_cast<int>(s.size()), &size);
                    return static_cast<int>(size.cx);
                };
                seen.pathWidth = width(path);
                // Measures the body text up to the '?' that follows the path, which is what the
                // body shows of the path.
                seen.shownWidth = width(shown.substr(0, shown.find(u'?')));
                ::SelectObject(dc, old);
                ::ReleaseDC(h, dc);
            });
        return seen;
    };
    const std::u16string name = u"/libWatercolour.so";
    // pathOf(n) puts n folders named /foldera, /folderb and so on before the name, cycling after
    // 26. Each added folder therefore adds the same eight characters.
    auto pathOf = [&](int folders)
    {
        std::u16string path;
        for (int i = 0; i < folders; ++i)
            path += u"/folder" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26));
        return path + name;
    };
    const Seen plain = look(pathOf(1));
    ASSERT_LT(plain.pathWidth, plain.bodyWidth);
    EXPECT_EQ(plain.body, pathOf(1) + u"?");
    // The shortest paths a little wider than the body, and wider than the screen.
    int wider = 1, widest = 1;
    // Adds one folder at a time until the path is at least 40 pixels wider than the one-folder
    // body, so the box must widen. widest then steps four folders at a time until the path reaches
    // the screen width, beyond the three-quarter limit, so it must be shortened.
    while (look(pathOf(wider)).pathWidth < plain.bodyWidth + 40)
        ++wider;
    const int screen = GetSystemMetrics(SM_CXSCREEN);
    widest = wider;
    while (look(pathOf(widest)).pathWidth < screen)
        widest += 4;

    const Seen whole = look(pathOf(wider));
    EXPECT_EQ(whole.body, pathOf(wider) + u"?") << "shown whole";
    EXPECT_GE(whole.bodyWidth, whole.pathWidth);
    // The box widens by exactly what its body gains, so Yes keeps its distance from the right
    // edge.
    EXPECT_EQ(whole.boxWidth - plain.boxWidth, whole.bodyWidth - plain.bodyWidth) << "the box grows with its body";
    EXPECT_EQ(whole.yesFromRight, plain.yesFromRight);

    const Seen cut = look(pathOf(widest));
    // Integer pixels: for example, a 1920-pixel screen gives 1440.
    EXPECT_EQ(cut.boxWidth, screen * 3 / 4);
    EXPECT_EQ(cut.yesFromRight, plain.yesFromRight);
    EXPECT_LE(cut.shownWidth, cut.bodyWidth) << "the shortened path fits its line";
    EXPECT_EQ(cut.body.substr(0, 7), u"/folder") << "it begins as the path does";
    EXPECT_NE(cut.body.find(u"..." + name + u"?"), std::u16string::npos) << "and keeps the library's name";
}

// A box opens centred over its owner's window, a long text (which grows the box) as well as a
// short one; over the screen when the owner is not on it yet.
TEST_F(BlackMessageBox, ABoxOpensCentredOverItsOwner)
{
    CString longText = u"Load the plug-in library\n";
    for (int i = 0; i < 6; ++i)
        longText += u"A plug-in runs inside the program with all your rights. ";
    CWnd owner;
    // The owner covers 300..900 by 200..600, centred at (600, 400), and starts hidden so that each
    // case decides whether it is shown.
    ASSERT_TRUE(owner.CreateEx(0, nullptr, u"owner", WS_POPUP, RECT{300, 200, 900, 600}, nullptr, 0));
    const POINT screen{GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2};
    struct Case
    {
        const char* what;
        CString text;
        bool ownerShown;
        POINT centre;
    };
    const Case cases[] = {
        {"short", u"Short title\nShort body.", true, {600, 400}},
        {"long", longText, true, {600, 400}},
        {"long, owner not shown yet", longText, false, screen},
    };
    int shortHeight = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // SW_SHOWNA shows the owner without activating it.
        owner.ShowWindow(c.ownerShown ? SW_SHOWNA : SW_HIDE);
        RECT at{};
        DrivenBox box(&owner, c.text, u"", MB_YESNO | MB_NOBEEP, 0);
        box.during = [&](DrivenBox& b) {
            ::GetWindowRect(b.m_hWnd, &at);
            gf::testing::PressKey(VK_ESCAPE);
        };
        EXPECT_EQ(box.DoModal(), IDCANCEL);
        // The first case, the short text, sets shortHeight; both long cases must come out taller.
        if (!shortHeight)
            shortHeight = at.bottom - at.top;
        else
            EXPECT_GT(at.bottom - at.top, shortHeight) << "the long text did not grow the box";
        // A tolerance of 1 allows for rounding when an odd size is halved.
        EXPECT_NEAR((at.left + at.right) / 2, c.centre.x, 1);
        EXPECT_NEAR((at.top + at.bottom) / 2, c.centre.y, 1);
    }
    owner.DestroyWindow();
}
} // namespace
