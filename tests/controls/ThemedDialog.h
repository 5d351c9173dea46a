#pragma once
// Test dialogs on the themed base: a template with one control of each kind the
// base looks at, and a dialog that records what reaches it.

#include "platform/ui/Controls.h"
#include "platform/ui/Testing.h"
#include "resources/DialogTemplates.h"
#include "tests/support/TabStops.h"
#include "ui/controls/BlackDlg.h"

#include <gtest/gtest.h>

#include <vector>

namespace themed
{
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// The sample's controls by id: the base replaces or keeps each.
constexpr int kPush = 10, kCheck = 11, kRadio = 12, kGroup = 13, kOwner = 14, kFlat = 15, kFramedEdit = 16,
              kPlainEdit = 17, kList = 18, kSlider = 19, kLabel = 20;

// 200 × 150 dialog units.
inline DialogTemplate Sample(DWORD style = WS_POPUP | WS_CAPTION | DS_MODALFRAME)
{
    return DialogTemplate{
        style, 0, 0, 0, 200, 150, u"Sample", u"MS Sans Serif", 8,
        {
            {u"Button", kPush, u"Push", kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 10, 10, 50, 14},
            {u"Button", kCheck, u"Check", kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 10, 30, 50, 10},
            {u"Button", kRadio, u"Radio", kChild | WS_TABSTOP | BS_AUTORADIOBUTTON | WS_GROUP, 0, 10, 45, 50, 10},
            {u"Button", kGroup, u"Group", kChild | BS_GROUPBOX, 0, 70, 10, 60, 40},
            {u"Button", kOwner, u"Owner", kChild | BS_OWNERDRAW, 0, 70, 55, 30, 14},
            {u"Button", kFlat, u"Flat", kChild | BS_PUSHBUTTON | BS_FLAT, 0, 105, 55, 30, 14},
            {u"Edit", kFramedEdit, u"12", kChild | WS_TABSTOP, WS_EX_CLIENTEDGE, 140, 10, 40, 12},
            {u"Edit", kPlainEdit, u"plain", kChild | WS_TABSTOP, 0, 140, 25, 40, 12},
            {u"ListBox", kList, u"", kChild, WS_EX_CLIENTEDGE, 140, 40, 40, 30},
            {u"msctls_trackbar32", kSlider, u"", kChild | WS_TABSTOP, 0, 10, 75, 100, 15},
            {u"Static", kLabel, u"Label", kChild | SS_LEFT, 0, 10, 95, 60, 8},
            {u"Button", IDOK, u"OK", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 90, 128, 50, 14},
            {u"Button", IDCANCEL, u"Cancel", kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 145, 128, 50, 14},
        }};
}

struct Scroll
{
    int code;
    int pos;
    bool operator==(const Scroll&) const = default;
};

// A themed dialog that records its scroll notifications and the messages posted to it.
class RecordingDlg : public CBlackDlg
{
public:
    explicit RecordingDlg(const DialogTemplate* t, CWnd* parent = nullptr) : CBlackDlg(0, parent)
    {
        m_template = t;
    }
    std::vector<Scroll> scrolls;
    std::vector<MSG> posted;
    LRESULT OnScroll(WPARAM w, LPARAM)
    {
        scrolls.push_back({LOWORD(w), static_cast<short>(HIWORD(w))});
        return 0;
    }
    LRESULT OnNcDown(WPARAM w, LPARAM l)
    {
        posted.push_back(MSG{m_hWnd, WM_NCLBUTTONDOWN, w, l, 0, {}});
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

// The program's pop-up dialog templates with a default button; the script editor's (its
// Cancel hidden, Enter kept by its code editor) stands apart.
inline const std::vector<UINT> kProgramDialogs = {133, 134, 303, 315, 316, 326, 314, 288,
                                                  294, 301, 322, 291, 323, 304, 328};
inline constexpr UINT kScriptEditorDialog = 312;

// A shown copy of one of the program's templates on the themed base, recording only the
// buttons pressed.
class PressRecorder : public CBlackDlg
{
public:
    explicit PressRecorder(const DialogTemplate& t) : CBlackDlg(0, nullptr), m_shown(t)
    {
        m_shown.style |= WS_VISIBLE;
        m_template = &m_shown;
    }
    // False where a control class of another layer is missing here.
    bool Create() { return CreateIndirect(&m_shown) != FALSE; }
    std::vector<int> pressed;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        if (HIWORD(wParam) == BN_CLICKED)
            pressed.push_back(LOWORD(wParam));
        return TRUE;
    }

private:
    DialogTemplate m_shown;
};

using gf::testing::ShownTabStops;

// Each of the program's templates `ids` made anew as a shown dialog, and each stop of its
// Tab ring: visit(dlg, stop), which answers whether it tried the stop. A template whose
// control classes are missing here is left out.
struct Walked
{
    int dialogs = 0;
    int stops = 0;
};
template <typename Visit> Walked WalkTabStops(const std::vector<UINT>& ids, Visit visit)
{
    Walked walked;
    for (UINT id : ids)
    {
        SCOPED_TRACE(id);
        const DialogTemplate* t = gf::res::FindDialogTemplate(id);
        EXPECT_NE(t, nullptr);
        if (!t)
            continue;
        PressRecorder dlg(*t);
        if (!dlg.Create())
            continue;
        ++walked.dialogs;
        gf::testing::RunUntilIdle();
        for (HWND h : ShownTabStops(dlg))
        {
            SCOPED_TRACE(GetDlgCtrlID(h));
            if (visit(dlg, h))
                ++walked.stops;
        }
        dlg.DestroyWindow();
        gf::testing::RunUntilIdle();
    }
    return walked;
}
} // namespace themed
