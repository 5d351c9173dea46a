#include "ProbeWindow.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

#include <string>

namespace combo_box_test
{
namespace
{
std::vector<std::pair<int, int>> g_notices;

INT_PTR ParentProc(HWND, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_COMMAND)
        g_notices.push_back({LOWORD(wParam), HIWORD(wParam)});
    return FALSE;
}

// A drop-down list, a drop-down with an edit, and the id the edit inside a drop-down carries.
constexpr int kDropList = 10, kDropDown = 11, kInnerEdit = 1001;

class ComboBox : public probe::Fixture
{
protected:
    void SetUp() override
    {
        probe::Fixture::SetUp();
        g_notices.clear();
        const DialogTemplate t{
            WS_POPUP | WS_VISIBLE, 0, 0, 0, 200, 120, u"", u"MS Sans Serif", 8,
            {{u"ComboBox", kDropList, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 5, 5, 80, 60},
             {u"ComboBox", kDropDown, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN | CBS_SORT, 0, 100, 5, 80,
              60}}};
        m_dlg = CreateDialogIndirectParam(nullptr, &t, nullptr, ParentProc, 0);
        ASSERT_NE(m_dlg, nullptr);
        m_list = GetDlgItem(m_dlg, kDropList);
        m_edit = GetDlgItem(m_dlg, kDropDown);
        for (HWND c : {m_list, m_edit})
            for (const char16_t* s : {u"one", u"two", u"three"})
                SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        gf::testing::RunUntilIdle();
        g_notices.clear();
    }
    void TearDown() override
    {
        DestroyWindow(m_dlg);
        probe::Fixture::TearDown();
    }
    // A key pressed, with Alt held around it when asked, and what it caused handled.
    void Press(UINT vk, bool alt)
    {
        if (alt)
            gf::testing::KeyDown(VK_MENU);
        gf::testing::PressKey(vk);
        if (alt)
            gf::testing::KeyUp(VK_MENU);
        probe::PumpDialog(m_dlg);
    }
    std::u16string TextOf(HWND h)
    {
        char16_t buffer[64]{};
        GetWindowText(h, buffer, 64);
        return buffer;
    }
    HWND m_dlg = nullptr;
    HWND m_list = nullptr;
    HWND m_edit = nullptr;
};

TEST_F(ComboBox, ItemsSelectionAndText)
{
    EXPECT_EQ(SendMessage(m_list, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessage(m_list, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(SendMessage(m_list, CB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(TextOf(m_list), u"two");
    EXPECT_EQ(SendMessage(m_edit, CB_SETCURSEL, 2, 0), 2);
    EXPECT_EQ(TextOf(m_edit), u"two") << "sorted: one, three, two";
    EXPECT_EQ(SendMessage(m_list, CB_SETCURSEL, 7, 0), CB_ERR);
    EXPECT_EQ(SendMessage(m_list, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(SendMessage(m_list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"THREE")),
              2);
    SendMessage(m_list, CB_SETITEMDATA, 0, 55);
    EXPECT_EQ(SendMessage(m_list, CB_GETITEMDATA, 0, 0), 55);
    EXPECT_EQ(SetWindowText(m_edit, u"free text"), TRUE);
    EXPECT_EQ(TextOf(m_edit), u"free text");
    for (const auto& [id, code] : g_notices)
        EXPECT_NE(code, CBN_SELCHANGE) << "selection by message notifies nobody of it";
}

TEST_F(ComboBox, KeysChangeTheSelectionWithSelChange)
{
    SetFocus(m_list);
    gf::testing::RunUntilIdle();
    g_notices.clear();
    struct Case
    {
        UINT vk;
        int selected;
        bool change;
    };
    for (const Case& c : {Case{VK_DOWN, 0, true}, Case{VK_DOWN, 1, true}, Case{VK_END, 2, true},
                          Case{VK_DOWN, 2, false}, Case{VK_HOME, 0, true}})
    {
        g_notices.clear();
        gf::testing::PressKey(c.vk);
        probe::PumpDialog(m_dlg);
        EXPECT_EQ(SendMessage(m_list, CB_GETCURSEL, 0, 0), c.selected) << c.vk;
        const bool changed =
            std::count(g_notices.begin(), g_notices.end(), std::pair<int, int>{kDropList, CBN_SELCHANGE});
        EXPECT_EQ(changed, c.change) << c.vk;
    }
}

TEST_F(ComboBox, AltDownAltUpAndF4OpenTheListEnterTakesTheLitEntryEscapeLeavesIt)
{
    struct Opener
    {
        const char* name;
        UINT vk;
        bool alt;
    };
    const Opener openers[] = {{"Alt+Down", VK_DOWN, true}, {"Alt+Up", VK_UP, true}, {"F4", VK_F4, false}};
    for (HWND combo : {m_list, m_edit})
        for (const Opener& o : openers)
            for (UINT closer : {VK_RETURN, VK_ESCAPE})
            {
                SCOPED_TRACE(std::string(o.name) + (combo == m_list ? " in a list" : " in an editable box") +
                             (closer == VK_RETURN ? ", Enter" : ", Escape"));
                SendMessage(combo, CB_SETCURSEL, 0, 0);
                SetFocus(combo == m_list ? combo : GetDlgItem(combo, kInnerEdit));
                probe::PumpDialog(m_dlg);
                g_notices.clear();
                Press(o.vk, o.alt);
                ASSERT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0)) << "the keys open the list";
                Press(VK_DOWN, false);
                Press(VK_DOWN, false);
                EXPECT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0)) << "Down moves in the open list";
                Press(closer, false);
                EXPECT_FALSE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
                const int id = GetDlgCtrlID(combo);
                std::vector<int> codes;
                for (const auto& [from, code] : g_notices)
                {
                    EXPECT_NE(from, IDOK) << "the dialog's default button was pressed";
                    EXPECT_NE(from, IDCANCEL) << "the dialog was cancelled";
                    if (from == id && code != CBN_SETFOCUS && code != CBN_KILLFOCUS && code != CBN_EDITCHANGE &&
                        code != CBN_EDITUPDATE)
                        codes.push_back(code);
                }
                if (closer == VK_RETURN)
                {
                    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2) << "Enter takes the lit entry";
                    EXPECT_EQ(codes, (std::vector<int>{CBN_DROPDOWN, CBN_CLOSEUP, CBN_SELCHANGE, CBN_SELENDOK}));
                }
                else
                {
                    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 0) << "Escape leaves the choice";
                    EXPECT_EQ(codes, (std::vector<int>{CBN_DROPDOWN, CBN_CLOSEUP, CBN_SELENDCANCEL}));
                }
                // The same key closes what it opened, taking the lit entry.
                Press(o.vk, o.alt);
                ASSERT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
                Press(VK_UP, false);
                Press(o.vk, o.alt);
                EXPECT_FALSE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
                EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), closer == VK_RETURN ? 1 : 0);
            }
}

TEST_F(ComboBox, TheFieldLightsItsChoiceAgainOnceItsListClosesByAnyKey)
{
    struct Closer
    {
        const char* name;
        UINT vk;
        bool alt;
    };
    const Closer closers[] = {{"Enter", VK_RETURN, false},
                              {"Escape", VK_ESCAPE, false},
                              {"F4", VK_F4, false},
                              {"Alt+Up", VK_UP, true},
                              {"Alt+Down", VK_DOWN, true}};
    auto field = [&]
    {
        gf::testing::RunUntilIdle();
        return gf::testing::WindowPixels(m_list).bgra;
    };
    SendMessage(m_list, CB_SETCURSEL, 0, 0);
    SetFocus(m_edit);
    const auto unfocused = field();
    for (const Closer& c : closers)
    {
        SCOPED_TRACE(c.name);
        SetFocus(m_list);
        probe::PumpDialog(m_dlg);
        Press(VK_F4, false);
        ASSERT_TRUE(SendMessage(m_list, CB_GETDROPPEDSTATE, 0, 0));
        Press(VK_DOWN, false);
        Press(c.vk, c.alt);
        ASSERT_FALSE(SendMessage(m_list, CB_GETDROPPEDSTATE, 0, 0));
        const auto shown = field();
        InvalidateRect(m_list, nullptr, TRUE);
        EXPECT_EQ(shown, field()) << "the field still shows its look from while the list was open";
        EXPECT_NE(shown, unfocused) << "the field shows nothing of the focus";
        SendMessage(m_list, CB_SETCURSEL, 0, 0);
    }
}

TEST_F(ComboBox, TabAwayFromAnOpenListClosesItTakingTheLitEntry)
{
    for (HWND combo : {m_list, m_edit})
    {
        SCOPED_TRACE(combo == m_list ? "a list" : "an editable box");
        SendMessage(combo, CB_SETCURSEL, 0, 0);
        SetFocus(combo == m_list ? combo : GetDlgItem(combo, kInnerEdit));
        probe::PumpDialog(m_dlg);
        gf::testing::PressKey(VK_F4);
        gf::testing::PressKey(VK_DOWN);
        probe::PumpDialog(m_dlg);
        ASSERT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
        gf::testing::PressKey(VK_TAB);
        probe::PumpDialog(m_dlg);
        EXPECT_FALSE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
        EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
    }
}

TEST_F(ComboBox, WithTheListClosedEnterAndEscapeAreTheDialogs)
{
    SetFocus(m_list);
    probe::PumpDialog(m_dlg);
    for (UINT vk : {VK_RETURN, VK_ESCAPE})
    {
        g_notices.clear();
        gf::testing::PressKey(vk);
        probe::PumpDialog(m_dlg);
        EXPECT_NE(std::find(g_notices.begin(), g_notices.end(),
                            std::pair<int, int>{vk == VK_RETURN ? IDOK : IDCANCEL, BN_CLICKED}),
                  g_notices.end())
            << vk;
    }
}

TEST_F(ComboBox, APickInTheDroppedListClosesItAndNotifies)
{
    gf::testing::Click(m_list, {5, 5});
    gf::testing::RunUntilIdle();
    EXPECT_TRUE(SendMessage(m_list, CB_GETDROPPEDSTATE, 0, 0));
    // The pop-up list sits below the field; its second item.
    HWND popup = nullptr;
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
        if (GetWindow(h, GW_OWNER) == m_list)
            popup = h;
    ASSERT_NE(popup, nullptr);
    const int itemHeight = static_cast<int>(SendMessage(popup, LB_GETITEMHEIGHT, 0, 0));
    gf::testing::Click(popup, {5, itemHeight + itemHeight / 2});
    gf::testing::RunUntilIdle();
    EXPECT_FALSE(SendMessage(m_list, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessage(m_list, CB_GETCURSEL, 0, 0), 1);
    std::vector<int> codes;
    for (const auto& [id, code] : g_notices)
        if (id == kDropList)
            codes.push_back(code);
    // Focus notices aside, the order of the rest is fixed.
    std::vector<int> withoutFocus;
    for (int c : codes)
        if (c != CBN_SETFOCUS && c != CBN_KILLFOCUS)
            withoutFocus.push_back(c);
    EXPECT_EQ(withoutFocus, (std::vector<int>{CBN_DROPDOWN, CBN_CLOSEUP, CBN_SELCHANGE, CBN_SELENDOK}));
}

TEST_F(ComboBox, TypingInTheEditableFieldSendsEditChange)
{
    SetFocus(GetDlgItem(m_edit, kInnerEdit));
    gf::testing::RunUntilIdle();
    g_notices.clear();
    gf::testing::PressKey('A');
    probe::PumpDialog(m_dlg);
    EXPECT_EQ(TextOf(m_edit), u"a");
    EXPECT_NE(std::find(g_notices.begin(), g_notices.end(), std::pair<int, int>{kDropDown, CBN_EDITCHANGE}),
              g_notices.end());
}
} // namespace

namespace
{
TEST(ComboBoxField, TextTheComboBoxWritesItselfIsNoTyping)
{
    gf::ui::RegisterControlClasses();
    probe::Log().clear();
    WNDCLASS wc{};
    if (!GetClassInfo(nullptr, u"Probe", &wc))
    {
        wc.lpfnWndProc = probe::Proc;
        wc.lpszClassName = u"Probe";
        RegisterClass(&wc);
    }
    HWND parent = CreateWindowEx(0, u"Probe", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                                 nullptr);
    HWND combo = CreateWindowEx(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 0, 0, 100, 80, parent,
                                reinterpret_cast<HMENU>(4), nullptr, nullptr);
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Alpha"));
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Beta"));
    probe::Log().clear();
    EXPECT_EQ(SendMessage(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"be")), 1);
    SendMessage(combo, CB_SETCURSEL, 0, 0);
    SetWindowText(combo, u"Other");
    for (const probe::Seen& s : probe::Log())
    {
        if (s.hwnd == parent && s.message == WM_COMMAND)
        {
            EXPECT_NE(HIWORD(s.wParam), CBN_EDITUPDATE);
        }
    }
    char16_t text[16];
    GetWindowText(combo, text, 16);
    EXPECT_EQ(std::u16string(text), u"Other");
    DestroyWindow(parent);
    gf::testing::RunUntilIdle();
}
} // namespace
} // namespace combo_box_test
