/*
 * Tests a dialog class that builds its window from an in-memory DialogTemplate, either modeless
 * through CreateIndirect or Create, or modal through DoModal. DoDataExchange, written with the DDX
 * helpers, moves member values into the controls when the dialog starts, and UpdateData(TRUE)
 * reads them back. A failed read stops at the bad field and gives it the focus. FormDlg runs its
 * own modal session: from OnInitDialog it posts WM_APP to itself, and the handler types texts into
 * fields and presses a key. Other tests cover placement over the owner's top window, templates
 * found by id through an installed lookup, and a combo box bound to an index.
 */
#include "ProbeWindow.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataExchange.h"

#include <memory>

namespace dialog_test
{
namespace
{
constexpr DWORD kVis = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

// Text fields for a string, an int and a double; a check box; radios A..C with a static inside the group.
constexpr int kName = 10, kCount = 11, kRatio = 12, kCheck = 13, kRadioA = 20, kRadioB = 21, kRadioC = 22, kNote = 29;
// The drop-down list of the index form.
constexpr int kChoice = 30;

// The fields are Static controls, so the exchange reads and writes window text. The note static
// sits between radio A and radio B inside the group that A's WS_GROUP opens, and the OK button's
// WS_GROUP closes that group.
const DialogTemplate kForm{
    WS_POPUP | WS_VISIBLE, 0, 0, 0, 200, 120, u"Form", u"MS Sans Serif", 8,
    {
        {u"Static", kName, u"", WS_CHILD | WS_VISIBLE, 0, 5, 5, 80, 10},
        {u"Static", kCount, u"", WS_CHILD | WS_VISIBLE, 0, 5, 20, 80, 10},
        {u"Static", kRatio, u"", WS_CHILD | WS_VISIBLE, 0, 5, 35, 80, 10},
        {u"Button", kCheck, u"Check", kVis | BS_AUTOCHECKBOX, 0, 5, 50, 80, 10},
        {u"Button", kRadioA, u"A", kVis | BS_AUTORADIOBUTTON | WS_GROUP, 0, 100, 5, 40, 10},
        {u"Static", kNote, u"note", WS_CHILD | WS_VISIBLE, 0, 100, 17, 40, 10},
        {u"Button", kRadioB, u"B", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 100, 30, 40, 10},
        {u"Button", kRadioC, u"C", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 100, 45, 40, 10},
        {u"Button", IDOK, u"OK", kVis | BS_DEFPUSHBUTTON | WS_GROUP, 0, 90, 100, 50, 14},
        {u"Button", IDCANCEL, u"Cancel", kVis | BS_PUSHBUTTON, 0, 145, 100, 50, 14},
    }};

class FormDlg : public CDialog
{
public:
    using CDialog::CDialog;
    // These starting values are what the exchange writes into the controls at creation. Radio 2
    // selects C, because the radio index skips the note static.
    CString name = u"abc";
    int count = 7;
    double ratio = 0.1;
    int check = 1;
    int radio = 2;
    bool initSeen = false;
    // Typed into the fields once the dialog runs, then this key.
    std::vector<std::pair<int, const char16_t*>> typed;
    UINT key = VK_RETURN;

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        initSeen = true;
        // Posting, rather than acting here, lets OnScript run after the dialog is up and inside
        // DoModal's loop, so the pressed key can end the modal session.
        PostMessage(WM_APP);
        return TRUE;
    }
    LRESULT OnScript(WPARAM, LPARAM)
    {
        for (const auto& [id, text] : typed)
            SetDlgItemText(id, text);
        // VK_RETURN ends the dialog through OK, which takes the fields back. VK_ESCAPE ends it
        // through Cancel, which leaves the members unchanged.
        gf::testing::PressKey(key);
        return 0;
    }
    // The order matters: a failed field stops the exchange, so the fields listed before it are
    // taken and the ones after it are not.
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Text(dx, kName, name);
        DDX_Text(dx, kCount, count);
        DDX_Text(dx, kRatio, ratio);
        DDX_Check(dx, kCheck, check);
        DDX_Radio(dx, kRadioA, radio);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(FormDlg, CDialog)
ON_MESSAGE(WM_APP, OnScript)
END_MESSAGE_MAP()

class CDialogTest : public probe::Fixture
{
};

std::u16string Text(HWND dlg, int id)
{
    char16_t buffer[64];
    // Text longer than 63 characters is cut to fit the buffer with its terminator.
    GetDlgItemText(dlg, id, buffer, 64);
    return buffer;
}

TEST_F(CDialogTest, ExchangeFillsTheControlsAndReadsThemBack)
{
    FormDlg dlg(&kForm);
    ASSERT_TRUE(dlg.CreateIndirect(&kForm));
    EXPECT_TRUE(dlg.initSeen);
    EXPECT_EQ(Text(dlg, kName), u"abc");
    EXPECT_EQ(Text(dlg, kCount), u"7");
    EXPECT_EQ(Text(dlg, kRatio), u"0.1");
    EXPECT_EQ(IsDlgButtonChecked(dlg, kCheck), BST_CHECKED);
    // Index 2 runs A = 0, B = 1, C = 2; the note static between A and B is not counted.
    EXPECT_EQ(IsDlgButtonChecked(dlg, kRadioC), BST_CHECKED) << "index 2 counts radio buttons only";
    EXPECT_EQ(IsDlgButtonChecked(dlg, kRadioB), BST_UNCHECKED);
    ::SetDlgItemText(dlg, kName, u"xyz");
    ::SetDlgItemText(dlg, kCount, u" -40 ");
    ::SetDlgItemText(dlg, kRatio, u"2.5e3");
    ::CheckDlgButton(dlg, kCheck, BST_UNCHECKED);
    ::CheckRadioButton(dlg, kRadioA, kRadioC, kRadioA);
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.name, CString(u"xyz"));
    EXPECT_EQ(dlg.count, -40);
    EXPECT_EQ(dlg.ratio, 2500.0);
    EXPECT_EQ(dlg.check, 0);
    EXPECT_EQ(dlg.radio, 0);
    ::CheckDlgButton(dlg, kRadioA, BST_UNCHECKED);
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    // When no radio in the group is checked, the exchange yields -1.
    EXPECT_EQ(dlg.radio, -1) << "none checked";
}

TEST_F(CDialogTest, ABadNumberFailsTheExchangeOnItsField)
{
    struct Case
    {
        int id;
        const char16_t* text;
    };
    // The cases are trailing junk, an empty field, a double that overflows, no number at all, and
    // two numbers.
    for (const Case& c : {Case{kCount, u"12x"}, Case{kCount, u""}, Case{kRatio, u"1e999"},
                          Case{kRatio, u"abc"}, Case{kRatio, u"3 4"}})
    {
        FormDlg dlg(&kForm);
        ASSERT_TRUE(dlg.CreateIndirect(&kForm));
        ::SetDlgItemText(dlg, kName, u"changed");
        ::SetDlgItemText(dlg, c.id, c.text);
        EXPECT_FALSE(dlg.UpdateData(TRUE)) << c.id;
        // A failed exchange moves the focus to the field that could not be read.
        EXPECT_EQ(GetFocus(), ::GetDlgItem(dlg, c.id));
        EXPECT_EQ(dlg.name, CString(u"changed")) << "fields before the bad one are taken";
        EXPECT_EQ(dlg.check, 1) << "fields after it are not";
    }
}

TEST_F(CDialogTest, DoModalEndsThroughOkAndCancel)
{
    HWND owner = Make(nullptr, {0, 0, 300, 300});
    CWnd ownerWnd;
    ASSERT_TRUE(ownerWnd.Attach(owner));
    struct Case
    {
        UINT key;
        const char16_t* count;
        INT_PTR result;
        int countAfter;
    };
    const Case cases[] = {
        {VK_RETURN, u"99", IDOK, 99},
        {VK_ESCAPE, u"99", IDCANCEL, 7}, // cancelling takes nothing back
    };
    for (const Case& c : cases)
    {
        FormDlg dlg(&kForm, &ownerWnd);
        dlg.typed = {{kCount, c.count}};
        dlg.key = c.key;
        // DoModal returns the id that ended the dialog, IDOK or IDCANCEL.
        EXPECT_EQ(dlg.DoModal(), c.result);
        EXPECT_EQ(dlg.count, c.countAfter);
        EXPECT_EQ(dlg.m_hWnd, nullptr) << "the window is gone";
        // The owner must be enabled again once the modal session ends.
        EXPECT_TRUE(IsWindowEnabled(owner));
    }
    // Releases the handle from ownerWnd before that object goes out of scope.
    ownerWnd.Detach();
}

// Moves itself to a chosen place while it is set up.
class SelfPlacedDlg : public CDialog
{
public:
    using CDialog::CDialog;

protected:
    BOOL OnInitDialog() override
    {
        ::SetWindowPos(m_hWnd, nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The base call comes after the move. The test expects this position to survive, so the
        // automatic centring must not undo a move the setup made.
        return CDialog::OnInitDialog();
    }
};

POINT CentreOf(HWND h)
{
    RECT r;
    GetWindowRect(h, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

TEST_F(CDialogTest, ADialogWithoutAPlaceOpensCentredOverItsOwnersTopWindow)
{
    HWND owner = Make(nullptr, {300, 200, 900, 600});
    HWND inner = Make(owner, {10, 10, 100, 100});
    CWnd innerWnd;
    ASSERT_TRUE(innerWnd.Attach(inner));
    DialogTemplate placed = kForm;
    placed.x = 12;
    placed.y = 9;
    struct Case
    {
        const char* what;
        const DialogTemplate* tmpl;
        bool selfPlaced;
        POINT centre; // {-1, -1}: where the template or the dialog put it
    };
    // The owner's window spans 300..900 by 200..600, so its centre is (600, 400). The dialog's
    // owner is that window's child, and the centring looks past it to the top window.
    const Case cases[] = {
        {"no place", &kForm, false, {600, 400}},
        {"a place in the template", &placed, false, {-1, -1}},
        {"placed by its setup", &kForm, true, {-1, -1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CDialog> dlg = c.selfPlaced ? std::make_unique<SelfPlacedDlg>(c.tmpl, &innerWnd)
                                                    : std::make_unique<CDialog>(c.tmpl, &innerWnd);
        ASSERT_TRUE(dlg->CreateIndirect(c.tmpl, &innerWnd));
        const POINT at = CentreOf(*dlg);
        if (c.centre.x >= 0)
        {
            EXPECT_NEAR(at.x, c.centre.x, 1);
            EXPECT_NEAR(at.y, c.centre.y, 1);
        }
        else
        {
            RECT r;
            GetWindowRect(*dlg, &r);
            // Not centred over the owner; the template-placed dialog must not land at 40,30, and
            // the self-placed one must.
            EXPECT_NE(at.x, 600);
            EXPECT_TRUE((r.left == 40 && r.top == 30) == c.selfPlaced) << r.left << "," << r.top;
        }
        dlg->DestroyWindow();
    }
    // Without an owner the screen is the reference.
    CDialog alone(&kForm);
    ASSERT_TRUE(alone.CreateIndirect(&kForm));
    const POINT at = CentreOf(alone);
    EXPECT_NEAR(at.x, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
    EXPECT_NEAR(at.y, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
    alone.DestroyWindow();
    innerWnd.Detach();
}

TEST_F(CDialogTest, TemplatesByIdComeFromTheInstalledLookup)
{
    CDialog missing(4321u);
    // No lookup is installed yet, so the template id cannot be found and DoModal reports -1.
    EXPECT_EQ(missing.DoModal(), -1);
    gf::ui::SetDialogTemplateLookup([](UINT id) -> const DialogTemplate* { return id == 4321 ? &kForm : nullptr; });
    FormDlg dlg(4321u);
    EXPECT_TRUE(dlg.Create(4321u));
    EXPECT_EQ(Text(dlg, kCount), u"7");
    // Removing the lookup keeps it from reaching later tests. The dialog already made stays usable
    // and is still destroyed normally.
    gf::ui::SetDialogTemplateLookup(nullptr);
    HWND h = dlg;
    dlg.DestroyWindow();
    EXPECT_FALSE(IsWindow(h));
}
} // namespace

namespace
{
// A drop-down list bound to an index.
class ChoiceDlg : public CDialog
{
public:
    using CDialog::CDialog;
    int choice = 1;

protected:
    BOOL OnInitDialog() override
    {
        // The items must exist before the base OnInitDialog runs its exchange, which selects index
        // 1; without them there would be nothing to select.
        for (const char16_t* s : {u"Low", u"Mid", u"High"})
            ::SendDlgItemMessage(m_hWnd, kChoice, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        return CDialog::OnInitDialog();
    }
    void DoDataExchange(CDataExchange* dx) override { DDX_CBIndex(dx, kChoice, choice); }
};

TEST(DataExchange, ComboIndexBothWays)
{
    const DialogTemplate t{WS_POPUP, 0, 0, 0, 100, 60, u"", u"MS Sans Serif", 8,
                           {{u"ComboBox", kChoice, u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 5, 5, 80, 60}}};
    ChoiceDlg dlg(&t);
    ASSERT_TRUE(dlg.CreateIndirect(&t));
    EXPECT_EQ(::SendDlgItemMessage(dlg, kChoice, CB_GETCURSEL, 0, 0), 1);
    ::SendDlgItemMessage(dlg, kChoice, CB_SETCURSEL, 2, 0);
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.choice, 2);
    ::SendDlgItemMessage(dlg, kChoice, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.choice, -1);
    dlg.DestroyWindow();
    gf::testing::RunUntilIdle();
}
} // namespace
} // namespace dialog_test
