/*
 * Thin CWnd subclasses for the standard controls. Most methods send one or two messages to their
 * own window and cast the reply. CButton and CListBox receive the parent's WM_DRAWITEM (and, for
 * list boxes, WM_MEASUREITEM) through OnChildNotify and pass it to virtual DrawItem and
 * MeasureItem. Those do nothing by default, so an owner-drawn control overrides them.
 * CToolTipCtrl::Create and AddTool are defined out of line. CStatic and CScrollBar add nothing to
 * CWnd.
 */
#pragma once
// The framework's objects over the standard controls: thin wrappers of their
// messages. Owner-drawn buttons and list boxes draw through DrawItem, which the
// parent's WM_DRAWITEM reaches by reflection.

#include "platform/ui/Controls.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/ToolTip.h"
#include "platform/ui/Wnd.h"

class CButton : public CWnd
{
public:
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
    void SetCheck(int check) const { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
    // The low 16 bits of the style are the button's own style. BM_SETSTYLE replaces exactly that
    // word.
    UINT GetButtonStyle() const { return static_cast<UINT>(GetWindowLong(m_hWnd, GWL_STYLE) & 0xFFFF); }
    void SetButtonStyle(UINT style, BOOL redraw = TRUE) const { SendMessage(BM_SETSTYLE, style, redraw); }
};

class CStatic : public CWnd
{
};

class CEdit : public CWnd
{
public:
    void SetSel(int start, int end) const { SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end); }
    // TRUE lets the replacement be undone.
    void ReplaceSel(LPCTSTR text) const { SendMessage(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text)); }
    BOOL SetReadOnly(BOOL readOnly = TRUE) const { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, readOnly)); }
    void LimitText(int chars) const { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(chars)); }
};

class CListBox : public CWnd
{
public:
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    int AddString(LPCTSTR text) const
    {
        return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    }
    int GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
    int GetCurSel() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
    int SetCurSel(int index) const { return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(index))); }
    void ResetContent() const { SendMessage(LB_RESETCONTENT); }
};

class CComboBox : public CWnd
{
public:
    int AddString(LPCTSTR text) const
    {
        return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    }
    int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
    int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
    int SetCurSel(int index) const { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index))); }
    // The start is in the low word and the end in the high word, as EM_GETSEL packs them.
    DWORD GetEditSel() const { return static_cast<DWORD>(SendMessage(CB_GETEDITSEL)); }
    BOOL SetEditSel(int start, int end) const
    {
        // MAKELPARAM packs both into 16-bit halves, which the combo box reads back as signed
        // shorts. SetEditSel(0, -1) sends 0xFFFF0000, and the end returns as -1.
        return static_cast<BOOL>(SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(start, end)));
    }
    BOOL GetDroppedState() const { return static_cast<BOOL>(SendMessage(CB_GETDROPPEDSTATE)); }
    void ShowDropDown(BOOL show = TRUE) const { SendMessage(CB_SHOWDROPDOWN, show); }
    void ResetContent() const { SendMessage(CB_RESETCONTENT); }
};

class CScrollBar : public CWnd
{
};

class CSliderCtrl : public CWnd
{
public:
    int GetPos() const { return static_cast<int>(SendMessage(TBM_GETPOS)); }
    void SetPos(int pos) const { SendMessage(TBM_SETPOS, TRUE, pos); }
    void SetRange(int min, int max, BOOL redraw = FALSE) const
    {
        // The minimum is set without a redraw. Only the maximum's message carries the redraw flag,
        // so the control repaints once.
        SendMessage(TBM_SETRANGEMIN, FALSE, min);
        SendMessage(TBM_SETRANGEMAX, redraw, max);
    }
    int GetRangeMin() const { return static_cast<int>(SendMessage(TBM_GETRANGEMIN)); }
    int GetRangeMax() const { return static_cast<int>(SendMessage(TBM_GETRANGEMAX)); }
    int GetLineSize() const { return static_cast<int>(SendMessage(TBM_GETLINESIZE)); }
    int SetLineSize(int size) const { return static_cast<int>(SendMessage(TBM_SETLINESIZE, 0, size)); }
    int GetPageSize() const { return static_cast<int>(SendMessage(TBM_GETPAGESIZE)); }
    int SetPageSize(int size) const { return static_cast<int>(SendMessage(TBM_SETPAGESIZE, 0, size)); }
};

class CProgressCtrl : public CWnd
{
public:
    void SetRange(short lower, short upper) const
    {
        // The WORD casts keep a negative lower bound in its own half. PBM_SETRANGE holds only 16
        // bits per limit, so SetRange32 is needed for wider ranges.
        SendMessage(PBM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(lower), static_cast<WORD>(upper)));
    }
    void SetRange32(int lower, int upper) const { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(lower), upper); }
    void GetRange(int& lower, int& upper) const
    {
        PBRANGE range{};
        // TRUE asks for the low limit as the return value. The struct receives both limits, which
        // is what is read here.
        SendMessage(PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
        lower = range.iLow;
        upper = range.iHigh;
    }
    int SetPos(int pos) const { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos))); }
    int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
    // PBM_DELTAPOS returns the position before the move.
    int OffsetPos(int delta) const { return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(delta))); }
};

class CToolTipCtrl : public CWnd
{
public:
    // A top-most tooltip window owned by parent.
    BOOL Create(CWnd* parent, DWORD style = 0);
    void Activate(BOOL activate) const { SendMessage(TTM_ACTIVATE, activate); }
    // A tool over rect of wnd's client area with id (or the whole window when rect is null).
    BOOL AddTool(CWnd* wnd, LPCTSTR text, LPCRECT rect = nullptr, UINT_PTR id = 0) const;
    void RelayEvent(LPMSG msg) const { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg)); }
    int GetToolCount() const { return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT)); }
    // Only the low 16 bits of ms reach the control, since MAKELPARAM truncates each half.
    void SetDelayTime(UINT which, int ms) const { SendMessage(TTM_SETDELAYTIME, which, MAKELPARAM(ms, 0)); }
};
